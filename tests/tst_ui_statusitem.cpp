#include "FullDisk.h"
#include "TrayFixture.h"
#include "app/MenuPopover.h"
#include "app/PopoverPlacement.h"
#include "app/StatusItemController.h"
#include "views/MenuContentView.h"
#include "views/MessageRowsSource.h"
#include "views/components/GradientButtonStyle.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

// The controller on the offscreen platform: the icon and the pulse follow the engine and the
// store, identical frames are not handed to the tray again, the menu holds the popover's ways
// in, and the popover opens, closes and hands over to the callbacks.

using Phase = TriggerEngine::Phase;

namespace {

struct Controller
{
    explicit Controller(TrayFixture &f)
        : controller(
              f.store, *f.engine, *f.feedback, f.reducedMotion, [this] { calls << "settings"; },
              [this] { calls << "stats"; }, nullptr, [this] { return now; })
    {}

    QAction *action(const QString &text)
    {
        for (QAction *action : controller.menu().actions()) {
            if (action->text() == text) {
                return action;
            }
        }
        return nullptr;
    }
    QStringList visibleTexts()
    {
        QStringList texts;
        for (QAction *action : controller.menu().actions()) {
            if (action->isVisible()) {
                texts << (action->isSeparator() ? QStringLiteral("--") : action->text());
            }
        }
        return texts;
    }

    qint64 now = 0;
    QStringList calls;
    StatusItemController controller;
};

} // namespace

class StatusItemTest : public QObject
{
    Q_OBJECT

private slots:
    void iconFollowsTheEngineAndTheStore();
    void pulseRunsOnlyWhilePendingAndIsNotRestarted();
    void identicalFramesAreNotSentAgain();
    void menuFollowsThePhase();
    void menuActionsReachTheEngineAndTheStore();
    void menuTestAlertSaysWhyNothingCame_data();
    void menuTestAlertSaysWhyNothingCame();
    void pendingLineShowsTheNameAsWritten();
    void addedActionsGoAboveQuit();
    void menuTellsWhatWentWrongWhileItLasts();
    void menuTellsOfTheKeptFileUntilDismissed();
    void popoverTogglesAndIgnoresTheClickThatClosedIt();
    void doneButtonShowsItsFocusRingAsThePopoverOpens();
    void settingsClosesThePopoverFirst();
    void popoverIsPlacedAgainWhenItsSizeChanges_data();
    void popoverIsPlacedAgainWhenItsSizeChanges();
};

void StatusItemTest::iconFollowsTheEngineAndTheStore()
{
    TrayFixture f;
    f.setCompleted("A", 3);
    Controller c(f);
    StatusItemController &item = c.controller;
    QCOMPARE(item.icon().kind, StatusIcon::Kind::idle);
    QVERIFY(!item.trayIcon().icon().isNull());
    QCOMPARE(item.trayIcon().toolTip(), QStringLiteral("Brisklet"));

    // The switch turned off while idle: the pause icon at once, though the phase stays idle.
    f.store.update([](AppState &s) { s.settings.globalEnabled = false; });
    QTRY_COMPARE(item.icon().kind, StatusIcon::Kind::disabled);
    QCOMPARE(f.engine->phase(), Phase::idle);
    f.store.update([](AppState &s) { s.settings.globalEnabled = true; });

    f.engine->handleAgentStart();
    QTRY_COMPARE(item.icon().kind, StatusIcon::Kind::pending);
    QCOMPARE(item.icon().title(), QStringLiteral(" 3/40"));
    QCOMPARE(item.trayIcon().toolTip(), QStringLiteral("Push-ups 3/40"));

    f.engine->validate();
    QTRY_COMPARE(item.icon().kind, StatusIcon::Kind::idle);
    QCOMPARE(item.icon().title(), QString());
    QCOMPARE(item.pulse().opacity(), 1.0);
}

