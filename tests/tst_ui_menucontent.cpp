/*
 * Checks the popover from two sides. The tables hand plain values to static functions of the
 * presenter and compare the returned texts, so no widget or clock is involved. The view tests
 * build a MenuContentView on a TrayFixture of their own, change something through a widget, the
 * engine or the store, and then compare both the stored state and the labels. State is compared at
 * once, while label checks after a change mostly poll, because the redraw may come on a later turn
 * of the event loop. Time moves only when a test advances the fixture's clock.
 */
#include "TrayFixture.h"
#include "UserTextChecks.h"
#include "views/MenuContentPresenter.h"
#include "views/MenuContentView.h"
#include "views/ToggleSwitch.h"
#include "views/components/ConfettiView.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

// The popover's content: what it shows as pure functions of the state (tables), and the view
// driven by clicks, seeing the engine and the store change.

using Phase = TriggerEngine::Phase;
using Presenter = MenuContentPresenter;
using StatusRow = Presenter::StatusRow;
// Test tables keep their cells by meta type, so these two types have to be declared before
// addColumn and QFETCH can use them.
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(StatusRow)

class MenuContentTest : public QObject
{
    Q_OBJECT

private slots:
    void statusRow_data();
    void statusRow();
    void snoozedText_data();
    void snoozedText();
    void noNudgeReason_data();
    void noNudgeReason();
    void cooldownMinutes_data();
    void cooldownMinutes();
    void doneLabel_data();
    void doneLabel();
    void gridCells();
    void streakToolTip();
    void streakBadgeFromTheFirstDay_data();
    void streakBadgeFromTheFirstDay();

    void doneValidatesThePendingActivity();
    void eachSnoozeItemSnoozesTheEngine_data();
    void eachSnoozeItemSnoozesTheEngine();
    void switchWritesTheStoreOnToggled();
    void wakeUpEndsTheSnooze();
    void footerCallsTheCallbacksAndTheEngine();
    void testAlertSaysWhyNothingCame_data();
    void testAlertSaysWhyNothingCame();
    void redrawsAfterEveryChange();
    void everyControlHasAName();
    void pendingCardShowsUserTextsAsWrittenAndFit_data();
    void pendingCardShowsUserTextsAsWrittenAndFit();

private:
    template <typename T> static T *find(MenuContentView &view, const QString &name);
};

// The rows pin the order of precedence: the phases snoozed and autoOff come first, then the switch
// being off, then a running cooldown, and the waiting text when none of these applies.
void MenuContentTest::statusRow_data()
{
    QTest::addColumn<Phase>("phase");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<std::optional<double>>("cooldown");
    QTest::addColumn<StatusRow>("row");

    const std::optional<double> none;
    const StatusRow paused{"moon.zzz", "Snoozed until 15:20", true};
    QTest::newRow("snoozed") << Phase::snoozed << true << none << paused;
    QTest::newRow("snoozing outranks the switch") << Phase::snoozed << false << none << paused;
    QTest::newRow("goals reached")
        << Phase::autoOff << false << std::optional<double>(30)
        << StatusRow{"checkmark.circle.fill", "Daily goals reached \U0001F389", false};
    QTest::newRow("switch off, even in a cooldown")
        << Phase::idle << false << std::optional<double>(300)
        << StatusRow{"pause.circle", "Brisklet is disabled", false};
    // 300 s show as 6 minutes, not 5, because the minute that has just begun is counted too;
    // cooldownMinutes_data has the boundaries.
    QTest::newRow("cooldown") << Phase::idle << true << std::optional<double>(300)
                              << StatusRow{"hourglass", "Cooldown \u2014 next alert in ~6 min",
                                           false};
    QTest::newRow("waiting") << Phase::idle << true << none
                             << StatusRow{"hourglass", "Waiting for an agent\u2026", false};
    // statusRow is not given the activity, so for the pending phase it can only return the waiting
    // text.
    QTest::newRow("pending without an activity")
        << Phase::pending << true << none
        << StatusRow{"hourglass", "Waiting for an agent\u2026", false};
}

