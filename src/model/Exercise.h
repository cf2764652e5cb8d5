#pragma once

class JsonWriter;

#include <QJsonObject>
#include <QString>
#include <optional>

/// One activity the user does while the agent works (the interface says "activity").
struct Exercise
{
    enum class Kind
    {
        reps,
        duration,
        check
    };

    QString id;
    QString name;
    Kind kind = Kind::reps;
    qint64 amountPerAlert = 0;
    qint64 dailyGoal = 0;
    bool enabled = true;
    std::optional<QString> unit;

    bool operator==(const Exercise &other) const = default;

    /// The trimmed unit; none when absent or blank.
    std::optional<QString> effectiveUnit() const;
    /// The amount of one nudge as the user reads it: "10 reps", "30 seconds", "15 km".
    QString amountText() const;
    /// The label of what one validation adds: "+10", "+30s", or nothing for a check.
    QString incrementText() const;
    /// The first rule the activity breaks, or none.
    std::optional<QString> validationError() const;

    /// Writes the record as one JSON object, members in ascending key order.
    void write(JsonWriter &writer) const;
    static std::optional<Exercise> fromJson(const QJsonValue &value);

    static QString rawValue(Kind kind);
    static std::optional<Kind> kindFromRawValue(const QString &raw);
    /// A new activity id: a random UUID, upper-case, without braces.
    static QString newId();
};
