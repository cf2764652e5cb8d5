#pragma once

#include "engine/TriggerEngine.h"
#include "model/AppState.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <QTimeZone>
#include <optional>

class Store;

/// What the popover shows, as pure functions of the store's state and the engine's values;
/// MenuContentView only lays these out and forwards clicks.
class MenuContentPresenter
{
    Q_DECLARE_TR_FUNCTIONS(MenuContentPresenter)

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

    /// The first matching line wins: snoozed (saying until when, `snoozedText`), daily goals
    /// reached, switched off, cooldown, waiting.
    static StatusRow statusRow(TriggerEngine::Phase phase, bool globalEnabled,
                               std::optional<double> cooldownRemaining, const QString &snoozedText);

    /// "Snoozed until 15:20" (the time in `zone`, in the locale's short form), "Snoozed until
    /// tomorrow" when the snooze ends as the next day begins (`nextDayStart`), with the date as
    /// well when it ends more than a day from `now`; empty without a snooze still running.
    static QString snoozedText(const std::optional<QDateTime> &until, const QDateTime &now,
                               const QDateTime &nextDayStart, const QTimeZone &zone,
                               const QLocale &locale = QLocale());
    /// The same for the store's snooze, now, in the zone of its days.
    static QString snoozedText(const Store &store, const TriggerEngine &engine);

    /// Why an agent start (a "Test alert") raised no nudge, in the order the engine decides:
    /// switched off, snoozed (`snoozedText`), every goal met, no activity enabled, cooling
    /// down. Empty when a nudge is out or nothing stood in the way.
    static QString noNudgeReason(TriggerEngine::Phase phase, bool globalEnabled, bool anyEnabled,
                                 std::optional<double> cooldownRemaining,
                                 const QString &snoozedText);
    /// noNudgeReason() for the engine's and the store's state now: what a "Test alert" that
    /// was just handled says.
    static QString noNudgeReason(const Store &store, const TriggerEngine &engine);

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