void MenuContentTest::statusRow()
{
    QFETCH(Phase, phase);
    QFETCH(bool, enabled);
    QFETCH(std::optional<double>, cooldown);
    QFETCH(StatusRow, row);
    // The snoozed text is passed in ready-made for every row, so the other rows also prove that it
    // does not show outside a snooze.
    const StatusRow actual =
        Presenter::statusRow(phase, enabled, cooldown, QStringLiteral("Snoozed until 15:20"));
    QCOMPARE(actual.symbolName, row.symbolName);
    QCOMPARE(actual.text, row.text);
    QCOMPARE(actual.showsWakeUp, row.showsWakeUp);
}

void MenuContentTest::snoozedText_data()
{
    QTest::addColumn<std::optional<QDateTime>>("until");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("text");
    const auto utc = [](int day, int hour, int minute) {
        return QDateTime(QDate(2025, 3, day), QTime(hour, minute), QTimeZone::utc());
    };
    QTest::newRow("half an hour") << std::optional(utc(4, 15, 20)) << utc(4, 14, 50)
                                  << QByteArray("UTC") << "Snoozed until 15:20";
    // Berlin is one hour ahead of UTC on 4 March, before summer time, so 14:20 UTC reads 15:20.
    QTest::newRow("in the zone of the days")
        << std::optional(utc(4, 14, 20)) << utc(4, 13, 50) << QByteArray("Europe/Berlin")
        << "Snoozed until 15:20";
    // The next day begins at midnight UTC in these rows.
    QTest::newRow("until the next day") << std::optional(utc(5, 0, 0)) << utc(4, 22, 0)
                                        << QByteArray("UTC") << "Snoozed until tomorrow";
    // The end falls on the next date, yet the text is a bare time. In this table "tomorrow"
    // appears only when the end is exactly the start of the next day, as in the row above.
    QTest::newRow("an hour past midnight") << std::optional(utc(5, 0, 30)) << utc(4, 23, 30)
                                           << QByteArray("UTC") << "Snoozed until 00:30";
    // Three days ahead a bare time would be ambiguous, so the date goes in front.
    QTest::newRow("days away") << std::optional(utc(7, 15, 20)) << utc(4, 12, 0)
                               << QByteArray("UTC") << "Snoozed until 7 Mar 2025 15:20";
    // An end equal to the present moment already counts as over and gives the same empty text as
    // no snooze at all.
    QTest::newRow("over") << std::optional(utc(4, 12, 0)) << utc(4, 12, 0) << QByteArray("UTC")
                          << "";
    QTest::newRow("none") << std::optional<QDateTime>() << utc(4, 12, 0) << QByteArray("UTC") << "";
}

void MenuContentTest::snoozedText()
{
    QFETCH(std::optional<QDateTime>, until);
    QFETCH(QDateTime, now);
    QFETCH(QByteArray, zone);
    const QDateTime nextDay(now.date().addDays(1), QTime(0, 0), QTimeZone::utc());
    // The C locale fixes the month name and the time format, so "7 Mar 2025 15:20" does not depend
    // on the language of the machine.
    QTEST(Presenter::snoozedText(until, now, nextDay, QTimeZone(zone), QLocale::c()), "text");
}

void MenuContentTest::noNudgeReason_data()
{
    QTest::addColumn<Phase>("phase");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("anyActivity");
    QTest::addColumn<std::optional<double>>("cooldown");
    QTest::addColumn<QString>("reason");
    const std::optional<double> none;
    // 450 s are 7 whole minutes, plus the one begun: the 8 in the texts below.
    const std::optional<double> eight(7 * 60 + 30);
    // An empty reason stands for a nudge that did come, so there is nothing to explain.
    QTest::newRow("a nudge came") << Phase::pending << true << true << none << "";
    // A cooldown is running as well, but the switch outranks it.
    QTest::newRow("switched off") << Phase::idle << false << true << eight
                                  << "Brisklet is disabled";
    QTest::newRow("snoozed") << Phase::snoozed << true << true << none << "Snoozed until 15:20";
    QTest::newRow("goals met") << Phase::autoOff << true << true << none << "All goals met today";
    // The phase is the same as in the row above; only the anyActivity flag tells "nothing to do"
    // from "all done".
    QTest::newRow("nothing enabled")
        << Phase::autoOff << true << false << none << "No activity is enabled";
    QTest::newRow("cooling down") << Phase::idle << true << true << eight
                                  << "Cooling down \u2014 next nudge in ~8 min";
}

