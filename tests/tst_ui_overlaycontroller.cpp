/*
 * Takes the overlay controller through whole nudges and checks the card's visibility, pose,
 * opacity and place at chosen moments. Two kinds of time are in play: the fake timeline runs the
 * delay before hiding and the end of the fade-out, while the fade-in is a Qt animation on real
 * time unless the step driver is installed. A phase change reaches the controller through the
 * event loop, so events are processed before a test looks at the card or moves the timeline. A
 * validated card lingers for 900 ms and fades for 200 ms, so it is gone at 1100 ms.
 */
#include "FakeDelayedTask.h"
#include "OverlayCore.h"
#include "app/OverlayController.h"
#include "app/OverlayPanel.h"
#include "app/OverlayPlacement.h"
#include "views/OverlayView.h"

#include <QAnimationDriver>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

// The overlay controller on a real store and engine, with a timeline the test moves instead of
// real timers: when the card comes and goes, where it goes, and what it shows while it goes.

using namespace std::chrono_literals;
using Phase = TriggerEngine::Phase;

namespace {

struct Fixture : OverlayCore
{
    // The screen and the compositor answer are fixed here, so that the expected positions can be
    // worked out from the primary screen and the result does not hang on the desktop the test runs
    // on.
    explicit Fixture(Settings::AlertIntensity intensity = Settings::AlertIntensity::overlay)
    {
        store.update([&](AppState &state) { state.settings.alertIntensity = intensity; });
        controller.setScreenChooser([] { return QGuiApplication::primaryScreen(); });
        controller.setCompositorCheck([] { return true; });
        // The phase at construction arrives like every other: later, on the event loop.
        QCoreApplication::processEvents();
    }

    /// Raises a nudge and lets the controller hear of it.
    void nudge()
    {
        engine.handleAgentStart();
        QCoreApplication::processEvents();
    }

    void deliver() { QCoreApplication::processEvents(); }

    // The first task made through the timeline's factory. This relies on the order in which the
    // controller creates its tasks: another one made earlier would take index 0.
    FakeTimeline::Task &hideTask() const { return *timeline.tasks().at(0); }
    bool visible() const { return controller.panel()->isVisible(); }

    // Declared before the controller, which takes its factory at construction, and mutable so that
    // the const hideTask() can reach its tasks.
    mutable FakeTimeline timeline;
    OverlayController controller{store,         engine,  feedback,
                                 reducedMotion, nullptr, timeline.factory()};
};

/// Animation time that moves only when the test says: Qt's animations (the fade) read it instead
/// of the clock.
class StepAnimationDriver : public QAnimationDriver
{
public:
    qint64 elapsed() const override { return m_elapsed; }
    // Takes a point in time, not a step. The time is stored before advance() because the
    // animations read elapsed() from within that call.
    void advanceTo(std::chrono::milliseconds time)
    {
        m_elapsed = time.count();
        advance();
    }

private:
    qint64 m_elapsed = 0;
};

} // namespace

class OverlayControllerTest : public QObject
{
    Q_OBJECT

private slots:
    void constructionShowsNothing();
    void nudgeShowsTheCardInTheCornerFromTransparent();
    void fadeInTakesItsDuration();
    void validationLingersThenFadesOut();
    void otherEndsHideAtOnce_data();
    void otherEndsHideAtOnce();
    void newNudgeCancelsTheScheduledHide_data();
    void newNudgeCancelsTheScheduledHide();
    void phaseChangesWhileHiddenDoNothing();
    void alertIntensity_data();
    void alertIntensity();
    void cardKeepsItsActivityWhileFading();
    void draggedCardReturnsToTheCorner();
    void aDragEndsAndLeavesTheCardOnScreen_data();
    void aDragEndsAndLeavesTheCardOnScreen();
    void heldCardComesWhenTheHoldEnds_data();
    void heldCardComesWhenTheHoldEnds();
};

