#include "OverlayCore.h"
#include "X11Desktop.h"
#include "app/OverlayController.h"
#include "app/OverlayDesktop.h"
#include "app/OverlayPanel.h"
#include "views/OverlayView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <memory>

// The card on a real X server with a real window manager (Xvfb and openbox, started here), while
// the window of another program holds the keyboard: clicking "done" with the pointer must leave
// that window active and still receiving what the user types.

using namespace x11desktop;

namespace {

Desktop *desktop = nullptr;

/// The application's side: the card on a real store and engine, with real timers.
struct Core : OverlayCore
{
    OverlayController controller{store, engine, feedback, reducedMotion, nullptr};
};

} // namespace

class OverlayFocusTest : public QObject
{
    Q_OBJECT

private slots:
    void clickingTheCardLeavesTheOtherWindowActive();
    void aCompositorIsNoticedAtTheNextShow();
};

void OverlayFocusTest::clickingTheCardLeavesTheOtherWindowActive()
{
    X11DESKTOP_REQUIRE(desktop);
    QProcess reader;
    endsWithTheTest(reader);
    reader.start(QStringLiteral(BRISKLET_KEYREADER), {});
    QVERIFY(reader.waitForStarted());
    QString output;
    auto readUntil = [&](const QString &needle) {
        QElapsedTimer timer;
        timer.start();
        // A deadline for a starved machine; a healthy run answers in well under a second.
        while (!output.contains(needle) && timer.elapsed() < 30000) {
            reader.waitForReadyRead(100);
            output += QString::fromLocal8Bit(reader.readAllStandardOutput());
            QCoreApplication::processEvents();
        }
        return output.contains(needle);
    };
    QVERIFY(readUntil(QStringLiteral("shown ")));
    const quint64 readerWindow =
        output.section(QStringLiteral("shown "), 1).section(QLatin1Char('\n'), 0, 0).toULongLong();
    // Its own request to be activated, openbox may refuse: a window that took long to appear
    // after its launch, as on a busy machine, counts as stealing the focus. What a pager asks
    // for (as the user's click would), it grants.
    const auto active = [&] {
        return output.contains(QStringLiteral("ready ")) && activeWindow() == readerWindow;
    };
    QElapsedTimer activating;
    activating.start();
    while (!active() && activating.elapsed() < 30000) {
        Desktop::run("xdotool", {"windowactivate", QString::number(readerWindow)});
        reader.waitForReadyRead(500);
        output += QString::fromLocal8Bit(reader.readAllStandardOutput());
    }
    QVERIFY2(active(),
             qPrintable(output + QStringLiteral("active: ") + QString::number(activeWindow())));
    Desktop::run("xdotool", {"type", "--delay", "20", "ab"});
    QVERIFY2(readUntil(QStringLiteral("text:ab\n")), qPrintable(output));

    Core core;
    TriggerEngine &engine = core.engine;
    OverlayController &controller = core.controller;

    engine.handleAgentStart();
    QTRY_VERIFY(controller.panel()->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(controller.panel()));
    // Without a compositor here, the card is cut to its shape instead of showing black around it.
    QCOMPARE(OverlayDesktop::hasCompositor(), false);
    QVERIFY(!controller.panel()->mask().isEmpty());

    QWidget *done = controller.view()->doneButton();
    QVERIFY(waitUntilClickable(done));
    const QPoint target = done->mapToGlobal(done->rect().center());
    Desktop::run("xdotool", {"mousemove", "--sync", QString::number(target.x()),
                             QString::number(target.y()), "click", "1"});
    // The click reached "done".
    QTRY_COMPARE_WITH_TIMEOUT(engine.phase(), TriggerEngine::Phase::idle, 15000);

    QCOMPARE(activeWindow(), readerWindow);
    QVERIFY(!QApplication::activeWindow());
    QVERIFY(!QGuiApplication::focusWindow());
    Desktop::run("xdotool", {"type", "--delay", "20", "cd"});
    QVERIFY2(readUntil(QStringLiteral("text:abcd\n")), qPrintable(output));

    // And the card goes: 0.9 s of confetti, then the fade.
    QTRY_VERIFY_WITH_TIMEOUT(!controller.panel()->isVisible(), 15000);
    QCOMPARE(activeWindow(), readerWindow);

    // The snooze menu: it holds the pointer and keys while it is open, as every menu does, and
    // gives them back to the other window when an item is chosen.
    engine.handleAgentStart();
    QTRY_VERIFY(controller.panel()->isVisible());
    QToolButton *snooze = controller.view()->snoozeButton();
    QVERIFY(waitUntilClickable(snooze));
    QMenu *menu = snooze->menu();
    // The open menu runs an event loop of its own: the item is clicked from inside it.
    QTimer chooser;
    connect(&chooser, &QTimer::timeout, menu, [&] {
        // Shown is not yet on screen: a click before the server maps the menu goes beneath it.
        if (!menu->isVisible() || !menu->windowHandle() || !menu->windowHandle()->isExposed()) {
            return;
        }
        // Not stopped: a menu takes a release only after the pointer has entered and moved on
        // it, which a starved menu may not have seen yet; the next round clicks again.
        const QPoint item = menu->mapToGlobal(menu->actionGeometry(menu->actions().at(0)).center());
        Desktop::run("xdotool", {"mousemove", "--sync", QString::number(item.x()),
                                 QString::number(item.y()), "click", "1"});
    });
    chooser.start(500);
    const QPoint button = snooze->mapToGlobal(snooze->rect().center());
    Desktop::run("xdotool", {"mousemove", "--sync", QString::number(button.x()),
                             QString::number(button.y()), "click", "1"});
    QTRY_COMPARE_WITH_TIMEOUT(engine.phase(), TriggerEngine::Phase::snoozed, 20000);
    chooser.stop();
    QTRY_VERIFY(!controller.panel()->isVisible());
    QCOMPARE(activeWindow(), readerWindow);
    Desktop::run("xdotool", {"type", "--delay", "20", "ef"});
    QVERIFY2(readUntil(QStringLiteral("text:abcdef\n")), qPrintable(output));
    reader.terminate();
    reader.waitForFinished(5000);
}