void MenuContentTest::noNudgeReason()
{
    QFETCH(Phase, phase);
    QFETCH(bool, enabled);
    QFETCH(bool, anyActivity);
    QFETCH(std::optional<double>, cooldown);
    QTEST(Presenter::noNudgeReason(phase, enabled, anyActivity, cooldown,
                                   QStringLiteral("Snoozed until 15:20")),
          "reason");
}

// The result is the whole minutes left plus one, and at least 1: 59.9 s gives 0 + 1, 60 s gives 1
// + 1, 599 s gives 9 + 1. A cooldown in its last seconds therefore never reads 0 min.
void MenuContentTest::cooldownMinutes_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<qint64>("minutes");
    QTest::newRow("0 s") << 0.0 << qint64(1);
    QTest::newRow("30 s") << 30.0 << qint64(1);
    QTest::newRow("59.9 s") << 59.9 << qint64(1);
    QTest::newRow("60 s") << 60.0 << qint64(2);
    QTest::newRow("exactly 5 min") << 300.0 << qint64(6);
    QTest::newRow("599 s") << 599.0 << qint64(10);
    QTest::newRow("negative") << -120.0 << qint64(1);
}

void MenuContentTest::cooldownMinutes()
{
    QFETCH(double, seconds);
    QTEST(Presenter::cooldownMinutes(seconds), "minutes");
}

void MenuContentTest::doneLabel_data()
{
    QTest::addColumn<Exercise>("exercise");
    QTest::addColumn<QString>("label");
    // Both spaces belong to the label. The view tests look the button up by its complete text, so
    // a change here has to be made there too.
    QTest::newRow("ten reps") << TrayFixture::activity("A", "Push-ups", 10, 40) << "done  +10";
    // A check has no amount to add, but the two spaces stay.
    QTest::newRow("a check") << TrayFixture::activity("C", "Water", 1, 1, Exercise::Kind::check)
                             << "done  ";
    QTest::newRow("seconds") << TrayFixture::activity("P", "Plank", 30, 120,
                                                      Exercise::Kind::duration)
                             << "done  +30s";
}

void MenuContentTest::doneLabel()
{
    QFETCH(Exercise, exercise);
    QFETCH(QString, label);
    QCOMPARE(Presenter::doneLabel(exercise), label);
    QVERIFY(label.startsWith("done"));
}

void MenuContentTest::gridCells()
{
    DailyProgress progress;
    // Z has progress but is not among the enabled activities, so it must not get a cell.
    progress.completed = {{"A", 3}, {"B", 50}, {"Z", 1}};
    const QList<Exercise> enabled{TrayFixture::activity("A", "Push-ups", 10, 40),
                                  TrayFixture::activity("B", "Squats", 10, 40),
                                  TrayFixture::activity("C", "Zero goal", 1, 0),
                                  TrayFixture::activity("D", "Untouched", 5, 20)};
    const QList<Presenter::GridCell> cells = Presenter::gridCells(enabled, progress);
    QCOMPARE(cells.size(), 4);
    // The fraction is amount over goal: 3 of 40 is 0.075, and for the next cell 50 of 40 is 1.25,
    // which is not cut back to 1.
    QCOMPARE(cells[0], (Presenter::GridCell{"A", "Push-ups", 0.075, "3/40"}));
    // Above the goal: the ring gets 1.25 and no counter is shown.
    QCOMPARE(cells[1], (Presenter::GridCell{"B", "Squats", 1.25, ""}));
    // A goal of 0 cannot be divided by, so the fraction is set to 0 and the counter is left out.
    QCOMPARE(cells[2], (Presenter::GridCell{"C", "Zero goal", 0.0, ""}));
    // No entry in the progress at all counts as 0, and the counter still shows.
    QCOMPARE(cells[3], (Presenter::GridCell{"D", "Untouched", 0.0, "0/20"}));
    QVERIFY(Presenter::gridCells({}, progress).isEmpty());
}

void MenuContentTest::streakToolTip()
{
    QCOMPARE(Presenter::streakToolTip(1),
             QStringLiteral("Current streak: 1 day(s) with all goals met"));
}

