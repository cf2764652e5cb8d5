#pragma once

#include "engine/TriggerEngine.h"
#include "model/AppState.h"

#include <QList>
#include <QString>
#include <optional>

/// What the popover shows, as pure functions of the store's state and the engine's values;
/// MenuContentView only lays these out and forwards clicks.
class MenuContentPresenter
{
public:
    /// The status row, shown while no nudge card is.
    struct StatusRow
    {
        QString symbolName;
        QString text;
        /// Only while snoozed: the "Wake up" button.
        bool showsWakeUp = false;
        bool operator==(const StatusRow &other) const = default;
    };

    /// One cell of the progress grid.
    struct GridCell
    {
        QString exerciseId;
        QString name;
        /// completed ÷ goal, not limited (the ring limits it); 0 for a goal below 1.
        double fraction = 0;
        /// "3/40" while below the goal; empty once it is reached.
        QString counterText;
        bool operator==(const GridCell &other) const = default;
    };

    /// The card replaces the status row while a nudge for a known activity is out.
    static bool showsPendingCard(TriggerEngine::Phase phase,
                                 const std::optional<Exercise> &pendingExercise);

    /// The first matching line wins: snoozed, daily goals reached, switched off, cooldown, waiting.
    static StatusRow statusRow(TriggerEngine::Phase phase, bool globalEnabled,
                               std::optional<double> cooldownRemaining);

    /// The whole minutes left of a cooldown, rounded up the way the row shows them: 0 to 59.9 s
    /// gives 1, 60 s gives 2.
    static qint64 cooldownMinutes(double remainingSeconds);

    /// "done  +10": the word, two spaces, the increment (nothing more for a check activity).
    static QString doneLabel(const Exercise &exercise);

    static QList<GridCell> gridCells(const QList<Exercise> &enabledExercises,
                                     const DailyProgress &progress);

    /// "Current streak: 3 day(s) with all goals met".
    static QString streakToolTip(qint64 streak);
};
