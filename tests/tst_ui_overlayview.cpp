/*
 * Drives the overlay card's view through a store and an engine and reads back what it shows. A
 * fixture puts one activity and today's amount into the store, `handleAgentStart` raises the
 * nudge, and the view takes the activity from there. The tests then look at labels, ring, buttons,
 * confetti and window mask, or press a control and check the engine's phase and the stored
 * settings. The amount put in the store has to be below the goal when the nudge is raised, or the
 * card has no activity to show.
 */
#include "OverlayCore.h"
#include "UserTextChecks.h"
#include "views/OverlayPresentation.h"
#include "views/OverlayView.h"
#include "views/components/ConfettiView.h"
#include "views/components/ProgressRing.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

// The card's content: the texts and the ring for an activity, the activity it keeps, its
// controls, and its pose.

namespace {

// The id is the same for every activity made here, which is enough because a fixture holds just
// one. The unit keeps its default unless a test sets it afterwards.
Exercise activity(Exercise::Kind kind, qint64 amount, qint64 goal)
{
    Exercise exercise;
    exercise.id = QStringLiteral("A1");
    exercise.name = QStringLiteral("Squats");
    exercise.kind = kind;
    exercise.amountPerAlert = amount;
    exercise.dailyGoal = goal;
    return exercise;
}

// The base class is built first and the view last, so the references the view takes are valid, and
// destruction runs in the reverse order. The constructor body runs after that: the view already
// exists when the activity enters the store, and has to pick it up from there.
struct Fixture : OverlayCore
{
    /// One activity and today's amount of it.
    Fixture(const Exercise &exercise, qint64 completed)
    {
        store.update([&](AppState &state) {
            state.exercises = {exercise};
            // Today's amounts are keyed by the exercise's id, so this must be the id of the
            // exercise put in the list above.
            state.progress.completed.insert(exercise.id, completed);
        });
    }

    OverlayPresentation presentation;
    OverlayView view{store, engine, feedback, presentation, reducedMotion};
};

} // namespace

class OverlayViewTest : public QObject
{
    Q_OBJECT

private slots:
    void texts_data();
    void texts();
    void withoutANudgeOnlyTheHeaderShows();
    void userTextsShowAsWrittenAndFit_data();
    void userTextsShowAsWrittenAndFit();
    void firstShowTakesThePendingActivity();
    void controlsTakeNoFocusAndSpeak();
    void snoozeItemsSnooze_data();
    void snoozeItemsSnooze();
    void confettiFollowsTheFeedbackCentre();
    void withoutACompositorTheWindowIsCutToTheCard();
};

void OverlayViewTest::texts_data()
{
    // `fraction`, `counter` and `done` are checked against the static helpers and again on the
    // live card; `amount` is only looked for on the live card.
    QTest::addColumn<Exercise>("exercise");
    QTest::addColumn<qint64>("completed");
    QTest::addColumn<double>("fraction");
    QTest::addColumn<QString>("counter");
    QTest::addColumn<QString>("done");
    QTest::addColumn<QString>("amount");
    // 3 / 40 = 0.075. The string literals become QString values when streamed, which is what the
    // columns hold.
    QTest::newRow("reps, 3 of 40")
        << activity(Exercise::Kind::reps, 10, 40) << qint64(3) << 0.075 << "3/40"
        << "done  +10"
        << "10 reps";
    QTest::newRow("none yet") << activity(Exercise::Kind::reps, 10, 40) << qint64(0) << 0.0
                              << "0/40"
                              << "done  +10"
                              << "10 reps";
    QTest::newRow("goal met: no counter")
        << activity(Exercise::Kind::reps, 10, 40) << qint64(40) << 1.0 << ""
        << "done  +10"
        << "10 reps";
    // 50 / 40 = 1.25: the fraction may exceed 1, so code that uses it must not assume a range of 0
    // to 1. The counter disappears from the goal on.
    QTest::newRow("past the goal: not capped")
        << activity(Exercise::Kind::reps, 10, 40) << qint64(50) << 1.25 << ""
        << "done  +10"
        << "10 reps";
    // A goal of 0 must not be divided by; the fraction is defined as 0.0. This row ends after the
    // static helpers, so its last column is not compared.
    QTest::newRow("goal of 0: empty ring, no counter")
        << activity(Exercise::Kind::reps, 10, 0) << qint64(0) << 0.0 << ""
        << "done  +10"
        << "10 reps";
    // A check has no amount to add, but the label keeps its two trailing spaces, and the
    // comparison is exact.
    QTest::newRow("check: no increment")
        << activity(Exercise::Kind::check, 1, 1) << qint64(0) << 0.0 << "0/1"
        << "done  "
        << "One check";
    QTest::newRow("duration") << activity(Exercise::Kind::duration, 30, 120) << qint64(60) << 0.5
                              << "60/120"
                              << "done  +30s"
                              << "30 seconds";
}

