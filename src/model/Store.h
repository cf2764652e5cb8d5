#pragma once

#include "model/AppState.h"
#include "model/DayFormatter.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class Clock;

/// The one owner of the application's state. It loads and writes "state.json", works out which
/// day it is, rolls finished days into the history and the streak, credits validated activities
/// and picks the next one. Every change of the state is announced once through stateChanged().
///
/// The folder, the clock and the day formatter (with its time zone) are given by the creator: the
/// application passes the real ones, tests their own. An empty folder means there is no usable
/// data folder; the store then runs on the state in memory and never writes anywhere. So it does
/// when the folder belongs to another user; an existing folder of this user's is closed to others
/// (it holds the token) at launch.
class Store : public QObject
{
    Q_OBJECT

public:
    /// One bar of the daily chart.
    struct DailyPoint
    {
        QString date;
        QDateTime day;
        double fraction = 0;
        bool metAll = false;
        bool operator==(const DailyPoint &other) const = default;
    };

    /// One bar of the activity chart.
    struct ActivityTotal
    {
        QString exerciseId;
        QString name;
        qint64 total = 0;
        bool operator==(const ActivityTotal &other) const = default;
    };

    static constexpr qsizetype historyLimit = 365;
    /// A state file larger than this is set aside as unreadable rather than loaded.
    static constexpr qint64 maxStateFileBytes = 16 * 1024 * 1024;

    Store(const QString &folder, const Clock &clock, const DayFormatter &dayFormatter,
          QObject *parent = nullptr);

    const AppState &state() const { return m_state; }
    /// Replaces the whole state; announces it when it differs. Does not save.
    void setState(const AppState &state);
    /// Changes the state in place (a view writing one field); announces it once when anything
    /// changed. Saving is left to the caller.
    void update(const std::function<void(AppState &)> &change);

    void save();
    QString todayKey() const;
    void rolloverIfNeeded();
    QList<Exercise> enabledExercises() const;
    std::optional<Exercise> nextExercise() const;
    void recordCompletion(const Exercise &exercise);
    void replaceExercises(const QList<Exercise> &exercises);
    void resetActivitiesAndProgress();

    /// How far the day key lags behind the local clock: resetHour hours, in seconds. A reset hour
    /// far outside 0…23 (a hand-edited file) is bounded so that no instant arithmetic on it can
    /// leave QDateTime's range; within the bound the shift is exact.
    static qint64 dayShiftSeconds(qint64 resetHour);

    /// Whether every goal of the day held in `state.progress` is met: some activity is enabled
    /// and each enabled one has reached its daily goal. The one rule for closing a day, the
    /// engine's phase and its celebrations.
    static bool allGoalsMet(const AppState &state);

    static QList<Exercise> defaultExercises();
    static AppState defaultState(const Clock &clock, const DayFormatter &dayFormatter);

    // Statistics: read-only, computed afresh on every call.
    DayRecord currentDayRecord() const;
    QList<DayRecord> allRecords() const;
    qint64 trackedDayCount() const;
    double goalHitRate(qint64 window) const;
    QList<DailyPoint> dailyPoints(qint64 days) const;
    QList<ActivityTotal> activityTotals(qint64 window) const;

    /// Where the state file lives; empty when the store runs in memory only.
    QString stateFilePath() const { return m_stateFilePath; }
    const Clock &clock() const { return m_clock; }
    const DayFormatter &dayFormatter() const { return m_dayFormatter; }

    /// Where an unreadable state file found at launch was kept, so nothing of it is lost; the
    /// interface tells the user about it.
    std::optional<QString> unreadableFileBackup() const { return m_unreadableBackup; }
    /// Whether the last save() wrote the file, and why not. The interface may show it; a
    /// failed save never interrupts the user.
    bool lastSaveSucceeded() const { return m_lastSaveError.isEmpty(); }
    QString lastSaveError() const { return m_lastSaveError; }

signals:
    void stateChanged(const AppState &state);
    /// resetActivitiesAndProgress() cleared the history: what is kept beside the state (the
    /// agents' counts) goes with it.
    void historyCleared();

private:
    void load();
    void preserveUnreadableFile();
    QString dayKeyOf(const AppState &state) const;
    void applyRollover(AppState &state) const;
    static QList<Exercise> enabledIn(const AppState &state);
    static DayRecord recordOf(const AppState &state, bool met);
    QList<DayRecord> windowOf(const QList<DayRecord> &records, qint64 window) const;

    const Clock &m_clock;
    DayFormatter m_dayFormatter;
    QString m_folder;
    QString m_stateFilePath;
    AppState m_state;
    std::optional<QString> m_unreadableBackup;
    bool m_writesBlocked = false;
    QString m_lastSaveError;
    QByteArray m_saveBuffer;
};
