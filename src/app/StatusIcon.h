#pragma once

#include "engine/TriggerEngine.h"
#include "model/AppState.h"

#include <QString>
#include <optional>

/// What the tray icon shows: a pure function of the engine's phase and pending activity and of
/// the store's state, applied on every change.
///
/// A tray icon has no title beside it on most hosts, so how far today's goal is shows in the
/// image as an arc around the activity (StatusIconRenderer), and the count is spelled out in the
/// tooltip and the menu.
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
    /// While snoozed: "Snoozed until 15:20".
    QString snoozedText;

    bool operator==(const StatusIcon &other) const = default;

    /// `snoozedText` says until when a snooze runs ("Snoozed until 15:20").
    static StatusIcon choose(TriggerEngine::Phase phase,
                             const std::optional<Exercise> &pendingExercise, const AppState &state,
                             const QString &snoozedText = {});

    /// " 3/40" while a nudge for a known activity is out (the title a panel with titles would
    /// show), empty otherwise.
    QString title() const;
    /// "3/40"; empty without a count.
    QString countText() const;
    /// How far today's goal is, 0 to 1 (1 for a goal below 1); none without a count.
    std::optional<qreal> progress() const;
    /// "Push-ups 3/40" while pending; otherwise what Brisklet is doing.
    QString toolTip() const;
};