void StatusItemTest::pulseRunsOnlyWhilePendingAndIsNotRestarted()
{
    TrayFixture f;
    Controller c(f);
    StatusItemController &item = c.controller;
    QVERIFY(!item.pulse().isTimerActive());

    f.engine->handleAgentStart();
    QTRY_VERIFY(item.pulse().isRunning());
    QVERIFY(item.pulse().isTimerActive());
    c.now = 700;
    const_cast<TrayPulse &>(item.pulse()).advance();
    QCOMPARE(item.pulse().opacity(), 0.35);
    // Redraws while pending (the store changes, a tick) keep the cycle where it is.
    f.setCompleted("B", 5);
    QCoreApplication::processEvents();
    item.updateIcon();
    QCOMPARE(item.pulse().opacity(), 0.35);

    f.engine->snooze(SnoozeOption::thirtyMinutes);
    QTRY_COMPARE(item.icon().kind, StatusIcon::Kind::snoozed);
    // Until when, on the store's clock (12:00 UTC) and in its zone.
    QCOMPARE(item.trayIcon().toolTip(), QStringLiteral("Brisklet \u2014 Snoozed until 12:30"));
    QVERIFY(!item.pulse().isRunning() && !item.pulse().isTimerActive());
    QCOMPARE(item.pulse().opacity(), 1.0);
}

void StatusItemTest::identicalFramesAreNotSentAgain()
{
    TrayFixture f;
    Controller c(f);
    StatusItemController &item = c.controller;
    const int initial = item.iconUpdateCount();
    QCOMPARE(initial, 1);
    // A change that leaves the icon as it is (another activity's progress while idle).
    f.setCompleted("B", 5);
    QCoreApplication::processEvents();
    item.updateIcon();
    QCOMPARE(item.iconUpdateCount(), initial);

    f.engine->handleAgentStart();
    QTRY_COMPARE(item.icon().kind, StatusIcon::Kind::pending);
    const int pending = item.iconUpdateCount();
    QCOMPARE(pending, initial + 1);
    // Pulse frames: one image per changed opacity, none for a tick that lands on the same one.
    auto &pulse = const_cast<TrayPulse &>(item.pulse());
    c.now = 350;
    pulse.advance();
    QCOMPARE(item.iconUpdateCount(), pending + 1);
    pulse.advance();
    QCOMPARE(item.iconUpdateCount(), pending + 1);
    // The count is in the image: a different count is a different frame.
    const QImage before = item.iconImage();
    f.setCompleted("A", 7);
    QTRY_COMPARE(item.iconUpdateCount(), pending + 2);
    QVERIFY(item.iconImage() != before);

    // A new palette (the desktop went dark) is a new frame: the pause and the moon follow it.
    f.engine->snooze(SnoozeOption::oneHour);
    QTRY_COMPARE(item.icon().kind, StatusIcon::Kind::snoozed);
    const int snoozed = item.iconUpdateCount();
    QPalette dark = QGuiApplication::palette();
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Window, Qt::black);
    const QPalette original = QGuiApplication::palette();
    QApplication::setPalette(dark);
    QTRY_COMPARE(item.iconUpdateCount(), snoozed + 1);
    QApplication::setPalette(original);
}

void StatusItemTest::menuFollowsThePhase()
{
    TrayFixture f;
    f.setCompleted("A", 3);
    Controller c(f);
    const QStringList common{"Settings", "Statistics", "Test alert", "--", "Quit Brisklet"};
    QCOMPARE(c.visibleTexts(),
             QStringList({"Open Brisklet", "--", "Brisklet enabled", "--"}) + common);

    f.engine->handleAgentStart();
    QTRY_COMPARE(c.visibleTexts(), QStringList({"Open Brisklet", "--", "Push-ups 3/40", "done  +10",
                                                "Snooze", "Brisklet enabled", "--"}) +
                                       common);
    QMenu *snooze = c.action("Snooze")->menu();
    QCOMPARE(snooze->actions().size(), 3);
    QCOMPARE(snooze->actions()[0]->text(), QStringLiteral("30 minutes"));
    QCOMPARE(snooze->actions()[1]->text(), QStringLiteral("1 hour"));
    QCOMPARE(snooze->actions()[2]->text(), QStringLiteral("Until tomorrow"));

    f.engine->snooze(SnoozeOption::oneHour);
    QTRY_COMPARE(c.visibleTexts(), QStringList({"Open Brisklet", "--", "Snoozed until 13:00",
                                                "Wake up", "Brisklet enabled", "--"}) +
                                       common);
}

