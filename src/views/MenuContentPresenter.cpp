#include "views/MenuContentPresenter.h"

#include <QCoreApplication>
#include <cmath>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("MenuContentView", text);
}

} // namespace

bool MenuContentPresenter::showsPendingCard(TriggerEngine::Phase phase,
                                            const std::optional<Exercise> &pendingExercise)
{
    return phase == TriggerEngine::Phase::pending && pendingExercise.has_value();
}

MenuContentPresenter::StatusRow
MenuContentPresenter::statusRow(TriggerEngine::Phase phase, bool globalEnabled,
                                std::optional<double> cooldownRemaining)
{
    if (phase == TriggerEngine::Phase::snoozed) {
        return {QStringLiteral("moon.zzz"), tr("Paused"), true};
    }
    if (phase == TriggerEngine::Phase::autoOff) {
        return {QStringLiteral("checkmark.circle.fill"), tr("Daily goals reached \U0001F389"),
                false};
    }
    if (!globalEnabled) {
        return {QStringLiteral("pause.circle"), tr("Brisklet is disabled"), false};
    }
    if (cooldownRemaining) {
        return {
            QStringLiteral("hourglass"),
            tr("Cooldown \u2014 next alert in ~%1 min").arg(cooldownMinutes(*cooldownRemaining)),
            false};
    }
    return {QStringLiteral("hourglass"), tr("Waiting for an agent\u2026"), false};
}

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
        cell.fraction =
            exercise.dailyGoal < 1 ? 0.0 : double(completed) / double(exercise.dailyGoal);
        if (completed < exercise.dailyGoal) {
            cell.counterText = QStringLiteral("%1/%2").arg(completed).arg(exercise.dailyGoal);
        }
        cells.append(cell);
    }
    return cells;
}

QString MenuContentPresenter::streakToolTip(qint64 streak)
{
    return tr("Current streak: %1 day(s) with all goals met").arg(streak);
}
