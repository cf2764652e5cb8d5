#include "model/DayRecord.h"

#include "model/JsonFields.h"

#include <algorithm>

double DayRecord::completionFraction() const
{
    if (goals.isEmpty()) {
        return 0;
    }
    double sum = 0;
    for (auto it = goals.begin(); it != goals.end(); ++it) {
        if (it.value() >= 1) {
            const double done = static_cast<double>(completed.value(it.key(), 0));
            // A hand-edited negative amount counts as nothing done, not as less than nothing.
            sum += std::clamp(done / static_cast<double>(it.value()), 0.0, 1.0);
        }
    }
    return sum / static_cast<double>(goals.size());
}

QJsonObject DayRecord::toJson() const
{
    return QJsonObject{
        {QStringLiteral("date"), date},
        {QStringLiteral("completed"), JsonFields::fromMap(completed)},
        {QStringLiteral("goals"), JsonFields::fromMap(goals)},
        {QStringLiteral("names"), JsonFields::fromMap(names)},
        {QStringLiteral("allGoalsMet"), allGoalsMet},
    };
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
    return DayRecord{*date, *completed, *goals, *names, *allGoalsMet};
}
