#include "model/DailyProgress.h"

#include "model/JsonFields.h"

QJsonObject DailyProgress::toJson() const
{
    return QJsonObject{
        {QStringLiteral("date"), date},
        {QStringLiteral("completed"), JsonFields::fromMap(completed)},
    };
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
