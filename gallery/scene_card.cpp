// The floating nudge card: an activity with reps at 3 of 40, a check activity, a long name, a
// goal already met, half-way through its entrance, with confetti after "done", and standing in
// for the notification of the discreet style where no notification service runs; drawn as a
// compositor shows it (over a backdrop, with its shadow), and once as a screen grab of a desktop
// without a compositor, where the window is cut to the card's shape.

#include "Gallery.h"
#include "app/NudgeNotification.h"
#include "app/OverlayController.h"
#include "app/OverlayPanel.h"
#include "views/OverlayView.h"
#include "views/components/ReducedMotion.h"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <functional>
#include <memory>

namespace {

/// The card of one scene: the real controller on the scene's fixture, with the overlay mode
/// and no notification service, so that a nudge shows it.
struct Card
{
    Card(GalleryContext &ctx, bool composited, bool motion = false)
        : fixture(ctx.fixture()),
          controller(*fixture.store, *fixture.engine, *fixture.feedback, reducedMotion, nullptr)
    {
        reducedMotion.setOverride(!motion);
        controller.setCompositorCheck([composited] { return composited; });
        // Built before the scene's progress is set, so that the ring comes to it from where a
        // card of the same day would.
        controller.panel();
        fixture.store->update([](AppState &state) {
            state.settings.alertIntensity = Settings::AlertIntensity::overlay;
            state.settings.cooldownMinutes = 0;
        });
    }

    /// Today's amount of the first activity, then a nudge for it.
    void nudge(qint64 completed)
    {
        const QString id = fixture.store->state().exercises.first().id;
        fixture.store->update(
            [&](AppState &state) { state.progress.completed.insert(id, completed); });
        fixture.engine->handleAgentStart();
        GalleryContext::wait(100);
    }

