/*
 * Turns the settings into a JSON object and back, and judges whether a server token may be used.
 * Both directions share the spellings in rawValue(): write() puts them in the file, and reading
 * looks for the enum value whose spelling matches. Reading is all or nothing, so one required
 * member that does not read, or an unknown spelling, refuses the whole record and no default is
 * filled in. Numbers pass through without a range check, which leaves bounding them to their
 * users, as Store::dayShiftSeconds() does for the reset hour.
 */
#include "model/Settings.h"

#include "model/IsoDate.h"
#include "model/JsonFields.h"
#include "model/JsonWriter.h"

#include <QCoreApplication>

QString Settings::title(AlertIntensity intensity)
{
    switch (intensity) {
    case AlertIntensity::discreet:
        return QCoreApplication::translate("Settings", "Discreet (notification)");
    case AlertIntensity::overlay:
        return QCoreApplication::translate("Settings", "Overlay (floating card)");
    }
    // Reached by a value outside the enum, such as one made by a cast. With no default label
    // above, a compiler can warn when a new enumerator has no case.
    return {};
}

// These spellings are part of the file format: after changing one, fromJson() refuses files that
// hold the old one.
QString Settings::rawValue(AlertIntensity intensity)
{
    switch (intensity) {
    case AlertIntensity::discreet:
        return QStringLiteral("discreet");
    case AlertIntensity::overlay:
        return QStringLiteral("overlay");
    }
    return {};
}

QString Settings::rawValue(RotationStrategy strategy)
{
    switch (strategy) {
    case RotationStrategy::nextUncompleted:
        return QStringLiteral("next-uncompleted");
    case RotationStrategy::random:
        return QStringLiteral("random");
    }
    return {};
}

std::optional<Settings::AlertIntensity> Settings::alertIntensityFromRawValue(const QString &raw)
{
    // This list is kept by hand. An enumerator missing from it could be written to the file but
    // would be refused when read back.
    for (auto value : {AlertIntensity::discreet, AlertIntensity::overlay}) {
        if (raw == rawValue(value)) {
            return value;
        }
    }
    return std::nullopt;
}

std::optional<Settings::RotationStrategy> Settings::rotationStrategyFromRawValue(const QString &raw)
{
    for (auto value : {RotationStrategy::nextUncompleted, RotationStrategy::random}) {
        if (raw == rawValue(value)) {
            return value;
        }
    }
    return std::nullopt;
}

void Settings::write(JsonWriter &w) const
{
    w.beginObject();
    // The order of these calls is the order in the file, so a new member belongs at its
    // alphabetical place.
    w.key(u"alertIntensity");
    w.value(QStringView(rawValue(alertIntensity)));
    w.key(u"cooldownMinutes");
    w.value(cooldownMinutes);
    w.key(u"globalEnabled");
    w.value(globalEnabled);
    w.key(u"resetHour");
    w.value(resetHour);
    w.key(u"rotationStrategy");
    w.value(QStringView(rawValue(rotationStrategy)));
    w.key(u"serverPort");
    w.value(serverPort);
    w.key(u"serverToken");
    w.value(QStringView(serverToken));
    // An unset optional leaves its member out instead of writing a null.
    if (snoozeUntil) {
        w.key(u"snoozeUntil");
        w.value(QStringView(IsoDate::format(*snoozeUntil)));
    }
    if (soundEnabled) {
        w.key(u"soundEnabled");
        w.value(*soundEnabled);
    }
    w.endObject();
}

std::optional<Settings> Settings::fromJson(const QJsonValue &value)
{
    if (!value.isObject()) {
        return std::nullopt;
    }
    const QJsonObject o = value.toObject();
    const auto globalEnabled = JsonFields::boolean(o, QStringLiteral("globalEnabled"));
    const auto cooldown = JsonFields::integer(o, QStringLiteral("cooldownMinutes"));
    const auto snooze = JsonFields::optionalDate(o, QStringLiteral("snoozeUntil"));
    const auto resetHour = JsonFields::integer(o, QStringLiteral("resetHour"));
    const auto intensity = JsonFields::string(o, QStringLiteral("alertIntensity"));
    const auto rotation = JsonFields::string(o, QStringLiteral("rotationStrategy"));
    const auto port = JsonFields::integer(o, QStringLiteral("serverPort"));
    const auto token = JsonFields::string(o, QStringLiteral("serverToken"));
    const auto sound = JsonFields::optionalBoolean(o, QStringLiteral("soundEnabled"));
    // The two optional members give two answers: ok decides here, while value may be empty and is
    // copied as it is.
    if (!globalEnabled || !cooldown || !snooze.ok || !resetHour || !intensity || !rotation ||
        !port || !token || !sound.ok) {
        return std::nullopt;
    }
    const auto intensityValue = alertIntensityFromRawValue(*intensity);
    const auto rotationValue = rotationStrategyFromRawValue(*rotation);
    if (!intensityValue || !rotationValue) {
        return std::nullopt;
    }
    Settings settings;
    settings.globalEnabled = *globalEnabled;
    settings.cooldownMinutes = *cooldown;
    settings.snoozeUntil = snooze.value;
    settings.resetHour = *resetHour;
    settings.alertIntensity = *intensityValue;
    settings.rotationStrategy = *rotationValue;
    settings.serverPort = *port;
    settings.serverToken = *token;
    settings.soundEnabled = sound.value;
    return settings;
}

bool Settings::isUsableServerToken(const QString &token)
{
    if (token.size() < minimumTokenLength) {
        return false;
    }
    // Passes 0x21 to 0x7e, so a space (0x20), DEL (0x7f) and any non-ASCII letter fail.
    for (const QChar c : token) {
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7f) {
            return false;
        }
    }
    return true;
}
