/*
 * Turns one day's progress into a JSON object and back; a date or map that JsonFields cannot
 * supply yields no record.
 */
#include "model/DailyProgress.h"

#include "model/JsonFields.h"
#include "model/JsonWriter.h"

void DailyProgress::write(JsonWriter &w) const
{
    w.beginObject();
    // Keys go out in ascending order, so this one precedes the date although the struct declares
    // it second.
    w.key(u"completed");
    w.object(completed);
    w.key(u"date");
    w.value(QStringView(date));
    w.endObject();
}

std::optional<DailyProgress> DailyProgress::fromJson(const QJsonValue &value)
{
    if (!value.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = value.toObject();
    const auto date = JsonFields::string(object, QStringLiteral("date"));
    const auto completed = JsonFields::integerMap(object, QStringLiteral("completed"));
    if (!date || !completed) {
        return std::nullopt;
    }
    return DailyProgress{*date, *completed};
}