void MenuContentTest::streakBadgeFromTheFirstDay_data()
{
    QTest::addColumn<qint64>("streak");
    QTest::newRow("none") << qint64(0);
    QTest::newRow("exactly one day") << qint64(1);
    QTest::newRow("two days") << qint64(2);
}

void MenuContentTest::streakBadgeFromTheFirstDay()
{
    QFETCH(qint64, streak);
    TrayFixture f;
    // Set before the view exists, so this checks its first drawing and needs no waiting.
    f.store.update([&](AppState &s) { s.streak.current = streak; });
    MenuContentView view(f.store, *f.engine, *f.feedback, f.reducedMotion, {}, {});
    view.show();
    QWidget *badge = view.findChild<QWidget *>("streakBadge");
    QVERIFY(badge);
    QCOMPARE(badge->isVisible(), streak >= 1);
    // Without a streak the badge is hidden, and its number and tooltip do not matter.
    if (streak < 1) {
        return;
    }
    const QString number = QString::number(streak);
    QVERIFY(find<QLabel>(view, number) && find<QLabel>(view, number)->isVisible());
    QCOMPARE(badge->toolTip(),
             QStringLiteral("Current streak: %1 day(s) with all goals met").arg(number));
}

// Returns the first child whose accessible name or text equals `name` exactly, or null. Hidden
// widgets are found too, so callers that need a widget on screen also ask isVisible().
template <typename T> T *MenuContentTest::find(MenuContentView &view, const QString &name)
{
    for (T *widget : view.findChildren<T *>()) {
        if (widget->accessibleName() == name || widget->text() == name) {
            return widget;
        }
    }
    return nullptr;
}

void MenuContentTest::doneValidatesThePendingActivity()
{
    TrayFixture f;
    // Starts at 3 so that the click has to add to the amount instead of replacing it: 3 + 10 = 13.
    f.setCompleted("A", 3);
    MenuContentView view(f.store, *f.engine, *f.feedback, f.reducedMotion, {}, {});
    view.show();
    f.engine->handleAgentStart();
    QCOMPARE(f.engine->phase(), Phase::pending);
    QPushButton *done = nullptr;
    // The assignment is part of the polled condition, so the search is repeated until the card has
    // been drawn, and `done` then points to the button that was found.
    QTRY_VERIFY((done = find<QPushButton>(view, "done  +10")) && done->isVisible());
    // With a card pending the focus starts on its button; with nothing pending it starts on the
    // switch, as switchWritesTheStoreOnToggled checks.
    QCOMPARE(view.initialFocusWidget(), done);

    // Remembered before the click, because only the step of one matters and not the counter's
    // starting value.
    const qint64 trigger = f.feedback->confettiTrigger();
    QTest::mouseClick(done, Qt::LeftButton);
    QCOMPARE(f.store.state().progress.amountFor("A"), 13);
    QCOMPARE(f.engine->phase(), Phase::idle);
    QCOMPARE(f.feedback->confettiTrigger(), trigger + 1);
    // The confetti layer over the content throws one burst for it.
    auto *confetti = view.findChild<ConfettiView *>();
    QVERIFY(confetti);
    // Waits until the layer has taken over the new counter value; only then does the number of
    // bursts mean anything.
    QTRY_COMPARE(confetti->lastTrigger(), trigger + 1);
    QCOMPARE(confetti->activeBurstCount(), 1);
    // The card gives way to the status row.
    QTRY_VERIFY(!done->isVisible());
}

void MenuContentTest::eachSnoozeItemSnoozesTheEngine_data()
{
    // The position in the snooze menu, so the rows depend on the order of its entries.
    QTest::addColumn<int>("item");
    QTest::addColumn<qint64>("seconds");
    QTest::newRow("30 minutes") << 0 << qint64(30 * 60);
    QTest::newRow("1 hour") << 1 << qint64(3600);
    // The fixture's clock stands at noon UTC; the next day begins at midnight.
    QTest::newRow("Until tomorrow") << 2 << qint64(12 * 3600);
}

