#pragma once

#include "engine/TriggerEngine.h"
#include "model/AppState.h"

#include <QString>
#include <optional>

/// What the tray icon shows: a pure function of the engine's phase and pending activity and of
/// the store's state, applied on every change.
///
/// A tray icon has no title beside it on most hosts, so the count a nudge carries is drawn into
/// the image (StatusIconRenderer) and spelled out in the tooltip.
struct StatusIcon
{
    enum class Kind
    {
        /// Waiting for an agent: Brisklet's own mark.
        idle,
        /// The global switch is off.
        disabled,
        /// A nudge is out; pulses and carries the count when the activity is known.
        pending,
        snoozed,
        /// Every daily goal is met.
        done
    };

    Kind kind = Kind::idle;
    /// The symbol drawn ("MenuBarIcon", "pause.circle", ...).
    QString symbolName;
    bool pulsing = false;
    /// While a nudge for a known activity is out: its name, today's amount and the goal captured
    /// when the nudge was raised.
    QString activityName;
    std::optional<qint64> completed;
    qint64 goal = 0;

    bool operator==(const StatusIcon &other) const = default;

    static StatusIcon choose(TriggerEngine::Phase phase,
                             const std::optional<Exercise> &pendingExercise, const AppState &state);

    /// " 3/40" while a nudge for a known activity is out (the title a menu bar would show),
    /// empty otherwise.
    QString title() const;
    /// The count as it fits the icon: "3/40" in full, or "3" alone; empty without a count.
    QString countText(bool full) const;
    /// "Push-ups 3/40" while pending; otherwise what Brisklet is doing.
    QString toolTip() const;
};
