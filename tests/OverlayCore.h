#pragma once

#include "FakeClock.h"
#include "SilentOutput.h"
#include "engine/FeedbackCenter.h"
#include "engine/SoundPlayer.h"
#include "engine/TriggerEngine.h"
#include "model/DayFormatter.h"
#include "model/Store.h"
#include "views/components/ReducedMotion.h"

#include <QTemporaryDir>
#include <QTimeZone>

/// What the overlay card runs on in a test: a store in a temporary folder on a clock that stands
/// still, the engine and a silent feedback centre, with the card shown for every nudge, no
/// cooldown between nudges, and motion reduced so that poses are reached at once.
struct OverlayCore
{
    OverlayCore()
    {
        reducedMotion.setOverride(true);
        store.update([](AppState &state) {
            state.settings.alertIntensity = Settings::AlertIntensity::overlay;
            state.settings.cooldownMinutes = 0;
        });
    }

    /// Ends the pending nudge as the user or the settings do: "validate", "snooze" (30 minutes),
    /// "off" (the global switch) or "reset".
    void endNudge(const QString &how)
    {
        if (how == QLatin1String("validate")) {
            engine.validate();
        } else if (how == QLatin1String("snooze")) {
            engine.snooze(SnoozeOption::thirtyMinutes);
        } else if (how == QLatin1String("off")) {
            store.update([](AppState &state) { state.settings.globalEnabled = false; });
        } else if (how == QLatin1String("reset")) {
            store.resetActivitiesAndProgress();
            engine.resetAfterStoreReset();
        }
    }

    QTemporaryDir dir;
    FakeClock clock;
    DayFormatter dayFormatter{QTimeZone(QByteArrayLiteral("UTC"))};
    Store store{dir.path(), clock, dayFormatter};
    TriggerEngine engine{store};
    SilentOutput output;
    SoundPlayer soundPlayer{output};
    FeedbackCenter feedback{store, engine, soundPlayer};
    ReducedMotion reducedMotion{ReducedMotion::Readers{}};
};
