#pragma once

#include "engine/SnoozeOption.h"
#include "model/Exercise.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <optional>

class Store;

/// Turns agent activity into nudges. Each agent start may raise a nudge for one activity; the
/// engine then tracks what became of it (done, snoozed, or not needed because every goal of the
/// day is met). It keeps no data of its own on disk: everything persisted goes through the Store.
///
/// Observers watch `phase`, `pendingExercise` and `lastEventAt` through their change signals,
/// and willChange(), which fires before any of them changes and after every timer tick so that
/// texts that depend on the time (the cooldown minutes) are redrawn at least every 15 seconds.
/// Every validation is announced once through validationEvents().
class TriggerEngine : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Phase phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(
        std::optional<Exercise> pendingExercise READ pendingExercise NOTIFY pendingExerciseChanged)
    Q_PROPERTY(std::optional<QDateTime> lastEventAt READ lastEventAt NOTIFY lastEventAtChanged)

public:
    enum class Phase
    {
        /// Nothing is asked; the next agent start may raise a nudge.
        idle,
        /// A nudge is out; pendingExercise() holds its activity.
        pending,
        /// Nudges pause until settings.snoozeUntil.
        snoozed,
        /// Every daily goal is met (or nothing is left to offer) until the day rolls over.
        autoOff
    };
    Q_ENUM(Phase)

    /// What one validation achieved; sent once per successful validate().
    struct ValidationEvent
    {
        /// The activity as it was when the nudge was raised.
        Exercise exercise;
        /// Today's amount went from below the activity's goal to at least the goal.
        bool goalJustMet = false;
        /// Every enabled activity has reached its goal (false when none is enabled).
        bool allGoalsMet = false;
        /// The streak the user will have once today counts as complete.
        qint64 streakIfCompleted = 0;

        bool operator==(const ValidationEvent &other) const = default;
    };

    static constexpr std::chrono::milliseconds tickInterval{15000};

    /// Evaluates the phase once (a persisted snooze shows as snoozed at once) and starts the
    /// 15-second timer; its first tick comes 15 seconds after construction.
    explicit TriggerEngine(Store &store, QObject *parent = nullptr);
    ~TriggerEngine() override;

    Phase phase() const { return m_phase; }
    const std::optional<Exercise> &pendingExercise() const { return m_pendingExercise; }
    const std::optional<QDateTime> &lastEventAt() const { return m_lastEventAt; }
    /// When the user last validated; the cooldown runs from here. Memory only: a restart ends
    /// every cooldown.
    const std::optional<QDateTime> &lastCompletionAt() const { return m_lastCompletionAt; }

    /// An agent started working (also the "Test alert" buttons): may raise a nudge.
    void handleAgentStart();
    /// An agent stopped working: only the time is noted. A pending nudge stays as it is.
    void recordAgentStop();
    /// The user did the pending activity. Ignored unless a nudge is pending.
    void validate();
    /// Pauses nudges; works in every phase and drops a pending nudge.
    void snooze(SnoozeOption option);
    /// Re-evaluates the phase while no nudge is pending.
    void refreshPhase();
    /// The popover's "Wake up": ends the snooze, saves, and re-evaluates the phase.
    void wakeUp();
    /// After the store's resetActivitiesAndProgress(): drops any nudge and re-evaluates.
    void resetAfterStoreReset();

    /// Seconds left until the cooldown after the last validation ends; none when none runs.
    std::optional<double> cooldownRemaining() const;
    /// A snooze is set and ends strictly later than now.
    bool isSnoozed() const;
    /// The moment after `after` at which the next day begins: the next instant at which the
    /// store's day key changes.
    QDateTime nextResetDate(const QDateTime &after) const;

    /// The body of the 15-second timer: rolls the day over (without saving), re-evaluates the
    /// phase and announces willChange(). Public so that tests, which move a fake clock instead
    /// of waiting, can run a tick at the moment they choose.
    void tick();

signals:
    /// One of the observable values is about to change, or a tick passed.
    void willChange();
    void phaseChanged(TriggerEngine::Phase phase);
    void pendingExerciseChanged(const std::optional<Exercise> &exercise);
    void lastEventAtChanged(const std::optional<QDateTime> &at);
    /// One event per successful validate(); not kept, so late subscribers miss earlier ones.
    void validationEvents(const TriggerEngine::ValidationEvent &event);

private:
    void setPhase(Phase phase);
    void setPendingExercise(const std::optional<Exercise> &exercise);
    void setLastEventAt(const std::optional<QDateTime> &at);
    void onGlobalEnabledChanged(bool enabled);
    QDateTime now() const;

    Store &m_store;
    Phase m_phase = Phase::idle;
    std::optional<Exercise> m_pendingExercise;
    std::optional<QDateTime> m_lastEventAt;
    std::optional<QDateTime> m_lastCompletionAt;
    bool m_globalEnabled = true;
    QTimer m_tickTimer;
};