    GalleryFixture &fixture;
    ReducedMotion reducedMotion{ReducedMotion::Readers{}};
    OverlayController controller;
};

/// The panel as a compositor would blend it: over a soft backdrop, so that the glass and the
/// shadow show.
QImage onBackdrop(QWidget *panel, const QString &palette)
{
    const QPixmap card = panel->grab();
    // The pixmap's size is in device pixels already.
    QImage image(card.size(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(card.devicePixelRatio());
    QPainter painter(&image);
    const QRectF area(QPointF(0, 0), card.deviceIndependentSize());
    QLinearGradient backdrop(area.topLeft(), area.bottomRight());
    // "dark", "kde-dark", and either as "dark-2x" on a screen at twice the scale.
    if (palette.contains(QLatin1String("dark"))) {
        backdrop.setColorAt(0, QColor(0x23, 0x2a, 0x3a));
        backdrop.setColorAt(1, QColor(0x3b, 0x2a, 0x3f));
    } else {
        backdrop.setColorAt(0, QColor(0xd8, 0xe4, 0xf2));
        backdrop.setColorAt(1, QColor(0xf2, 0xdf, 0xe6));
    }
    painter.fillRect(area, backdrop);
    painter.drawPixmap(0, 0, card);
    painter.end();
    return image;
}

void composited(const QString &name, GalleryContext &ctx,
                const std::function<void(Card &)> &prepare, int settleMs = 700)
{
    Card card(ctx, true);
    prepare(card);
    GalleryContext::wait(settleMs);
    ctx.save(onBackdrop(card.controller.panel(), ctx.palette()), name);
}

const GalleryScene reps("card", [](GalleryContext &ctx) {
    composited(QStringLiteral("card-reps"), ctx, [](Card &card) { card.nudge(3); });
});

const GalleryScene check("card", [](GalleryContext &ctx) {
    composited(QStringLiteral("card-check"), ctx, [](Card &card) {
        Exercise water;
        water.id = Exercise::newId();
        water.name = QStringLiteral("Drink a glass of water");
        water.kind = Exercise::Kind::check;
        water.amountPerAlert = 1;
        water.dailyGoal = 4;
        card.fixture.store->replaceExercises({water});
        card.nudge(1);
    });
});

const GalleryScene longName("card", [](GalleryContext &ctx) {
    composited(QStringLiteral("card-long-name"), ctx, [](Card &card) {
        // Cut with an ellipsis before the ring; the whole name is the tooltip.
        QList<Exercise> exercises = card.fixture.store->state().exercises;
        exercises.first().name = QStringLiteral("Shoulder rolls and a slow neck stretch");
        exercises.first().unit = QStringLiteral("rolls, both shoulders, forwards and back");
        card.fixture.store->replaceExercises(exercises);
        card.nudge(3);
    });
});

const GalleryScene goalMet("card", [](GalleryContext &ctx) {
    composited(QStringLiteral("card-goal-met"), ctx, [](Card &card) {
        card.nudge(30);
        // Reached from the popover while the card is up: the ring closes, the counter goes.
        const QString id = card.fixture.store->state().exercises.first().id;
        card.fixture.store->update(
            [&](AppState &state) { state.progress.completed.insert(id, 40); });
    });
});

const GalleryScene entrance("card", [](GalleryContext &ctx) {
    composited(QStringLiteral("card-entrance"), ctx, [](Card &card) {
        card.nudge(3);
        card.controller.view()->holdPose(0.45);
    });
});

const GalleryScene confetti("card", [](GalleryContext &ctx) {
    Card card(ctx, true, true);
    card.nudge(20);
    GalleryContext::wait(600);
    card.controller.view()->doneButton()->click();
    GalleryContext::wait(250);
    ctx.save(onBackdrop(card.controller.panel(), ctx.palette()), QStringLiteral("card-confetti"));
});

const GalleryScene withoutNotifications("card", [](GalleryContext &ctx) {
    // "Discreet (notification)" on a bus without a notification service: nothing takes the
    // nudge, and the card comes instead.
    GalleryFixture &fixture = ctx.fixture();
    ReducedMotion motion{ReducedMotion::Readers{}};
    motion.setOverride(true);
    NudgeNotification notification(QDBusConnection(QStringLiteral("no notification service")),
                                   *fixture.store, *fixture.engine);
    OverlayController controller(*fixture.store, *fixture.engine, *fixture.feedback, motion,
                                 &notification);
    controller.setCompositorCheck([] { return true; });
    controller.panel();
    const QString id = fixture.store->state().exercises.first().id;
    fixture.store->update([&](AppState &state) {
        state.settings.alertIntensity = Settings::AlertIntensity::discreet;
        state.settings.cooldownMinutes = 0;
        state.progress.completed.insert(id, 3);
    });
    fixture.engine->handleAgentStart();
    for (int waited = 0;
         waited < NudgeNotification::answerTimeoutMs + 1000 && !controller.panel()->isVisible();
         waited += 100) {
        GalleryContext::wait(100);
    }
    GalleryContext::wait(700);
    ctx.save(onBackdrop(controller.panel(), ctx.palette()),
             QStringLiteral("card-discreet-without-notifications"));
});

const GalleryScene withoutCompositor("card", [](GalleryContext &ctx) {
    // The real window on the X server of the gallery, which has no compositor: cut to the card,
    // opaque, no shadow. Another window sits behind it so that the cut shows.
    QWidget behind;
    behind.setWindowTitle(QStringLiteral("Editor"));
    QScreen *screen = QGuiApplication::primaryScreen();
    const QRect available = screen->availableGeometry();
    behind.setGeometry(available.right() - 700, available.top() + 60, 640, 420);
    behind.show();
    GalleryContext::wait(200);
    Card card(ctx, false);
    card.controller.setCompositorCheck({}); // ask the X server itself
    card.nudge(3);
    GalleryContext::wait(700);
    const QRect region(available.right() - 760, available.top(), 760, 520);
    const QImage screenImage = screen->grabWindow(0).toImage();
    ctx.save(screenImage.copy(region), QStringLiteral("card-no-compositor"));
});

} // namespace
