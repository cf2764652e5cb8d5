#include "engine/TriggerEngine.h"

#include "model/Clock.h"
#include "model/Saturating.h"
#include "model/Store.h"

#include <QTimeZone>
#include <algorithm>

namespace {

constexpr qint64 millisecondsPerMinute = 60'000;

} // namespace

TriggerEngine::TriggerEngine(Store &store, QObject *parent)
    : QObject(parent), m_store(store), m_globalEnabled(store.state().settings.globalEnabled),
      m_tickTimer(this)
{
    refreshPhase();

    m_tickTimer.setObjectName(QStringLiteral("tickTimer"));
    m_tickTimer.setInterval(tickInterval);
    m_tickTimer.setSingleShot(false);
    // The timer belongs to this object and dies with it, so a tick can never reach a destroyed
    // engine.
    connect(&m_tickTimer, &QTimer::timeout, this, &TriggerEngine::tick);
    m_tickTimer.start();

    // Only changes of the global switch matter here; the first value is the one read above.
    connect(&m_store, &Store::stateChanged, this, [this](const AppState &state) {
        const bool enabled = state.settings.globalEnabled;
        if (enabled == m_globalEnabled) {
            return;
        }
        m_globalEnabled = enabled;
        onGlobalEnabledChanged(enabled);
    });
}

TriggerEngine::~TriggerEngine() = default;

QDateTime TriggerEngine::now() const
{
    return m_store.clock().now();
}

void TriggerEngine::setPhase(Phase phase)
{
    if (phase == m_phase) {
        return;
    }
    emit willChange();
    m_phase = phase;
    emit phaseChanged(m_phase);
}

void TriggerEngine::setPendingExercise(const std::optional<Exercise> &exercise)
{
    if (exercise == m_pendingExercise) {
        return;
    }
    emit willChange();
    m_pendingExercise = exercise;
    emit pendingExerciseChanged(m_pendingExercise);
}

void TriggerEngine::setLastEventAt(const std::optional<QDateTime> &at)
{
    if (at == m_lastEventAt) {
        return;
    }
    emit willChange();
    m_lastEventAt = at;
    emit lastEventAtChanged(m_lastEventAt);
}

void TriggerEngine::handleAgentStart()
{
    setLastEventAt(now());
    m_store.rolloverIfNeeded();

    if (!m_store.state().settings.globalEnabled) {
        return;
    }
    if (isSnoozed()) {
        setPhase(Phase::snoozed);
        return;
    }
    if (Store::allGoalsMet(m_store.state())) {
        setPhase(Phase::autoOff);
        return;
    }
    // An open nudge is never replaced: its activity stays until the user acts on it.
    if (m_phase == Phase::pending) {
        return;
    }
    if (cooldownRemaining()) {
        return;
    }
    if (const std::optional<Exercise> next = m_store.nextExercise()) {
        // The activity first, so that observers of the phase already find it.
        setPendingExercise(next);
        setPhase(Phase::pending);
    } else {
        setPhase(Phase::autoOff);
    }
}

void TriggerEngine::recordAgentStop()
{
    setLastEventAt(now());
}

void TriggerEngine::validate()
{
    if (m_phase != Phase::pending || !m_pendingExercise) {
        return;
    }
    const Exercise exercise = *m_pendingExercise;
    // recordCompletion() rolls the day over before it credits; doing it first here as well
    // makes "before" the amount of the day that is being credited, so a validation just after
    // the day boundary is not compared with yesterday's total.
    m_store.rolloverIfNeeded();
    const qint64 before = m_store.state().progress.amountFor(exercise.id);
    m_store.recordCompletion(exercise);
    m_lastCompletionAt = now();
    setPendingExercise(std::nullopt);

    const bool allMet = Store::allGoalsMet(m_store.state());
    setPhase(allMet ? Phase::autoOff : Phase::idle);

    // The goal is the one captured with the nudge, even if the list has changed since.
    bool goalJustMet = false;
    if (before < exercise.dailyGoal) {
        goalJustMet = m_store.state().progress.amountFor(exercise.id) >= exercise.dailyGoal;
    }
    const qint64 streak = Saturating::add(m_store.state().streak.current, 1);
    emit validationEvents(ValidationEvent{exercise, goalJustMet, allMet, streak});
}

void TriggerEngine::snooze(SnoozeOption option)
{
    const QDateTime current = now();
    QDateTime until;
    switch (option) {
    case SnoozeOption::thirtyMinutes:
        until = current.addSecs(30 * 60);
        break;
    case SnoozeOption::oneHour:
        until = current.addSecs(60 * 60);
        break;
    case SnoozeOption::untilTomorrow:
        until = nextResetDate(current);
        break;
    }
    // Persisted at once, so that a snooze survives a restart.
    m_store.update([&](AppState &state) { state.settings.snoozeUntil = until; });
    m_store.save();
    setPendingExercise(std::nullopt);
    setPhase(Phase::snoozed);
}

