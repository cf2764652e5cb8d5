/*
 * Turns the engine's phase, the settings and the day's progress into the texts and cells of the
 * menu, keeping no state of its own. The overloads taking a Store and a TriggerEngine collect the
 * live values and pass them to the overload with plain values, which makes the decision.
 */
#include "views/MenuContentPresenter.h"

#include "model/Clock.h"
#include "model/Saturating.h"
#include "model/Store.h"

#include <QCoreApplication>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>

// A pending phase without an exercise shows no card, as there would be nothing to put on it.
bool MenuContentPresenter::showsPendingCard(TriggerEngine::Phase phase,
                                            const std::optional<Exercise> &pendingExercise)
{
    return phase == TriggerEngine::Phase::pending && pendingExercise.has_value();
}

// The order of the checks is the precedence: a snooze or reached goals win over the switch being
// off, and a cooldown counts only after all three.
MenuContentPresenter::StatusRow
MenuContentPresenter::statusRow(TriggerEngine::Phase phase, bool globalEnabled,
                                std::optional<double> cooldownRemaining, const QString &snoozedText)
{
    if (phase == TriggerEngine::Phase::snoozed) {
        // Not "Paused": the switch being off reads the same, and the user wants to know when
        // the nudges come back.
        return {QStringLiteral("moon.zzz"), snoozedText.isEmpty() ? tr("Snoozed") : snoozedText,
                true};
    }
    if (phase == TriggerEngine::Phase::autoOff) {
        return {QStringLiteral("checkmark.circle.fill"), tr("Daily goals reached 🎉"), false};
    }
    if (!globalEnabled) {
        return {QStringLiteral("pause.circle"), tr("Brisklet is disabled"), false};
    }
    if (cooldownRemaining) {
        return {QStringLiteral("hourglass"),
                tr("Cooldown — next alert in ~%1 min").arg(cooldownMinutes(*cooldownRemaining)),
                false};
    }
    return {QStringLiteral("hourglass"), tr("Waiting for an agent…"), false};
}

// Empty when there is no end, or it is invalid or already reached; callers then fall back to a
// plain "Snoozed".
QString MenuContentPresenter::snoozedText(const std::optional<QDateTime> &until,
                                          const QDateTime &now, const QDateTime &nextDayStart,
                                          const QTimeZone &zone, const QLocale &locale)
{
    if (!until || !until->isValid() || *until <= now) {
        return {};
    }
    if (*until == nextDayStart) {
        return tr("Snoozed until tomorrow");
    }
    const QDateTime local = until->toTimeZone(zone);
    // The locale's short form, without the seconds some locales' short form carries: a snooze
    // ends on the minute the user reads.
    const auto withoutSeconds = [](QString format) {
        // "HH:mm:ss" becomes "HH:mm", and "h:mm:ss AP" becomes "h:mm AP".
        return format.remove(QRegularExpression(QStringLiteral("[:.]ss")));
    };
    // Beyond 24 hours a bare time would be ambiguous, so the date is added; at exactly 24 hours
    // the time still stands alone.
    if (now.secsTo(*until) > 24 * 60 * 60) {
        return tr("Snoozed until %1")
            .arg(locale.toString(local,
                                 withoutSeconds(locale.dateTimeFormat(QLocale::ShortFormat))));
    }
    return tr("Snoozed until %1")
        .arg(
            locale.toString(local.time(), withoutSeconds(locale.timeFormat(QLocale::ShortFormat))));
}

QString MenuContentPresenter::snoozedText(const Store &store, const TriggerEngine &engine)
{
    // Read once, so the snooze end and the next reset are judged against the same instant.
    const QDateTime now = store.clock().now();
    return snoozedText(store.state().settings.snoozeUntil, now, engine.nextResetDate(now),
                       store.dayFormatter().timeZone());
}

// Unlike statusRow(), the switch is checked before the snooze and the goals: snoozed with the
// switch off gives "Brisklet is disabled" here. Empty means there is no reason to name.
QString MenuContentPresenter::noNudgeReason(TriggerEngine::Phase phase, bool globalEnabled,
                                            bool anyEnabled,
                                            std::optional<double> cooldownRemaining,
                                            const QString &snoozedText)
{
    if (phase == TriggerEngine::Phase::pending) {
        return {};
    }
    if (!globalEnabled) {
        return tr("Brisklet is disabled");
    }
    if (phase == TriggerEngine::Phase::snoozed) {
        return snoozedText.isEmpty() ? tr("Snoozed") : snoozedText;
    }
    if (phase == TriggerEngine::Phase::autoOff) {
        // The autoOff phase also occurs with no activity enabled, where "goals met" would mislead.
        return anyEnabled ? tr("All goals met today") : tr("No activity is enabled");
    }
    if (cooldownRemaining) {
        return tr("Cooling down — next nudge in ~%1 min").arg(cooldownMinutes(*cooldownRemaining));
    }
    return {};
}

QString MenuContentPresenter::noNudgeReason(const Store &store, const TriggerEngine &engine)
{
    return noNudgeReason(engine.phase(), store.state().settings.globalEnabled,
                         !store.enabledExercises().isEmpty(), engine.cooldownRemaining(),
                         snoozedText(store, engine));
}

// Whole minutes plus one, so the estimate never falls short: 59 s gives 1, 60 s gives 2, 125 s
// gives 3. Negative, infinite and NaN input gives 1.
qint64 MenuContentPresenter::cooldownMinutes(double remainingSeconds)
{
    if (!std::isfinite(remainingSeconds)) {
        return 1;
    }
    // Bounded so that a cooldown from a hand-edited file cannot overflow the integer.
    const double minutes = std::trunc(std::min(remainingSeconds, 1e15) / 60.0) + 1.0;
    return minutes < 1.0 ? 1 : qint64(minutes);
}

QString MenuContentPresenter::doneLabel(const Exercise &exercise)
{
    return tr("done") + QStringLiteral("  ") + exercise.incrementText();
}

QList<MenuContentPresenter::GridCell>
MenuContentPresenter::gridCells(const QList<Exercise> &enabledExercises,
                                const DailyProgress &progress)
{
    QList<GridCell> cells;
    cells.reserve(enabledExercises.size());
    for (const Exercise &exercise : enabledExercises) {
        const qint64 completed = progress.amountFor(exercise.id);
        GridCell cell;
        cell.exerciseId = exercise.id;
        cell.name = exercise.name;
        // A goal below 1 would divide by zero or turn the sign. The fraction is not capped: 12 of
        // 10 gives 1.2.
        cell.fraction =
            exercise.dailyGoal < 1 ? 0.0 : double(completed) / double(exercise.dailyGoal);
        // Once the goal is met the counter text stays empty; 3 of 10 gives "3/10".
        if (completed < exercise.dailyGoal) {
            cell.counterText = QStringLiteral("%1/%2").arg(completed).arg(exercise.dailyGoal);
        }
        cells.append(cell);
    }
    return cells;
}

QString MenuContentPresenter::streakToolTip(qint64 streak)
{
    // The count passed to tr() only selects the plural form and must fit an int; the number shown
    // is the full streak, formatted by the locale.
    return tr("Current streak: %1 day(s) with all goals met", nullptr,
              Saturating::pluralCount(streak))
        .arg(QLocale().toString(streak));
}
