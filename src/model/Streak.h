#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

/// Consecutive closed days on which every goal was met.
struct Streak
{
    qint64 current = 0;
    qint64 longest = 0;
    std::optional<QString> lastCompletedDate;

    bool operator==(const Streak &other) const = default;

    QJsonObject toJson() const;
    static std::optional<Streak> fromJson(const QJsonValue &value);
};