void TriggerEngine::refreshPhase()
{
    // A pending nudge ends only through the user, the global switch or a reset.
    if (m_phase == Phase::pending) {
        return;
    }
    if (isSnoozed()) {
        setPhase(Phase::snoozed);
    } else if (!m_store.state().settings.globalEnabled) {
        setPhase(Phase::idle);
    } else if (Store::allGoalsMet(m_store.state())) {
        setPhase(Phase::autoOff);
    } else {
        setPhase(Phase::idle);
    }
}

void TriggerEngine::wakeUp()
{
    m_store.update([](AppState &state) { state.settings.snoozeUntil = std::nullopt; });
    m_store.save();
    refreshPhase();
}

void TriggerEngine::resetAfterStoreReset()
{
    setPendingExercise(std::nullopt);
    setPhase(Phase::idle);
    refreshPhase();
}

void TriggerEngine::onGlobalEnabledChanged(bool enabled)
{
    // Turning the switch back on waits for the next agent start or tick.
    if (enabled || m_phase != Phase::pending) {
        return;
    }
    setPendingExercise(std::nullopt);
    setPhase(Phase::idle);
    refreshPhase();
}

std::optional<double> TriggerEngine::cooldownRemaining() const
{
    if (!m_lastCompletionAt) {
        return std::nullopt;
    }
    // A hand-edited cooldownMinutes may be anywhere in 64 bits: the length saturates (a huge
    // value is a cooldown that never ends in practice), and no instant is ever computed from
    // it, so nothing can overflow QDateTime's range.
    const qint64 lengthMs =
        Saturating::mul(m_store.state().settings.cooldownMinutes, millisecondsPerMinute);
    if (lengthMs <= 0) {
        return std::nullopt;
    }
    // A clock set back after the validation must not stretch the cooldown beyond its length.
    const qint64 elapsedMs = std::max<qint64>(m_lastCompletionAt->msecsTo(now()), 0);
    const qint64 remainingMs = Saturating::add(lengthMs, -elapsedMs);
    if (remainingMs <= 0) {
        return std::nullopt;
    }
    return static_cast<double>(remainingMs) / 1000.0;
}

bool TriggerEngine::isSnoozed() const
{
    const std::optional<QDateTime> &until = m_store.state().settings.snoozeUntil;
    return until && until->isValid() && *until > now();
}

QDateTime TriggerEngine::nextResetDate(const QDateTime &after) const
{
    // The next day begins when the store's day key changes: the key is the local date of
    // "now minus resetHour hours", so the key of `after` is the local date of after − shift,
    // and the next key begins resetHour hours (elapsed time) after the following local
    // midnight. On ordinary days that is resetHour:00 on the wall clock, as the snooze menu
    // promises. Around a daylight-saving change it is deliberately the store's boundary, not
    // the wall-clock hour, so that "Until tomorrow" ends exactly when the new day's progress
    // starts:
    // - a reset hour that does not exist that day (02:00 in Europe/Berlin on the spring-forward
    //   day) ends at 03:00 CEST, the first instant after the gap, two hours after midnight;
    // - a reset hour that exists twice (02:00 on the fall-back day) ends at the first 02:00
    //   (CEST), two hours after midnight;
    // - a reset hour after the change (04:00 on those days) ends at 05:00 (spring) or 03:00
    //   (autumn) on the wall clock, which is when the store's day key changes.
    // A reset hour outside 0…23 can only come from a hand-edited file; the engine follows the
    // store's key for it as well (hour 25 begins the day at 01:00), so the result is always
    // within about a day after `after`. If any instant cannot be built, the result is `after`:
    // an "Until tomorrow" snooze then ends at once instead of never.
    if (!after.isValid()) {
        return after;
    }
    const qint64 shift = Store::dayShiftSeconds(m_store.state().settings.resetHour);
    const QTimeZone &zone = m_store.dayFormatter().timeZone();
    const QDate keyDay = after.addSecs(-shift).toTimeZone(zone).date();
    const QDateTime nextKeyStart = keyDay.addDays(1).startOfDay(zone);
    if (!nextKeyStart.isValid()) {
        return after;
    }
    const QDateTime reset = nextKeyStart.addSecs(shift);
    if (!reset.isValid() || reset <= after) {
        return after;
    }
    return reset;
}

void TriggerEngine::tick()
{
    m_store.rolloverIfNeeded();
    refreshPhase();
    emit willChange();
}