void MenuContentTest::eachSnoozeItemSnoozesTheEngine()
{
    QFETCH(int, item);
    QFETCH(qint64, seconds);
    TrayFixture f;
    MenuContentView view(f.store, *f.engine, *f.feedback, f.reducedMotion, {}, {});
    view.show();
    f.engine->handleAgentStart();
    QToolButton *snooze = nullptr;
    QTRY_VERIFY((snooze = find<QToolButton>(view, "Snooze")) && snooze->isVisible());
    const QList<QAction *> items = snooze->menu()->actions();
    QCOMPARE(items.size(), 3);
    QCOMPARE(items[0]->text(), QStringLiteral("30 minutes"));
    QCOMPARE(items[1]->text(), QStringLiteral("1 hour"));
    QCOMPARE(items[2]->text(), QStringLiteral("Until tomorrow"));

    // Triggers the action itself, so no popup has to open on screen.
    items[item]->trigger();
    QCOMPARE(f.engine->phase(), Phase::snoozed);
    // Snoozing drops the waiting activity instead of keeping it for later.
    QCOMPARE(f.engine->pendingExercise(), std::nullopt);
    // An exact comparison works because the fixture's clock has not moved since the item was
    // triggered.
    QCOMPARE(f.store.state().settings.snoozeUntil, f.clock.now().addSecs(seconds));
    QPushButton *wakeUp = nullptr;
    QTRY_VERIFY((wakeUp = find<QPushButton>(view, "Wake up")) && wakeUp->isVisible());
}

void MenuContentTest::switchWritesTheStoreOnToggled()
{
    TrayFixture f;
    MenuContentView view(f.store, *f.engine, *f.feedback, f.reducedMotion, {}, {});
    view.show();
    auto *toggle = view.findChild<ToggleSwitch *>();
    QVERIFY(toggle);
    QCOMPARE(toggle->accessibleName(), QStringLiteral("Brisklet enabled"));
    QVERIFY(toggle->isChecked());
    QCOMPARE(view.initialFocusWidget(), toggle);

    // A screen reader's Toggle action: toggled without a click.
    toggle->toggle();
    // Checked without waiting: the store must already have changed when toggle() returns.
    QCOMPARE(f.store.state().settings.globalEnabled, false);
    // Saved: a store read back from the folder has the switch off.
    Store reread(f.dir.path(), f.clock, f.formatter);
    // This second store opens the same folder while the first is still alive, so it can only know
    // what has been written to disk.
    QCOMPARE(reread.state().settings.globalEnabled, false);
    QTRY_VERIFY(find<QLabel>(view, "Brisklet is disabled"));

    QTest::mouseClick(toggle, Qt::LeftButton);
    QCOMPARE(f.store.state().settings.globalEnabled, true);
    // The switch follows the store when something else changes it.
    f.store.update([](AppState &s) { s.settings.globalEnabled = false; });
    // The change comes from outside the view, so the switch has to catch up by itself.
    QTRY_VERIFY(!toggle->isChecked());
}

void MenuContentTest::wakeUpEndsTheSnooze()
{
    TrayFixture f;
    MenuContentView view(f.store, *f.engine, *f.feedback, f.reducedMotion, {}, {});
    view.show();
    f.engine->snooze(SnoozeOption::oneHour);
    QPushButton *wakeUp = nullptr;
    QTRY_VERIFY((wakeUp = find<QPushButton>(view, "Wake up")) && wakeUp->isVisible());
    // Noon on the fixture's clock plus one hour.
    QVERIFY(find<QLabel>(view, "Snoozed until 13:00"));
    QTest::mouseClick(wakeUp, Qt::LeftButton);
    QCOMPARE(f.engine->phase(), Phase::idle);
    // The end time is removed altogether, not merely set to a moment in the past.
    QCOMPARE(f.store.state().settings.snoozeUntil, std::nullopt);
    QTRY_VERIFY(!wakeUp->isVisible());
    QVERIFY(find<QLabel>(view, "Waiting for an agent\u2026"));
}