// First the static helpers are checked on plain numbers, then the same expectations on a card
// whose store changes after the nudge. A card that only read the store when raised would still
// show an amount of 0 here.
void OverlayViewTest::texts()
{
    QFETCH(Exercise, exercise);
    QFETCH(qint64, completed);
    QFETCH(double, fraction);
    QFETCH(QString, counter);
    QFETCH(QString, done);
    QFETCH(QString, amount);
    QCOMPARE(OverlayView::ringFraction(completed, exercise.dailyGoal), fraction);
    QCOMPARE(OverlayView::counterText(completed, exercise.dailyGoal), counter);
    QCOMPARE(OverlayView::doneLabel(exercise), done);

    if (exercise.dailyGoal < 1) {
        return; // never raised: an activity without a goal has nothing left to do
    }
    // Raised below the goal; today's amount then moves on (a validation, or the popover), and
    // the card follows it live.
    Fixture fixture(exercise, 0);
    fixture.engine.handleAgentStart();
    QCOMPARE(fixture.view.displayed(), exercise);
    fixture.store.update(
        [&](AppState &state) { state.progress.completed.insert(exercise.id, completed); });
    QCOMPARE(fixture.view.doneButton()->text(), done);
    QCOMPARE(fixture.view.ring()->fraction(), fraction);
    QCOMPARE(fixture.view.counterLabel()->text(), counter);
    // The view is never shown in this test, so `isVisible` would be false for every child.
    // `isVisibleTo` tells whether the label would appear if the view did.
    QCOMPARE(fixture.view.counterLabel()->isVisibleTo(&fixture.view), !counter.isEmpty());
    const QList<QLabel *> labels = fixture.view.findChildren<QLabel *>();
    QStringList texts;
    for (const QLabel *label : labels) {
        texts << label->text();
    }
    QVERIFY2(texts.contains(QStringLiteral("Time to move!")), qPrintable(texts.join('|')));
    QVERIFY(texts.contains(exercise.name));
    QVERIFY(texts.contains(amount));
}

void OverlayViewTest::userTextsShowAsWrittenAndFit_data()
{
    addUserTextRows();
}

// Each row gives a name, a unit and whether the text is expected to be cut. The amount of 3 is
// below the goal of 40, so the nudge is raised.
void OverlayViewTest::userTextsShowAsWrittenAndFit()
{
    QFETCH(QString, name);
    QFETCH(QString, unit);
    QFETCH(bool, elided);
    Exercise exercise = activity(Exercise::Kind::reps, 10, 40);
    exercise.name = name;
    exercise.unit = unit;
    Fixture fixture(exercise, 3);
    fixture.view.show();
    fixture.engine.handleAgentStart();
    QVERIFY(QTest::qWaitForWindowExposed(&fixture.view));
    // Handles events still queued after the exposure, so that label positions are read from a
    // settled layout.
    QCoreApplication::processEvents();

    const QList<std::pair<const char *, QString>> texts{{"OverlayName", name},
                                                        {"OverlayAmount", exercise.amountText()}};
    for (const auto &[objectName, whole] : texts) {
        auto *label = fixture.view.findChild<ElidedLabel *>(objectName);
        QVERIFY2(label, objectName);
        checkUserText(label, whole, elided);
        // A failed check inside a helper only returns from that helper. Without this test the loop
        // would go on to measure a label that has already failed.
        if (QTest::currentTestFailed()) {
            return;
        }
        // Cut at the ring, not under it or past the card.
        const int right = label->mapTo(&fixture.view, label->rect().topRight()).x();
        // Both positions are mapped into the view, since label and ring may have different
        // parents. The label's last pixel column must lie left of the ring's first.
        QVERIFY2(right < fixture.view.ring()->mapTo(&fixture.view, QPoint(0, 0)).x(),
                 qPrintable(QString::number(right)));
    }
}

// The view is on screen before there is a nudge, so the same card is measured twice: its header
// alone, then with an activity, when the size hint must grow.
void OverlayViewTest::withoutANudgeOnlyTheHeaderShows()
{
    Fixture fixture(activity(Exercise::Kind::reps, 10, 40), 0);
    fixture.view.show();
    QVERIFY(!fixture.view.displayed());
    QVERIFY(!fixture.view.doneButton()->isVisible());
    QVERIFY(fixture.view.snoozeButton()->isVisible());
    QCOMPARE(fixture.view.width(), OverlayView::outerWidth);
    QCOMPARE(fixture.view.card()->width(), OverlayView::cardWidth);
    const int headerOnly = fixture.view.sizeHint().height();
    fixture.engine.handleAgentStart();
    QVERIFY(fixture.view.doneButton()->isVisible());
    QVERIFY(fixture.view.sizeHint().height() > headerOnly);
}

// The second view is created after the nudge and has missed its announcement. It stays empty until
// `show`, which must fetch the pending activity. It is declared after the fixture, so it goes
// before the objects it refers to.
void OverlayViewTest::firstShowTakesThePendingActivity()
{
    const Exercise exercise = activity(Exercise::Kind::reps, 10, 40);
    Fixture fixture(exercise, 0);
    // A nudge raised before the view came to the screen: it takes it when it first shows.
    fixture.engine.handleAgentStart();
    auto late = std::make_unique<OverlayView>(fixture.store, fixture.engine, fixture.feedback,
                                              fixture.presentation, fixture.reducedMotion);
    QVERIFY(!late->displayed());
    late->show();
    QCOMPARE(late->displayed(), exercise);
}

