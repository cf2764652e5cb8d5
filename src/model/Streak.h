#pragma once

class JsonWriter;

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

    /// Writes the record as one JSON object, members in ascending key order.
    void write(JsonWriter &writer) const;
    static std::optional<Streak> fromJson(const QJsonValue &value);
};