void MenuContentTest::footerCallsTheCallbacksAndTheEngine()
{
    TrayFixture f;
    // Keeps the order of the calls, so two callbacks wired the wrong way round would show.
    QStringList calls;
    MenuContentView view(
        f.store, *f.engine, *f.feedback, f.reducedMotion, [&] { calls << "settings"; },
        [&] { calls << "stats"; });
    view.show();
    QTest::mouseClick(find<QToolButton>(view, "Settings"), Qt::LeftButton);
    QTest::mouseClick(find<QToolButton>(view, "Statistics"), Qt::LeftButton);
    QCOMPARE(calls, (QStringList{"settings", "stats"}));

    QToolButton *more = find<QToolButton>(view, "More");
    QVERIFY(more && more->menu());
    const QList<QAction *> items = more->menu()->actions();
    // The separator counts as an action, which puts the quit entry at index 2. That entry is only
    // looked at and not triggered.
    QCOMPARE(items.size(), 3);
    QCOMPARE(items[0]->text(), QStringLiteral("Test alert"));
    QVERIFY(items[1]->isSeparator());
    QCOMPARE(items[2]->text(), QStringLiteral("Quit Brisklet"));
    items[0]->trigger();
    QCOMPARE(f.engine->phase(), Phase::pending);
}

void MenuContentTest::testAlertSaysWhyNothingCame_data()
{
    // `before` is the key handed to the fixture's holdNudgesBack, `reason` is the text right after
    // the test alert, and `after` is the ordinary status text that takes its place.
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("after");
    // The two texts are worded differently: "nudge" in the reason, "alert" in the status row. That
    // lets the test tell which one is showing.
    QTest::newRow("cooling down") << "cooldown"
                                  << "Cooling down \u2014 next nudge in ~8 min"
                                  << "Cooldown \u2014 next alert in ~8 min";
    QTest::newRow("snoozed") << "snooze"
                             << "Snoozed until 12:30"
                             << "Snoozed until 12:30";
    QTest::newRow("goals met") << "goals"
                               << "All goals met today"
                               << "Daily goals reached \U0001F389";
}

void MenuContentTest::testAlertSaysWhyNothingCame()
{
    QFETCH(QString, before);
    QFETCH(QString, reason);
    QFETCH(QString, after);
    TrayFixture f;
    // Has to happen before the alert is triggered, or the alert would bring up a card and there
    // would be no reason to give.
    f.holdNudgesBack(before);
    MenuContentView view(f.store, *f.engine, *f.feedback, f.reducedMotion, {}, {});
    view.show();
    QToolButton *more = find<QToolButton>(view, "More");
    more->menu()->actions().first()->trigger();
    QVERIFY(f.engine->phase() != Phase::pending);
    QTRY_VERIFY(find<QLabel>(view, reason));

    // A few seconds later, on the store's clock, the row says what it says otherwise.
    f.clock.advance(MenuContentView::reasonDuration.count() - 1);
    // One step short of the full duration the reason still stands, and at the full duration it is
    // gone. The view is told to look at the clock again each time, so the test does not have to
    // wait in real time.
    view.refresh();
    QVERIFY(find<QLabel>(view, reason));
    f.clock.advance(1);
    view.refresh();
    QVERIFY(find<QLabel>(view, after));
    // In the snoozed row both texts are the same, so the absence of the reason can be checked only
    // in the others.
    if (reason != after) {
        QVERIFY(!find<QLabel>(view, reason));
    }
}

