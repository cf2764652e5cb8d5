/*
 * Turns an activity into the texts shown to the user, checks it against its rules, and carries it
 * to and from JSON. Both texts ask effectiveUnit(), so a blank unit counts as none there, while
 * write() stores the unit untrimmed. rawValue() is the single source of the kind names: writing
 * calls it directly, and reading searches it through kindFromRawValue().
 */
#include "model/Exercise.h"

#include "model/JsonFields.h"
#include "model/JsonWriter.h"
#include "model/Saturating.h"

#include <QCoreApplication>
#include <QLocale>
#include <QUuid>

std::optional<QString> Exercise::effectiveUnit() const
{
    if (!unit) {
        return std::nullopt;
    }
    const QString trimmed = unit->trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    return trimmed;
}

namespace {

/// An amount in the user's digits, ungrouped: amounts are short, and "1,000" would read as two.
QString amountNumber(qint64 amount)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(amount);
}

} // namespace

QString Exercise::amountText() const
{
    const QString amount = amountNumber(amountPerAlert);
    // A unit replaces the wording of the kind, so 15 with the unit " km " gives "15 km", even for
    // a check.
    if (const auto u = effectiveUnit()) {
        return amount + QLatin1Char(' ') + *u;
    }
    // The count decides the form ("1 second", "10 seconds") through the translation, English
    // included; without one the text reads as written here.
    const int count = Saturating::pluralCount(amountPerAlert);
    switch (kind) {
    case Kind::reps:
        return QCoreApplication::translate("Exercise", "%1 reps", nullptr, count).arg(amount);
    case Kind::duration:
        return QCoreApplication::translate("Exercise", "%1 seconds", nullptr, count).arg(amount);
    case Kind::check:
        return QCoreApplication::translate("Exercise", "One check");
    }
    // Reached only when kind holds a value outside the enumerators, as a cast could give.
    return amount;
}

QString Exercise::incrementText() const
{
    if (kind == Kind::check) {
        return {};
    }
    const QString plus = QLatin1Char('+') + amountNumber(amountPerAlert);
    // Seconds get their suffix only when no unit was given: 30 gives "+30s", but with the unit
    // "min" just "+30".
    if (kind == Kind::duration && !effectiveUnit()) {
        return plus + QLatin1Char('s');
    }
    return plus;
}

std::optional<QString> Exercise::validationError() const
{
    if (name.trimmed().isEmpty()) {
        return QCoreApplication::translate("Exercise", "Name can't be empty.");
    }
    if (amountPerAlert < 1) {
        return QCoreApplication::translate("Exercise", "Amount per alert must be at least 1.");
    }
    // Runs after the check above, so a goal that passes is at least 1 too; an amount of 10 with a
    // goal of 10 is accepted.
    if (dailyGoal < amountPerAlert) {
        return QCoreApplication::translate("Exercise", "Daily goal must be ≥ amount per alert.");
    }
    return std::nullopt;
}

QString Exercise::rawValue(Kind kind)
{
    switch (kind) {
    case Kind::reps:
        return QStringLiteral("reps");
    case Kind::duration:
        return QStringLiteral("duration");
    case Kind::check:
        return QStringLiteral("check");
    }
    return {};
}

std::optional<Exercise::Kind> Exercise::kindFromRawValue(const QString &raw)
{
    // The match is exact, so "Reps" is refused. A new kind must be added to this list as well as
    // to rawValue(), or it would be written but not read back.
    for (Kind kind : {Kind::reps, Kind::duration, Kind::check}) {
        if (raw == rawValue(kind)) {
            return kind;
        }
    }
    return std::nullopt;
}

QString Exercise::newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

void Exercise::write(JsonWriter &w) const
{
    w.beginObject();
    w.key(u"amountPerAlert");
    w.value(amountPerAlert);
    w.key(u"dailyGoal");
    w.value(dailyGoal);
    w.key(u"enabled");
    w.value(enabled);
    w.key(u"id");
    w.value(QStringView(id));
    w.key(u"kind");
    w.value(QStringView(rawValue(kind)));
    w.key(u"name");
    w.value(QStringView(name));
    // An absent unit leaves the member out altogether, which optionalString() reads back as none.
    if (unit) {
        w.key(u"unit");
        w.value(QStringView(*unit));
    }
    w.endObject();
}

std::optional<Exercise> Exercise::fromJson(const QJsonValue &value)
{
    if (!value.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = value.toObject();
    const auto id = JsonFields::string(object, QStringLiteral("id"));
    const auto name = JsonFields::string(object, QStringLiteral("name"));
    const auto kindText = JsonFields::string(object, QStringLiteral("kind"));
    const auto amount = JsonFields::integer(object, QStringLiteral("amountPerAlert"));
    const auto goal = JsonFields::integer(object, QStringLiteral("dailyGoal"));
    const auto enabled = JsonFields::boolean(object, QStringLiteral("enabled"));
    const auto unit = JsonFields::optionalString(object, QStringLiteral("unit"));
    // The unit is tested by its ok flag, because an empty value is a good read there. Only types
    // are checked here; the ranges belong to validationError().
    if (!id || !name || !kindText || !amount || !goal || !enabled || !unit.ok) {
        return std::nullopt;
    }
    const auto kind = kindFromRawValue(*kindText);
    if (!kind) {
        return std::nullopt;
    }
    return Exercise{*id, *name, *kind, *amount, *goal, *enabled, unit.value};
}
