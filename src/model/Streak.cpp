#include "model/Streak.h"

#include "model/JsonFields.h"

QJsonObject Streak::toJson() const
{
    QJsonObject object{
        {QStringLiteral("current"), current},
        {QStringLiteral("longest"), longest},
    };
    if (lastCompletedDate) {
        object.insert(QStringLiteral("lastCompletedDate"), *lastCompletedDate);
    }
    return object;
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
    return Streak{*current, *longest, last.value};
}