void OverlayControllerTest::constructionShowsNothing()
{
    Fixture fixture;
    QVERIFY(!fixture.visible());
    QVERIFY(!fixture.controller.isHiding());
    QVERIFY(!fixture.controller.presentation().shown());
    // Together these keep the keyboard with the window the user is typing in: the panel refuses
    // focus, and showing it does not activate it.
    QVERIFY(fixture.controller.panel()->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    QVERIFY(fixture.controller.panel()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(fixture.controller.panel()->testAttribute(Qt::WA_ShowWithoutActivating));
    QVERIFY(fixture.controller.panel()->testAttribute(Qt::WA_TranslucentBackground));
}

void OverlayControllerTest::nudgeShowsTheCardInTheCornerFromTransparent()
{
    Fixture fixture;
    // Attached after construction, so the single change counted below is the nudge's own, from
    // hidden to shown.
    QSignalSpy poses(&fixture.controller.presentation(), &OverlayPresentation::shownChanged);
    fixture.nudge();

    QVERIFY(fixture.visible());
    QCOMPARE(fixture.controller.presentation().shown(), true);
    QCOMPARE(poses.count(), 1);
    // The fade starts from transparent; the panel's own opacity moves from there on real time.
    QVERIFY(fixture.controller.panel()->windowOpacity() < 1.0);
    QCOMPARE(fixture.controller.panel()->width(), OverlayView::outerWidth);
    QCOMPARE(fixture.controller.view()->card()->width(), OverlayView::cardWidth);
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(fixture.controller.panel()->pos(),
             OverlayPlacement::topLeft(available, fixture.controller.panel()->size()));
    QCOMPARE(fixture.controller.view()->displayed(), fixture.engine.pendingExercise());
    // Waits on the real fade, as no step driver is installed here.
    QTRY_COMPARE(fixture.controller.panel()->windowOpacity(), 1.0);
}

void OverlayControllerTest::fadeInTakesItsDuration()
{
    StepAnimationDriver driver;
    driver.install();
    // Locals are destroyed in reverse order: the fixture with its animation goes first, then the
    // driver is uninstalled, then destroyed. The guard also covers the early return of a failed
    // check.
    const auto uninstall = qScopeGuard([&] { driver.uninstall(); });
    Fixture fixture;
    QWidget *panel = fixture.controller.panel();
    fixture.nudge();
    QVERIFY(fixture.visible());
    // An animation joins the animation time a few turns of the event loop after it starts.
    for (int turn = 0; turn < 5; ++turn) {
        QCoreApplication::processEvents();
    }
    // A first tick at time zero gives the fade its starting point, so the times below count from
    // there.
    driver.advanceTo(0ms);
    QCOMPARE(panel->windowOpacity(), 0.0);

    // 0.18 s from transparent to opaque, evenly.
    driver.advanceTo(OverlayController::fadeInDuration / 2);
    QVERIFY2(std::abs(panel->windowOpacity() - 0.5) < 0.1,
             qPrintable(QString::number(panel->windowOpacity())));
    // At 170 of 180 ms an even fade stands near 0.94, so a fade that ended early would be caught
    // here.
    driver.advanceTo(OverlayController::fadeInDuration - 10ms);
    QVERIFY(panel->windowOpacity() < 1.0);
    driver.advanceTo(OverlayController::fadeInDuration);
    QCOMPARE(panel->windowOpacity(), 1.0);
    // The checks above scale with the constant and would pass for another duration; this one pins
    // its value.
    QCOMPARE(OverlayController::fadeInDuration, 180ms);
}

void OverlayControllerTest::validationLingersThenFadesOut()
{
    Fixture fixture;
    fixture.nudge();
    // The engine is idle as soon as the click returns, but the controller has not heard of it
    // until deliver(), which is when the hide gets scheduled.
    QTest::mouseClick(fixture.controller.view()->doneButton(), Qt::LeftButton);
    QCOMPARE(fixture.engine.phase(), Phase::idle);
    fixture.deliver();

    QVERIFY(fixture.controller.isHiding());
    QCOMPARE(fixture.hideTask().lastDelay(), 900ms);
    fixture.timeline.advance(899ms);
    QVERIFY(fixture.visible());
    QCOMPARE(fixture.controller.presentation().shown(), true);

    // This last millisecond completes the 900. The pose changes to hidden here, while the panel
    // itself stays visible until the fade-out is over.
    fixture.timeline.advance(1ms);
    QCOMPARE(fixture.controller.presentation().shown(), false);
    QVERIFY(fixture.visible()); // fading out

    fixture.timeline.advance(199ms);
    QVERIFY(fixture.visible());
    fixture.timeline.advance(1ms);
    QVERIFY(!fixture.visible());
    QVERIFY(fixture.controller.panel()->isHidden());
    // Opacity is put back to full once the panel is hidden, so the faded value does not stay with
    // it.
    QCOMPARE(fixture.controller.panel()->windowOpacity(), 1.0);
    QVERIFY(!fixture.controller.isHiding());
}

void OverlayControllerTest::otherEndsHideAtOnce_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("snoozed") << "snooze";
    QTest::newRow("switched off") << "off";
    QTest::newRow("reset") << "reset";
    // A validation long enough ago is no reason to linger.
    QTest::newRow("snoozed 2 s after a validation") << "validated, then snoozed";
}

void OverlayControllerTest::otherEndsHideAtOnce()
{
    QFETCH(QString, how);
    Fixture fixture;
    // A full validated nudge comes first. Its card is gone after 1100 ms, well inside the 2 s, and
    // the engine's clock is separate from the timeline, so it has to be moved by the same amount.
    if (how.startsWith("validated")) {
        fixture.nudge();
        fixture.engine.validate();
        fixture.deliver();
        fixture.timeline.advance(2s);
        QVERIFY(!fixture.visible());
        fixture.clock.advance(2);
    }
    fixture.nudge();
    QVERIFY(fixture.visible());

    // Both snoozing rows come down to "snooze": the first is that word already, the last ends in
    // "snoozed". The words "off" and "reset" pass through unchanged.
    fixture.endNudge(how.endsWith("snooze") || how.endsWith("snoozed") ? "snooze" : how);
    QVERIFY(fixture.engine.phase() != Phase::pending);
    fixture.deliver();
    QCOMPARE(fixture.hideTask().lastDelay(), 0ms);
    // A zero delay is still a scheduled task; moving the timeline by nothing runs what is due now.
    fixture.timeline.advance(0ms);
    QCOMPARE(fixture.controller.presentation().shown(), false);
    fixture.timeline.advance(200ms);
    QVERIFY(!fixture.visible());
}

void OverlayControllerTest::newNudgeCancelsTheScheduledHide_data()
{
    QTest::addColumn<std::chrono::milliseconds>("after");
    // With 900 ms of linger and 200 ms of fade, 500 falls within the first and 1000 is 100 ms into
    // the second. A hide is under way in both.
    QTest::newRow("during the linger") << 500ms;
    QTest::newRow("during the fade-out") << 1000ms;
}

void OverlayControllerTest::newNudgeCancelsTheScheduledHide()
{
    QFETCH(std::chrono::milliseconds, after);
    Fixture fixture;
    fixture.nudge();
    fixture.engine.validate();
    fixture.deliver();
    fixture.timeline.advance(after);
    QVERIFY(fixture.controller.isHiding());

    // Attached only now, to record what the second nudge does. After 500 ms the pose is still
    // shown and after 1000 ms it is already hidden, so the number of changes may differ between
    // the rows, but the last one has to be true.
    QSignalSpy poses(&fixture.controller.presentation(), &OverlayPresentation::shownChanged);
    fixture.nudge();
    QCOMPARE(fixture.engine.phase(), Phase::pending);
    QVERIFY(!fixture.controller.isHiding());
    QVERIFY(fixture.controller.panel()->windowOpacity() < 1.0);
    // The entrance plays again: the card is sent to its hidden pose and back.
    QCOMPARE(poses.count() >= 1, true);
    QCOMPARE(poses.last().at(0).toBool(), true);
    QCOMPARE(fixture.controller.view()->pose(), 1.0);

    // Whatever was scheduled is gone: the card stays as long as the nudge does.
    fixture.timeline.advance(10s);
    QVERIFY(fixture.visible());
    QCOMPARE(fixture.controller.presentation().shown(), true);
}

void OverlayControllerTest::phaseChangesWhileHiddenDoNothing()
{
    Fixture fixture;
    QSignalSpy poses(&fixture.controller.presentation(), &OverlayPresentation::shownChanged);
    // Each change is delivered before the next one is made, so that the controller meets both
    // while its panel is hidden.
    fixture.engine.snooze(SnoozeOption::oneHour); // idle -> snoozed
    fixture.deliver();
    fixture.engine.wakeUp(); // snoozed -> idle
    fixture.deliver();
    QVERIFY(!fixture.visible());
    QVERIFY(!fixture.controller.isHiding());
    QCOMPARE(poses.count(), 0);
}

void OverlayControllerTest::alertIntensity_data()
{
    QTest::addColumn<Settings::AlertIntensity>("intensity");
    QTest::newRow("overlay") << Settings::AlertIntensity::overlay;
    // Without a notification service the card is the only sign of a nudge.
    QTest::newRow("discreet, no notifications") << Settings::AlertIntensity::discreet;
}

void OverlayControllerTest::alertIntensity()
{
    QFETCH(Settings::AlertIntensity, intensity);
    Fixture fixture(intensity);
    fixture.nudge();
    QCOMPARE(fixture.engine.phase(), Phase::pending);
    QVERIFY(fixture.visible());
    QVERIFY(fixture.controller.presentation().shown());
}

void OverlayControllerTest::cardKeepsItsActivityWhileFading()
{
    Fixture fixture;
    fixture.nudge();
    // A copy taken while the nudge is pending, to compare the card with after the engine and the
    // store have moved on.
    const Exercise raised = *fixture.engine.pendingExercise();
    OverlayView *view = fixture.controller.view();
    QCOMPARE(view->displayed(), raised);

    fixture.engine.validate();
    fixture.deliver();
    // The user renames the activity while the card lingers.
    QList<Exercise> exercises = fixture.store.state().exercises;
    for (Exercise &exercise : exercises) {
        if (exercise.id == raised.id) {
            exercise.name = QStringLiteral("Renamed");
        }
    }
    fixture.store.replaceExercises(exercises);
    // 50 ms into the fade-out, which runs from 900 to 1100 ms: the panel is still visible and its
    // content can be read.
    fixture.timeline.advance(950ms); // fading out

    QVERIFY(fixture.visible());
    // The old name is expected: the card keeps the activity as it was raised and does not take the
    // renamed one from the store.
    QCOMPARE(view->displayed(), raised);
    QVERIFY(view->doneButton()->isVisibleTo(view));
    const QList<QLabel *> labels = view->findChildren<QLabel *>();
    // Any label will do, so the check does not depend on where the card puts the name.
    const bool showsName = std::any_of(labels.begin(), labels.end(),
                                       [&](QLabel *label) { return label->text() == raised.name; });
    QVERIFY(showsName);
    // Its progress is live: the validation shows on the counter.
    const QString counter = OverlayView::counterText(raised.amountPerAlert, raised.dailyGoal);
    // Nothing was done before this nudge, so after one validation the day's total equals one
    // alert's amount.
    QCOMPARE(view->counterLabel()->text(), counter);
}

void OverlayControllerTest::draggedCardReturnsToTheCorner()
{
    Fixture fixture;
    fixture.nudge();
    OverlayPanel *panel = fixture.controller.panel();
    const QPoint corner = panel->pos();

    // Pressed on the card's background (its top padding), not on a control.
    QWidget *view = fixture.controller.view();
    // Given in the view's coordinates: halfway across and 4 pixels from the top.
    const QPoint start(OverlayView::outerWidth / 2, 4);
    QTest::mousePress(view, Qt::LeftButton, {}, start);
    QTest::mouseMove(view, start + QPoint(-120, 80));
    QTest::mouseRelease(view, Qt::LeftButton, {}, start + QPoint(-120, 80));
    // The panel moves by exactly the pointer's offset, 120 left and 80 down, and the release adds
    // nothing. The offset has to leave the card within the available area, or letting go would
    // pull it back.
    QCOMPARE(panel->pos(), corner + QPoint(-120, 80));

    fixture.engine.snooze(SnoozeOption::thirtyMinutes);
    fixture.deliver();
    // A snoozed card does not linger, so 1 s covers its 200 ms fade and the next nudge is a fresh
    // showing, not a cancelled hide.
    fixture.timeline.advance(1s);
    fixture.engine.wakeUp();
    fixture.nudge();
    QCOMPARE(panel->pos(), corner);
}

void OverlayControllerTest::aDragEndsAndLeavesTheCardOnScreen_data()
{
    QTest::addColumn<QEvent::Type>("end");
    QTest::newRow("the button released") << QEvent::MouseButtonRelease;
    QTest::newRow("a move with no button held (the release went elsewhere)") << QEvent::MouseMove;
    QTest::newRow("the pointer taken away") << QEvent::UngrabMouse;
}

void OverlayControllerTest::aDragEndsAndLeavesTheCardOnScreen()
{
    QFETCH(QEvent::Type, end);
    Fixture fixture;
    fixture.nudge();
    OverlayPanel *panel = fixture.controller.panel();
    QWidget *view = fixture.controller.view();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();

    // Dragged by its background until most of the card is past the screen's right edge.
    const QPoint start(OverlayView::outerWidth / 2, 4);
    QTest::mousePress(view, Qt::LeftButton, {}, start);
    QTest::mouseMove(view, start + QPoint(300, 40));
    QVERIFY(panel->isDragging());
    // Where the panel stands at the moment the drag ends, kept to tell which coordinate gets
    // corrected.
    const QPoint away = panel->pos();
    // The card's rectangle is shifted by the view's place in the panel and the panel's place on
    // the screen, which gives screen coordinates. The card is what has to be on screen, so the
    // panel's own rectangle is not the one tested.
    QVERIFY(!available.contains(fixture.controller.view()->card()->geometry().translated(
        view->mapTo(panel, QPoint(0, 0)) + away)));

    // Both points name the pointer's present place, so the move built below carries no
    // displacement and only its missing button can end the drag.
    const QPoint local = panel->mapFromGlobal(QCursor::pos());
    const QPointF global = panel->mapToGlobal(QPointF(local));
    if (end == QEvent::MouseButtonRelease) {
        QTest::mouseRelease(view, Qt::LeftButton, {}, start + QPoint(300, 40));
    } else if (end == QEvent::MouseMove) {
        // Built by hand to state that no button is held, which tells the panel that the release
        // happened somewhere else.
        QMouseEvent move(QEvent::MouseMove, QPointF(local), global, Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(panel, &move);
    } else {
        QEvent ungrab(end);
        QApplication::sendEvent(panel, &ungrab);
    }
    QVERIFY(!panel->isDragging());

    // Back inside the available area, as near as it can be to where it was let go.
    const QRect card = fixture.controller.view()->card()->geometry().translated(
        view->mapTo(panel, QPoint(0, 0)) + panel->pos());
    QVERIFY(available.contains(card));
    // Only the horizontal place was out of range: the card ends flush with the right edge and
    // keeps the height at which it was let go.
    QCOMPARE(card.right(), available.right());
    QCOMPARE(panel->y(), away.y());

    // The pointer moving on takes the card nowhere.
    const QPoint kept = panel->pos();
    // A move of 200 pixels to the left, where there is room: if the panel still followed the
    // pointer, its position would change.
    QMouseEvent move(QEvent::MouseMove, QPointF(local - QPoint(200, 0)), global - QPointF(200, 0),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(panel, &move);
    QCOMPARE(panel->pos(), kept);
}

void OverlayControllerTest::heldCardComesWhenTheHoldEnds_data()
{
    QTest::addColumn<bool>("answered"); // the nudge was answered in the popover while held
    QTest::newRow("still pending") << false;
    QTest::newRow("answered meanwhile") << true;
}

void OverlayControllerTest::heldCardComesWhenTheHoldEnds()
{
    QFETCH(bool, answered);
    Fixture fixture;
    // Held before the nudge, so the card is kept back from the start instead of being hidden after
    // it has shown.
    fixture.controller.setHeld(true);
    fixture.nudge();
    QCOMPARE(fixture.engine.phase(), Phase::pending);
    // The hold affects the card alone; the engine is pending all the same.
    QVERIFY(!fixture.visible());
    if (answered) {
        fixture.engine.validate();
        fixture.deliver();
    }
    // Ending the hold acts within the call, with no events processed before the checks. The phase
    // at this moment decides: a pending nudge brings the card, an answered one leaves nothing to
    // show.
    fixture.controller.setHeld(false);
    QCOMPARE(fixture.visible(), !answered);
    QCOMPARE(fixture.controller.presentation().shown(), !answered);
    if (!answered) {
        QCOMPARE(fixture.controller.view()->displayed(), fixture.engine.pendingExercise());
    }
}

QTEST_MAIN(OverlayControllerTest)
#include "tst_ui_overlaycontroller.moc"
