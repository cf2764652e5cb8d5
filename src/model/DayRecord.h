#pragma once

class JsonWriter;

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <optional>

/// One archived day, readable on its own: the goals and names of the activities enabled that day
/// are kept with it, so renaming or removing an activity later does not change the record.
struct DayRecord
{
    QString date;
    QMap<QString, qint64> completed;
    QMap<QString, qint64> goals;
    QMap<QString, QString> names;
    bool allGoalsMet = false;

    bool operator==(const DayRecord &other) const = default;

    /// A day on which at least one activity was enabled.
    bool isTracked() const { return !goals.isEmpty(); }
    /// The mean completion of the day's goals, each counted at most as fully done; 0 to 1.
    double completionFraction() const;

    /// Writes the record as one JSON object, members in ascending key order.
    void write(JsonWriter &writer) const;
    static std::optional<DayRecord> fromJson(const QJsonValue &value);
};