void OverlayViewTest::controlsTakeNoFocusAndSpeak()
{
    Fixture fixture(activity(Exercise::Kind::reps, 10, 40), 0);
    fixture.engine.handleAgentStart();
    QCOMPARE(fixture.view.snoozeButton()->accessibleName(), QStringLiteral("Snooze"));
    // The casts give both buttons one type to loop over. Without a focus policy, clicking them
    // does not move keyboard focus to them.
    for (QWidget *control : {static_cast<QWidget *>(fixture.view.doneButton()),
                             static_cast<QWidget *>(fixture.view.snoozeButton())}) {
        QCOMPARE(control->focusPolicy(), Qt::NoFocus);
    }
    QStringList items;
    for (const QAction *action : fixture.view.snoozeButton()->menu()->actions()) {
        items << action->text();
    }
    QCOMPARE(items, QStringList({"30 minutes", "1 hour", "Until tomorrow"}));
}

void OverlayViewTest::snoozeItemsSnooze_data()
{
    // `item` is the position in the snooze menu, so the rows depend on the order 30 minutes, 1
    // hour, until tomorrow.
    QTest::addColumn<int>("item");
    QTest::addColumn<qint64>("minutes");
    QTest::newRow("30 minutes") << 0 << qint64(30);
    QTest::newRow("1 hour") << 1 << qint64(60);
    // The fixture's clock stands at noon UTC with a reset hour of 0.
    QTest::newRow("until tomorrow") << 2 << qint64(12 * 60);
}

void OverlayViewTest::snoozeItemsSnooze()
{
    QFETCH(int, item);
    QFETCH(qint64, minutes);
    Fixture fixture(activity(Exercise::Kind::reps, 10, 40), 0);
    fixture.engine.handleAgentStart();
    // Triggers the action directly, without opening the menu, whose popup would wait for input.
    fixture.view.snoozeButton()->menu()->actions().at(item)->trigger();
    QCOMPARE(fixture.engine.phase(), TriggerEngine::Phase::snoozed);
    // An exact comparison: it needs the fixture's clock to give the same time here as when the
    // action ran.
    QCOMPARE(fixture.store.state().settings.snoozeUntil, fixture.clock.now().addSecs(minutes * 60));
    // The card keeps the snoozed activity while it goes.
    QVERIFY(fixture.view.displayed());
}

void OverlayViewTest::confettiFollowsTheFeedbackCentre()
{
    Fixture fixture(activity(Exercise::Kind::reps, 10, 40), 0);
    auto *confetti = fixture.view.findChild<ConfettiView *>();
    QVERIFY(confetti);
    // Mouse events pass through the confetti, so it cannot take a click meant for the button
    // pressed below.
    QVERIFY(confetti->testAttribute(Qt::WA_TransparentForMouseEvents));
    // Set explicitly, so that the expected burst does not depend on the motion setting of the
    // machine running the test.
    fixture.reducedMotion.setOverride(false);
    fixture.view.show();
    fixture.engine.handleAgentStart();
    QTest::mouseClick(fixture.view.doneButton(), Qt::LeftButton);
    QCOMPARE(fixture.engine.phase(), TriggerEngine::Phase::idle);
    // One press gives exactly one burst, although 10 of 40 does not reach the goal.
    QCOMPARE(confetti->activeBurstCount(), 1);
}

// With a compositor the window needs no mask, and an empty region means none is set. Without one,
// the mask has to follow the card's shape and its pose, and it must be removed again once
// compositing returns.
void OverlayViewTest::withoutACompositorTheWindowIsCutToTheCard()
{
    Fixture fixture(activity(Exercise::Kind::reps, 10, 40), 0);
    fixture.engine.handleAgentStart();
    fixture.view.show();
    QVERIFY(fixture.view.mask().isEmpty());

    fixture.view.setComposited(false);
    fixture.view.holdPose(1.0);
    const QRect card = fixture.view.card()->geometry();
    // The bounding rectangle is compared, as the region itself leaves out the corners. One pixel
    // of slack on each side allows for rounding at the edge.
    QVERIFY(fixture.view.mask().boundingRect().contains(card.adjusted(1, 1, -1, -1)));
    QVERIFY(!fixture.view.mask().contains(QPoint(2, 2)));   // the padding around the card
    QVERIFY(!fixture.view.mask().contains(card.topLeft())); // the rounded corner

    // Half-way in, the shape is smaller and higher, as the card's picture is.
    fixture.view.holdPose(0.0);
    // Compared with the card's layout geometry, read at pose 1.0: the mask must be narrower and
    // its centre higher up.
    const QRect small = fixture.view.mask().boundingRect();
    QVERIFY(small.width() < card.width());
    QVERIFY(small.center().y() < card.center().y());

    fixture.view.setComposited(true);
    QVERIFY(fixture.view.mask().isEmpty());
}

QTEST_MAIN(OverlayViewTest)
#include "tst_ui_overlayview.moc"
