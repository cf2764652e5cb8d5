#pragma once

#include "FakeClock.h"
#include "engine/FeedbackCenter.h"
#include "engine/SoundOutput.h"
#include "engine/SoundPlayer.h"
#include "engine/TriggerEngine.h"
#include "model/DayFormatter.h"
#include "model/Store.h"
#include "views/components/ReducedMotion.h"

#include <QTemporaryDir>
#include <QTimeZone>
#include <memory>

/// A store on a temporary folder, with two activities and no cooldown, its engine and a feedback
/// centre without sound: what the tray and its popover read.
struct TrayFixture
{
    class SilentOutput : public SoundOutput
    {
    public:
        std::unique_ptr<SoundCue> createCue(const QString &) override { return nullptr; }
    };

    static Exercise activity(const QString &id, const QString &name, qint64 perAlert, qint64 goal,
                             Exercise::Kind kind = Exercise::Kind::reps)
    {
        return Exercise{id, name, kind, perAlert, goal, true, std::nullopt};
    }

    TrayFixture()
        : formatter(QTimeZone(QByteArrayLiteral("UTC"))), store(dir.path(), clock, formatter),
          player(output)
    {
        store.update([](AppState &s) {
            s.exercises = {activity("A", "Push-ups", 10, 40), activity("B", "Squats", 5, 20)};
            s.settings.cooldownMinutes = 0;
        });
        engine = std::make_unique<TriggerEngine>(store);
        feedback = std::make_unique<FeedbackCenter>(store, *engine, player);
        // The machine's desktop setting must not decide what a test sees.
        reducedMotion.setOverride(false);
    }

    /// Today's amount of one activity.
    void setCompleted(const QString &id, qint64 amount)
    {
        store.update([&](AppState &s) { s.progress.completed.insert(id, amount); });
    }

    /// Puts the state where an agent start raises no nudge: `by` "cooldown" (7.5 of 8 minutes
    /// left), "snooze" (for 30 minutes) or "goals" (every goal met today).
    void holdNudgesBack(const QString &by)
    {
        if (by == QLatin1String("cooldown")) {
            store.update([](AppState &s) { s.settings.cooldownMinutes = 8; });
            engine->handleAgentStart();
            engine->validate();
            clock.advance(30);
        } else if (by == QLatin1String("snooze")) {
            engine->snooze(SnoozeOption::thirtyMinutes);
        } else {
            setCompleted("A", 40);
            setCompleted("B", 20);
        }
    }

    QTemporaryDir dir;
    FakeClock clock;
    DayFormatter formatter;
    Store store;
    SilentOutput output;
    SoundPlayer player;
    std::unique_ptr<TriggerEngine> engine;
    std::unique_ptr<FeedbackCenter> feedback;
    ReducedMotion reducedMotion{ReducedMotion::Readers{}};
};