void OverlayFocusTest::aCompositorIsNoticedAtTheNextShow()
{
    X11DESKTOP_REQUIRE(desktop);
    if (QStandardPaths::findExecutable(QStringLiteral("xcompmgr")).isEmpty()) {
        QSKIP("xcompmgr is not available");
    }
    Core core;
    QVERIFY(!OverlayDesktop::hasCompositor());
    QProcess compositor;
    endsWithTheTest(compositor);
    compositor.start(QStringLiteral("xcompmgr"), {});
    QVERIFY(compositor.waitForStarted());
    QTRY_VERIFY(OverlayDesktop::hasCompositor());

    // Translucent and uncut, with its shadow, fading in through the window's opacity.
    core.engine.handleAgentStart();
    QTRY_VERIFY(core.controller.panel()->isVisible());
    QVERIFY(core.controller.view()->isComposited());
    QVERIFY(core.controller.panel()->mask().isEmpty());
    QTRY_COMPARE(core.controller.panel()->windowOpacity(), 1.0);

    compositor.terminate();
    QVERIFY(compositor.waitForFinished(5000));
    QTRY_VERIFY(!OverlayDesktop::hasCompositor());
    core.engine.snooze(SnoozeOption::thirtyMinutes);
    QTRY_VERIFY(!core.controller.panel()->isVisible());
    core.engine.wakeUp();
    core.engine.handleAgentStart();
    QTRY_VERIFY(core.controller.panel()->isVisible());
    QVERIFY(!core.controller.view()->isComposited());
    QVERIFY(!core.controller.panel()->mask().isEmpty());
}

int main(int argc, char *argv[])
{
    return runOnDesktop<OverlayFocusTest>(argc, argv, desktop);
}

#include "tst_ui_overlayfocus.moc"
