#pragma once

class JsonWriter;

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <optional>

/// What has been done on the day in progress: activity id → amount credited.
struct DailyProgress
{
    QString date;
    QMap<QString, qint64> completed;

    bool operator==(const DailyProgress &other) const = default;

    /// The amount done of one activity; an activity without an entry has done 0.
    qint64 amountFor(const QString &exerciseId) const { return completed.value(exerciseId, 0); }

    /// Writes the record as one JSON object, members in ascending key order.
    void write(JsonWriter &writer) const;
    static std::optional<DailyProgress> fromJson(const QJsonValue &value);
};