void MenuContentTest::redrawsAfterEveryChange()
{
    TrayFixture f;
    // Gives the first drawing a counter other than 0, the 3/40 expected below.
    f.setCompleted("A", 3);
    MenuContentView view(f.store, *f.engine, *f.feedback, f.reducedMotion, {}, {});
    view.show();
    // The grid: one cell per enabled activity with its counter; the streak badge is hidden at 0.
    QVERIFY(find<QLabel>(view, "3/40"));
    QVERIFY(find<QLabel>(view, "0/20"));
    QWidget *badge = view.findChild<QWidget *>("streakBadge");
    QVERIFY(badge && !badge->isVisible());

    // Both values change in one update, so once the badge is visible the grid is expected to be
    // redrawn as well.
    f.store.update([](AppState &s) {
        s.streak.current = 4;
        s.progress.completed["A"] = 40;
    });
    QTRY_VERIFY(badge->isVisible());
    QCOMPARE(badge->toolTip(), QStringLiteral("Current streak: 4 day(s) with all goals met"));
    QVERIFY(find<QLabel>(view, "4"));
    // A reached goal shows the ring alone.
    QVERIFY(!find<QLabel>(view, "40/40"));
    // The old label may be gone or merely hidden; either way the user no longer sees it.
    QVERIFY(!find<QLabel>(view, "3/40") || !find<QLabel>(view, "3/40")->isVisible());

    // No enabled activity: no grid (its counters are gone with it).
    f.store.update([](AppState &s) {
        // Disables every activity, which is why the next update has to enable one again before the
        // engine has anything to propose.
        for (Exercise &exercise : s.exercises) {
            exercise.enabled = false;
        }
    });
    QTRY_VERIFY(!find<QLabel>(view, "0/20"));

    // The cooldown minutes follow the engine's tick.
    f.store.update([](AppState &s) {
        s.exercises[0].enabled = true;
        // Back below its goal, so the activity is due again and the engine can pick it.
        s.progress.completed["A"] = 0;
        s.settings.cooldownMinutes = 10;
    });
    f.engine->handleAgentStart();
    f.engine->validate();
    // Validating starts the 10 minute cooldown: 600 s left give 10 + 1 = 11.
    QTRY_VERIFY(find<QLabel>(view, "Cooldown \u2014 next alert in ~11 min"));
    f.clock.advance(5 * 60);
    // 300 s are left by now, so the tick has to bring the text down to 5 + 1 = 6.
    f.engine->tick();
    QTRY_VERIFY(find<QLabel>(view, "Cooldown \u2014 next alert in ~6 min"));
}

void MenuContentTest::everyControlHasAName()
{
    TrayFixture f;
    MenuContentView view(f.store, *f.engine, *f.feedback, f.reducedMotion, {}, {});
    view.show();
    // Brings up the card, so that its buttons are among those checked; the wait below makes sure
    // they have been built.
    f.engine->handleAgentStart();
    QTRY_VERIFY(find<QPushButton>(view, "done  +10"));
    // Hidden buttons are included, so a control that shows only in another state needs a name as
    // well.
    for (QAbstractButton *button : view.findChildren<QAbstractButton *>()) {
        const QString name =
            button->accessibleName().isEmpty() ? button->text() : button->accessibleName();
        // A button without a name cannot be reported by name, so the failure prints its class.
        QVERIFY2(!name.trimmed().isEmpty(), button->metaObject()->className());
    }
}

void MenuContentTest::pendingCardShowsUserTextsAsWrittenAndFit_data()
{
    // The shared helper has to supply the columns name, unit and elided, which the test fetches
    // below.
    addUserTextRows();
}

void MenuContentTest::pendingCardShowsUserTextsAsWrittenAndFit()
{
    QFETCH(QString, name);
    QFETCH(QString, unit);
    QFETCH(bool, elided);
    TrayFixture f;
    // The first activity is the one the engine proposes on this fixture, so its texts are the ones
    // that reach the card.
    f.store.update([&](AppState &s) {
        s.exercises.first().name = name;
        s.exercises.first().unit = unit;
    });
    // Read back after the update, so that amountText() below already contains the new unit.
    const Exercise exercise = f.store.state().exercises.first();
    MenuContentView view(f.store, *f.engine, *f.feedback, f.reducedMotion, {}, {});
    view.show();
    f.engine->handleAgentStart();
    // Widths are settled only once the window is on screen and pending layout events have run;
    // measuring earlier could give stale sizes.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCoreApplication::processEvents();
    // The popover keeps its width; the card's texts give way.
    QCOMPARE(view.width(), 320);

    const QList<std::pair<const char *, QString>> texts{{"pendingName", name},
                                                        {"pendingAmount", exercise.amountText()}};
    for (const auto &[objectName, whole] : texts) {
        auto *label = view.findChild<ElidedLabel *>(objectName);
        QVERIFY2(label, objectName);
        checkUserText(label, whole, elided);
        // A failed check inside checkUserText only leaves that helper, so the test has to ask for
        // the failure itself in order to stop here.
        if (QTest::currentTestFailed()) {
            return;
        }
        // Inside the card's padding.
        QVERIFY(label->mapTo(&view, label->rect().topRight()).x() < view.width() - 14);
    }
}

QTEST_MAIN(MenuContentTest)
#include "tst_ui_menucontent.moc"
