/*
 * Turns the engine's phase and the store's state into a plain value: which symbol to draw and what
 * text goes with it. choose() sets the fields its phase needs and leaves the others at their
 * defaults, and the remaining methods read that value alone. Whether `completed` holds an amount
 * decides if there is a count, a title and a progress.
 */
#include "app/StatusIcon.h"

#include <QCoreApplication>
#include <algorithm>

StatusIcon StatusIcon::choose(TriggerEngine::Phase phase,
                              const std::optional<Exercise> &pendingExercise, const AppState &state,
                              const QString &snoozedText)
{
    StatusIcon icon;
    switch (phase) {
    case TriggerEngine::Phase::idle:
        // The global switch is looked at in this phase only; a pending or snoozed phase keeps its
        // own icon even while the switch is off.
        if (state.settings.globalEnabled) {
            icon.kind = Kind::idle;
            icon.symbolName = QStringLiteral("MenuBarIcon");
        } else {
            icon.kind = Kind::disabled;
            icon.symbolName = QStringLiteral("pause.circle");
        }
        break;
    case TriggerEngine::Phase::pending:
        icon.kind = Kind::pending;
        icon.symbolName = QStringLiteral("figure.strengthtraining.traditional");
        icon.pulsing = true;
        // Without a known exercise `completed` stays empty: the icon still pulses, but has no
        // count.
        if (pendingExercise) {
            icon.activityName = pendingExercise->name;
            icon.completed = state.progress.amountFor(pendingExercise->id);
            icon.goal = pendingExercise->dailyGoal;
        }
        break;
    case TriggerEngine::Phase::snoozed:
        icon.kind = Kind::snoozed;
        icon.symbolName = QStringLiteral("moon.zzz");
        icon.snoozedText = snoozedText;
        break;
    case TriggerEngine::Phase::autoOff:
        icon.kind = Kind::done;
        icon.symbolName = QStringLiteral("checkmark.circle.fill");
        break;
    }
    return icon;
}

QString StatusIcon::countText() const
{
    if (!completed) {
        return {};
    }
    return QStringLiteral("%1/%2").arg(*completed).arg(goal);
}

std::optional<qreal> StatusIcon::progress() const
{
    if (!completed) {
        return std::nullopt;
    }
    // Tested before the division, so that a goal of 0 never becomes a divisor.
    if (goal < 1) {
        return 1.0;
    }
    // An amount past the goal stops at full: 50 of 40 is 1.25 and gives 1.0, while 3 of 40 gives
    // 0.075.
    return std::clamp(qreal(*completed) / qreal(goal), 0.0, 1.0);
}

QString StatusIcon::title() const
{
    return completed ? QLatin1Char(' ') + countText() : QString();
}

QString StatusIcon::toolTip() const
{
    switch (kind) {
    case Kind::idle:
        return QCoreApplication::translate("StatusIcon", "Brisklet");
    case Kind::disabled:
        return QCoreApplication::translate("StatusIcon", "Brisklet is disabled");
    case Kind::pending:
        if (completed) {
            return activityName + QLatin1Char(' ') + countText();
        }
        return QCoreApplication::translate("StatusIcon", "Brisklet");
    case Kind::snoozed:
        return QCoreApplication::translate("StatusIcon", "Brisklet — %1")
            .arg(snoozedText.isEmpty() ? QCoreApplication::translate("StatusIcon", "Snoozed")
                                       : snoozedText);
    case Kind::done:
        return QCoreApplication::translate("StatusIcon", "Brisklet — Daily goals reached");
    }
    return {};
}
