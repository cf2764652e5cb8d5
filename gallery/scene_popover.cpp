// The popover in each state the user meets it in: waiting, a nudge for 3 of 40 push-ups, snoozed,
// every goal reached, switched off, and with a streak while a cooldown runs, where a test alert
// says why it raised nothing.

#include "Gallery.h"
#include "app/MenuPopover.h"
#include "views/MenuContentView.h"
#include "views/components/ReducedMotion.h"

#include <functional>
#include <memory>

namespace {

Exercise activity(const QString &id, const QString &name, Exercise::Kind kind, qint64 perAlert,
                  qint64 goal, std::optional<QString> unit = std::nullopt)
{
    return Exercise{id, name, kind, perAlert, goal, true, std::move(unit)};
}

/// Four activities part-way through the day; the first one at 3 of 40.
void prepare(GalleryFixture &f, qint64 streak)
{
    f.store->update([streak](AppState &s) {
        s.exercises = {activity("A", QCoreApplication::translate("Store", "Push-ups"),
                                Exercise::Kind::reps, 10, 40),
                       activity("B", "Squats", Exercise::Kind::reps, 15, 60),
                       activity("C", "Plank", Exercise::Kind::duration, 30, 120),
                       activity("D", "Water", Exercise::Kind::check, 1, 6)};
        s.progress.completed = {{"A", 3}, {"B", 30}, {"C", 120}, {"D", 2}};
        s.settings.cooldownMinutes = 0;
        s.streak.current = streak;
        s.streak.longest = std::max<qint64>(streak, 4);
    });
}

void capturePopover(GalleryContext &ctx, ReducedMotion &reducedMotion, const QString &name,
                    const std::function<void(MenuContentView &)> &act = {})
{
    GalleryFixture &f = ctx.fixture();
    auto *content = new MenuContentView(*f.store, *f.engine, *f.feedback, reducedMotion, {}, {});
    if (act) {
        act(*content);
    }
    MenuPopover popover(content, [content] { return content->initialFocusWidget(); });
    QObject::connect(content, &MenuContentView::contentSizeChanged, &popover,
                     [&popover] { popover.fitContent(); });
    popover.open([](QSize) { return QPoint(400, 120); });
    ctx.capture(&popover, name, 900);
    popover.close();
}

const GalleryScene scene("popover", [](GalleryContext &ctx) {
    // Still pictures: nothing half-way through a transition.
    ReducedMotion reducedMotion{ReducedMotion::Readers{}};
    reducedMotion.setOverride(true);
    GalleryFixture &f = ctx.fixture();

    prepare(f, 0);
    f.engine->refreshPhase();
    capturePopover(ctx, reducedMotion, QStringLiteral("popover-idle"));

    f.engine->handleAgentStart();
    capturePopover(ctx, reducedMotion, QStringLiteral("popover-pending"));

    f.engine->snooze(SnoozeOption::oneHour);
    capturePopover(ctx, reducedMotion, QStringLiteral("popover-snoozed"));

    f.engine->wakeUp();
    f.store->update([](AppState &s) {
        for (const Exercise &exercise : s.exercises) {
            s.progress.completed[exercise.id] = exercise.dailyGoal;
        }
        s.streak.current = 8;
    });
    f.engine->refreshPhase();
    capturePopover(ctx, reducedMotion, QStringLiteral("popover-goals"));

    prepare(f, 0);
    f.store->update([](AppState &s) { s.settings.globalEnabled = false; });
    f.engine->refreshPhase();
    capturePopover(ctx, reducedMotion, QStringLiteral("popover-disabled"));

    // A streak of 12 days, just after a validation: the cooldown row.
    prepare(f, 12);
    f.store->update([](AppState &s) {
        s.settings.globalEnabled = true;
        s.settings.cooldownMinutes = 10;
    });
    f.engine->refreshPhase();
    f.engine->handleAgentStart();
    f.engine->validate();
    f.clock.advance(150);
    capturePopover(ctx, reducedMotion, QStringLiteral("popover-streak"));
    capturePopover(ctx, reducedMotion, QStringLiteral("popover-test-alert-cooldown"),
                   [](MenuContentView &content) { content.testAlert(); });

    // A nudge for an activity with a long name and unit: both end in an ellipsis.
    prepare(f, 0);
    f.store->update([](AppState &s) {
        s.exercises.first().name = QStringLiteral("Shoulder rolls and a slow neck stretch");
        s.exercises.first().unit = QStringLiteral("rolls, both shoulders, forwards and back");
        s.settings.cooldownMinutes = 0;
    });
    f.engine->refreshPhase();
    f.engine->handleAgentStart();
    capturePopover(ctx, reducedMotion, QStringLiteral("popover-pending-long-name"));
});

} // namespace