void StatusItemTest::menuActionsReachTheEngineAndTheStore()
{
    TrayFixture f;
    Controller c(f);
    // The menu's actions stay the same objects through every change (the host keeps their ids).
    const QList<QAction *> actions = c.controller.menu().actions();

    c.action("Test alert")->trigger();
    QCOMPARE(f.engine->phase(), Phase::pending);
    QTRY_VERIFY(c.action("done  +10"));
    c.action("done  +10")->trigger();
    QCOMPARE(f.store.state().progress.amountFor("A"), 10);

    f.engine->handleAgentStart();
    QTRY_VERIFY(c.action("Snooze")->isVisible());
    c.action("Snooze")->menu()->actions()[2]->trigger();
    QCOMPARE(f.engine->phase(), Phase::snoozed);
    QTRY_VERIFY(c.action("Wake up")->isVisible());
    QCOMPARE(c.visibleTexts().mid(2, 2), (QStringList{"Snoozed until tomorrow", "Wake up"}));
    QCOMPARE(c.controller.trayIcon().toolTip(),
             QStringLiteral("Brisklet \u2014 Snoozed until tomorrow"));
    c.action("Wake up")->trigger();
    QCOMPARE(f.engine->phase(), Phase::idle);

    QAction *enabled = c.action("Brisklet enabled");
    QVERIFY(enabled->isChecked());
    enabled->trigger();
    QCOMPARE(f.store.state().settings.globalEnabled, false);
    QTRY_COMPARE(c.controller.icon().kind, StatusIcon::Kind::disabled);
    f.store.update([](AppState &s) { s.settings.globalEnabled = true; });
    QTRY_VERIFY(enabled->isChecked());

    c.action("Statistics")->trigger();
    c.action("Settings")->trigger();
    QCOMPARE(c.calls, (QStringList{"stats", "settings"}));
    QCOMPARE(c.controller.menu().actions(), actions);
}

void StatusItemTest::menuTestAlertSaysWhyNothingCame_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("after");
    QTest::newRow("cooling down") << "cooldown"
                                  << "Cooling down \u2014 next nudge in ~8 min"
                                  << "Brisklet enabled";
    QTest::newRow("snoozed") << "snooze"
                             << "Snoozed until 12:30"
                             << "Snoozed until 12:30";
    QTest::newRow("goals met") << "goals"
                               << "All goals met today"
                               << "Brisklet enabled";
}

void StatusItemTest::menuTestAlertSaysWhyNothingCame()
{
    QFETCH(QString, before);
    QFETCH(QString, reason);
    QFETCH(QString, after);
    TrayFixture f;
    f.holdNudgesBack(before);
    Controller c(f);
    // A panel that only opens the menu: the line under the separator says why, the next time
    // the menu opens, for as long as the popover's row would.
    c.action("Test alert")->trigger();
    QVERIFY(f.engine->phase() != Phase::pending);
    QTRY_COMPARE(c.visibleTexts().value(2), reason);
    QVERIFY(c.action(reason)->isVisible() && !c.action(reason)->isEnabled());

    f.clock.advance(MenuContentView::reasonDuration.count() - 1);
    c.controller.updateIcon();
    QCOMPARE(c.visibleTexts().value(2), reason);
    f.clock.advance(1);
    c.controller.updateIcon();
    QCOMPARE(c.visibleTexts().value(2), after);

    // A test alert that raises a nudge leaves no reason behind.
    f.store.update([](AppState &s) {
        s.settings.cooldownMinutes = 0;
        s.progress.completed.clear();
    });
    f.engine->wakeUp();
    c.action("Test alert")->trigger();
    QCOMPARE(f.engine->phase(), Phase::pending);
    QTRY_COMPARE(c.visibleTexts().value(2), QStringLiteral("Push-ups 0/40"));
}

void StatusItemTest::pendingLineShowsTheNameAsWritten()
{
    TrayFixture f;
    f.store.update([](AppState &s) { s.exercises.first().name = QStringLiteral("Rolls & neck"); });
    f.setCompleted("A", 3);
    Controller c(f);
    f.engine->handleAgentStart();
    // Doubled, the ampersand is shown as itself and marks no shortcut.
    QTRY_VERIFY(c.action("Rolls && neck 3/40"));
    QVERIFY(QKeySequence::mnemonic(c.action("Rolls && neck 3/40")->text()).isEmpty());
}

void StatusItemTest::addedActionsGoAboveQuit()
{
    TrayFixture f;
    Controller c(f);
    QAction reconnect(QStringLiteral("Reconnect agents"));
    c.controller.addMenuAction(&reconnect);
    const QStringList texts = c.visibleTexts();
    QCOMPARE(texts.mid(texts.size() - 4),
             (QStringList{"Test alert", "Reconnect agents", "--", "Quit Brisklet"}));
}

