/*
 * Turns the streak into a JSON object and back, refusing the whole object when one member does not
 * read.
 */
#include "model/Streak.h"

#include "model/JsonFields.h"
#include "model/JsonWriter.h"

void Streak::write(JsonWriter &w) const
{
    w.beginObject();
    w.key(u"current");
    w.value(current);
    // Left out when unset, not written as a null.
    if (lastCompletedDate) {
        w.key(u"lastCompletedDate");
        w.value(QStringView(*lastCompletedDate));
    }
    w.key(u"longest");
    w.value(longest);
    w.endObject();
}

std::optional<Streak> Streak::fromJson(const QJsonValue &value)
{
    if (!value.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = value.toObject();
    const auto current = JsonFields::integer(object, QStringLiteral("current"));
    const auto longest = JsonFields::integer(object, QStringLiteral("longest"));
    const auto last = JsonFields::optionalString(object, QStringLiteral("lastCompletedDate"));
    if (!current || !longest || !last.ok) {
        return std::nullopt;
    }
    // Filled by position: current and longest share a type, so swapping them would compile
    // unnoticed.
    return Streak{*current, *longest, last.value};
}
