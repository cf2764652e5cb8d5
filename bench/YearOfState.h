#pragma once

#include "model/Clock.h"
#include "model/Store.h"

#include <QDate>
#include <QDateTime>

/// The benchmarks' clock: it stands at noon on the last day of 2025.
class FixedClock : public Clock
{
public:
    QDateTime now() const override { return QDateTime(QDate(2025, 12, 31), QTime(12, 0), Qt::UTC); }
};

/// A state as a year of use leaves it: 12 activities (a quarter of them disabled, every kind,
/// some with units), `days` archived days before the clock's day, and some progress today.
inline AppState yearOfState(const Clock &clock, const DayFormatter &formatter, int days)
{
    AppState state = Store::defaultState(clock, formatter);
    state.exercises.clear();
    for (int i = 0; i < 12; ++i) {
        state.exercises.append(Exercise{
            Exercise::newId(), QStringLiteral("Activity %1").arg(i), Exercise::Kind(i % 3), 10, 40,
            i % 4 != 0, i % 2 ? std::optional<QString>(QStringLiteral("km")) : std::nullopt});
    }
    QList<DayRecord> history;
    const QDate today = clock.now().date();
    for (int d = days; d >= 1; --d) {
        DayRecord record;
        record.date = today.addDays(-d).toString(Qt::ISODate);
        for (const Exercise &e : state.exercises) {
            record.completed.insert(e.id, (d * 7 + e.name.size()) % 50);
            if (e.enabled) {
                record.goals.insert(e.id, e.dailyGoal);
                record.names.insert(e.id, e.name);
            }
        }
        record.allGoalsMet = d % 3 == 0;
        history.append(record);
    }
    state.history = history;
    for (const Exercise &e : state.exercises) {
        state.progress.completed.insert(e.id, 20);
    }
    return state;
}
