/*
 * Computes how far a day's goals were met and carries the record to and from JSON. The members
 * write() puts out are the ones fromJson() requires, so a new member has to be added to both.
 */
#include "model/DayRecord.h"

#include "model/JsonFields.h"
#include "model/JsonWriter.h"

#include <algorithm>

double DayRecord::completionFraction() const
{
    if (goals.isEmpty()) {
        return 0;
    }
    double sum = 0;
    // Goals of 10 and 20 with 5 and 40 done give 0.5 and 1, so 0.75 in all. A goal below 1 is
    // skipped here, yet still counts in the divisor of the mean.
    for (auto it = goals.begin(); it != goals.end(); ++it) {
        if (it.value() >= 1) {
            const double done = static_cast<double>(completed.value(it.key(), 0));
            // A hand-edited negative amount counts as nothing done, not as less than nothing.
            sum += std::clamp(done / static_cast<double>(it.value()), 0.0, 1.0);
        }
    }
    return sum / static_cast<double>(goals.size());
}

void DayRecord::write(JsonWriter &w) const
{
    w.beginObject();
    w.key(u"allGoalsMet");
    w.value(allGoalsMet);
    w.key(u"completed");
    w.object(completed);
    w.key(u"date");
    w.value(QStringView(date));
    w.key(u"goals");
    w.object(goals);
    w.key(u"names");
    w.object(names);
    w.endObject();
}

std::optional<DayRecord> DayRecord::fromJson(const QJsonValue &value)
{
    if (!value.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = value.toObject();
    const auto date = JsonFields::string(object, QStringLiteral("date"));
    const auto completed = JsonFields::integerMap(object, QStringLiteral("completed"));
    const auto goals = JsonFields::integerMap(object, QStringLiteral("goals"));
    const auto names = JsonFields::stringMap(object, QStringLiteral("names"));
    const auto allGoalsMet = JsonFields::boolean(object, QStringLiteral("allGoalsMet"));
    if (!date || !completed || !goals || !names || !allGoalsMet) {
        return std::nullopt;
    }
    // The order must follow the field declarations: completed and goals share one type, so a swap
    // would still compile.
    return DayRecord{*date, *completed, *goals, *names, *allGoalsMet};
}
