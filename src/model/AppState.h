#pragma once

class JsonWriter;

#include "model/DailyProgress.h"
#include "model/DayRecord.h"
#include "model/Exercise.h"
#include "model/Settings.h"
#include "model/Streak.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <optional>

/// The application's whole persisted state, the content of "state.json".
struct AppState
{
    QList<Exercise> exercises;
    DailyProgress progress;
    Settings settings;
    Streak streak;
    /// Absent until the first day is archived; every reader treats absent as empty.
    std::optional<QList<DayRecord>> history;

    bool operator==(const AppState &other) const = default;

    QList<DayRecord> historyOrEmpty() const { return history.value_or(QList<DayRecord>{}); }

    /// Writes the record as one JSON object, members in ascending key order.
    void write(JsonWriter &writer) const;
    static std::optional<AppState> fromJson(const QJsonValue &value);

    /// The file's text: indented, every object's members sorted, no null. `reuse`, the bytes of
    /// an earlier call, lends its memory to this one.
    QByteArray encode(QByteArray reuse = {}) const;
    /// The state a file's bytes hold, or none when they cannot be decoded as a whole.
    static std::optional<AppState> decode(const QByteArray &bytes);
};