void StatusItemTest::menuTellsWhatWentWrongWhileItLasts()
{
    TrayFixture f;
    Controller c(f);
    QString failure;
    int hooksOpened = 0;
    MessageRowsSource messages(
        f.store, [&failure] { return failure; }, [&hooksOpened] { ++hooksOpened; });
    c.controller.showMessages(messages);
    const QStringList allWell = c.visibleTexts();
    QCOMPARE(allWell.mid(0, 3), (QStringList{"Open Brisklet", "--", "Brisklet enabled"}));

    // The menu opening is where a host that only shows the menu learns of a new failure.
    failure = QStringLiteral("The bound address & port are in use");
    emit c.controller.menu().aboutToShow();
    QCOMPARE(c.visibleTexts().mid(0, 5),
             (QStringList{"Open Brisklet", "--",
                          "Agents can't reach Brisklet: The bound address && port are in use",
                          "Open Hooks Settings", "--"}));
    QAction *line = c.action("Agents can't reach Brisklet: The bound address && port are in use");
    QVERIFY(!line->isEnabled());
    c.action("Open Hooks Settings")->trigger();
    QCOMPARE(hooksOpened, 1);
    const QList<QAction *> actions = c.controller.menu().actions();

    // A second message, most pressing first as in the popover; a line of its own, no action.
    {
        const FullDisk disk(32);
        QVERIFY(disk.active());
        f.store.recordCompletion(f.store.state().exercises.first());
        QVERIFY(!f.store.lastSaveSucceeded());
    }
    const QString notSaved = QStringLiteral("Can't save progress: ") + f.store.lastSaveError();
    QTRY_COMPARE(c.visibleTexts().mid(0, 6),
                 (QStringList{"Open Brisklet", "--", notSaved,
                              "Agents can't reach Brisklet: The bound address && port are in use",
                              "Open Hooks Settings", "--"}));

    // One of the two ends: its line goes, the other stays as it was.
    f.store.recordCompletion(f.store.state().exercises.first());
    QVERIFY(f.store.lastSaveSucceeded());
    QTRY_COMPARE(c.visibleTexts().mid(0, 6),
                 (QStringList{"Open Brisklet", "--",
                              "Agents can't reach Brisklet: The bound address && port are in use",
                              "Open Hooks Settings", "--", "Brisklet enabled"}));

    // Both end: the lines go, the menu is as before, and no item was made again on the way.
    failure.clear();
    f.store.recordCompletion(f.store.state().exercises.first());
    QVERIFY(f.store.lastSaveSucceeded());
    QTRY_COMPARE(c.visibleTexts(), allWell);
    for (QAction *action : actions) {
        QVERIFY(c.controller.menu().actions().contains(action));
    }
}

void StatusItemTest::menuTellsOfTheKeptFileUntilDismissed()
{
    TrayFixture f;
    QTemporaryDir folder;
    QFile broken(folder.filePath(QStringLiteral("state.json")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("{ not a state");
    broken.close();
    Store launched(folder.path(), f.clock, f.formatter);
    QVERIFY(launched.unreadableFileBackup());

    QStringList opened;
    MessageRowsSource messages(
        launched, [] { return QString(); }, [] {},
        [&opened](const QString &shown) { opened << shown; });
    Controller c(f);
    c.controller.showMessages(messages);
    QCOMPARE(c.visibleTexts().mid(0, 5),
             (QStringList{"Open Brisklet", "--", "Unreadable progress file kept aside",
                          "Show in Folder", "--"}));
    c.action("Show in Folder")->trigger();
    QCOMPARE(opened, QStringList{QDir(folder.path()).absolutePath()});

    // Dismissed in the popover: gone from the menu too.
    messages.dismissKeptFile();
    QCOMPARE(c.visibleTexts().mid(0, 3), (QStringList{"Open Brisklet", "--", "Brisklet enabled"}));
}

void StatusItemTest::doneButtonShowsItsFocusRingAsThePopoverOpens()
{
    TrayFixture f;
    Controller c(f);
    f.engine->handleAgentStart();
    c.controller.showPopover();
    auto *done = qobject_cast<QPushButton *>(c.controller.content()->initialFocusWidget());
    QVERIFY(done);
    // Enter acts on it at once, so the keyboard user must see it.
    QTRY_COMPARE(QApplication::focusWidget(), done);
    QVERIFY(GradientButtonStyle::showsFocusRing(done));
    c.controller.closePopover();
}

void StatusItemTest::popoverTogglesAndIgnoresTheClickThatClosedIt()
{
    TrayFixture f;
    Controller c(f);
    StatusItemController &item = c.controller;
    QVERIFY(!item.popover());

    item.togglePopover();
    QVERIFY(item.isPopoverShown());
    QCOMPARE(item.popover()->windowFlags() & Qt::WindowType_Mask, Qt::Popup);
    QVERIFY(item.popover()->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(item.popover()->width(), MenuContentView::contentWidth + 2);
    QCOMPARE(item.content()->width(), MenuContentView::contentWidth);
    // The switch has the keyboard at once.
    QTRY_COMPARE(QApplication::focusWidget(), item.content()->initialFocusWidget());

    // Clicking the icon again closes it.
    item.togglePopover();
    QVERIFY(!item.isPopoverShown());

    // A press elsewhere closed it (here: Esc); the click on the icon that comes right after is
    // the same gesture and does not open it again, a later one does.
    c.now = 10000;
    item.togglePopover();
    QVERIFY(item.isPopoverShown());
    QTest::keyClick(item.popover(), Qt::Key_Escape);
    QVERIFY(!item.isPopoverShown());
    c.now += 100;
    item.togglePopover();
    QVERIFY(!item.isPopoverShown());
    c.now += StatusItemController::reopenGuardMs;
    item.togglePopover();
    QVERIFY(item.isPopoverShown());

    // "Open Brisklet" (and a second start) opens it, never closes it.
    item.showPopover();
    QVERIFY(item.isPopoverShown());
    item.closePopover();
    c.now += 1000;
    item.showPopover();
    QVERIFY(item.isPopoverShown());
    // No tray geometry and no click: the top-right corner of the screen.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(item.popover()->geometry().right(), area.right() - 6);
    QCOMPARE(item.popover()->geometry().top(), area.top() + 6);
}

void StatusItemTest::settingsClosesThePopoverFirst()
{
    TrayFixture f;
    std::optional<bool> shownWhenCalled;
    std::unique_ptr<StatusItemController> item;
    item = std::make_unique<StatusItemController>(
        f.store, *f.engine, *f.feedback, f.reducedMotion,
        [&] { shownWhenCalled = item->isPopoverShown(); }, [] {});
    item->showPopover();
    QToolButton *settings = nullptr;
    for (QToolButton *button : item->content()->findChildren<QToolButton *>()) {
        if (button->accessibleName() == QStringLiteral("Settings")) {
            settings = button;
        }
    }
    QVERIFY(settings);
    QTest::mouseClick(settings, Qt::LeftButton);
    QCOMPARE(shownWhenCalled, std::optional<bool>(false));
}

void StatusItemTest::popoverIsPlacedAgainWhenItsSizeChanges_data()
{
    QTest::addColumn<bool>("bottomPanel");
    QTest::newRow("panel at the bottom: grows upwards") << true;
    QTest::newRow("panel at the top: grows downwards") << false;
}

void StatusItemTest::popoverIsPlacedAgainWhenItsSizeChanges()
{
    QFETCH(bool, bottomPanel);
    TrayFixture f;
    Controller c(f);
    StatusItemController &item = c.controller;
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The icon clicked in a panel (the tray does not say where the icon is).
    const QPoint click(area.center().x(), bottomPanel ? area.bottom() - 10 : area.top() + 10);
    QCursor::setPos(click);
    QCOMPARE(QCursor::pos(), click);
    item.togglePopover();
    QVERIFY(item.isPopoverShown());
    const QRect before = item.popover()->geometry();
    constexpr int m = PopoverPlacement::margin;
    if (bottomPanel) {
        QCOMPARE(before.bottom(), click.y() - m - 1);
    } else {
        QCOMPARE(before.top(), click.y() + 1 + m);
    }

    // "Test alert" while it is open: the pending card makes it taller.
    f.engine->handleAgentStart();
    QTRY_VERIFY(item.popover()->height() > before.height());
    const QRect after = item.popover()->geometry();
    if (bottomPanel) {
        QCOMPARE(after.bottom(), before.bottom());
    } else {
        QCOMPARE(after.top(), before.top());
    }
    QCOMPARE(after.center().x(), before.center().x());
    QVERIFY2(area.contains(after), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                  .arg(after.x())
                                                  .arg(after.y())
                                                  .arg(after.width())
                                                  .arg(after.height())));

    // And back when the nudge is answered.
    f.engine->validate();
    QTRY_COMPARE(item.popover()->height(), before.height());
    QCOMPARE(item.popover()->geometry(), before);
}

QTEST_MAIN(StatusItemTest)
#include "tst_ui_statusitem.moc"
