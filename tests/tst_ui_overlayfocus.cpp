#include "OverlayCore.h"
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
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <memory>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#endif

// The card on a real X server with a real window manager (Xvfb and openbox, started here), while
// the window of another program holds the keyboard: clicking "done" with the pointer must leave
// that window active and still receiving what the user types.

namespace {

/// Ends a helper program with the test, even when the test is killed at its time limit.
void endsWithTheTest(QProcess &process)
{
#ifdef Q_OS_LINUX
    process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
#else
    Q_UNUSED(process);
#endif
}

/// The X server and window manager of this test run; what is missing, when one is missing.
struct Desktop
{
    QProcess xvfb;
    QProcess windowManager;
    QTemporaryDir windowManagerHome;
    QString display;
    QString missing;
    QString failure;

    bool start()
    {
        for (const char *tool : {"Xvfb", "openbox", "xdotool", "xprop"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
                missing = QString::fromLatin1(tool);
                return false;
            }
        }
        // -displayfd: the server picks a free display and writes its number once it accepts
        // clients, so parallel tests never collide.
        endsWithTheTest(xvfb);
        endsWithTheTest(windowManager);
        // A display that the server announced but that then turns clients away (seen on a busy
        // machine running many servers at once) is given up for a new server.
        for (int attempt = 0; attempt < 3 && display.isEmpty(); ++attempt) {
            if (xvfb.state() != QProcess::NotRunning) {
                xvfb.kill();
                xvfb.waitForFinished(5000);
            }
            xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                                QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                                                QStringLiteral("-screen"), QStringLiteral("0"),
                                                QStringLiteral("1280x800x24")});
            QByteArray number;
            while (!number.contains('\n') && xvfb.waitForReadyRead(10000)) {
                number += xvfb.readAllStandardOutput();
            }
            number = number.trimmed();
            if (number.isEmpty()) {
                missing = QStringLiteral("a running Xvfb");
                return false;
            }
            qputenv("DISPLAY", ":" + number);
            if (run("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).contains("_NET")) {
                display = QStringLiteral(":") + QString::fromLatin1(number);
            }
        }
        if (display.isEmpty()) {
            failure = QStringLiteral("no Xvfb display took clients");
            return false;
        }
        qputenv("QT_QPA_PLATFORM", "xcb");
        qunsetenv("WAYLAND_DISPLAY");
        windowManager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // A home of its own: copies of openbox in parallel tests do not share caches and logs.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), windowManagerHome.path());
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), windowManagerHome.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), windowManagerHome.path());
        windowManager.setProcessEnvironment(environment);
        // openbox names its check window as soon as it owns the screen, but manages (and
        // focuses) new windows only after loading its theme and taking over the windows already
        // there, which on a busy machine takes seconds more: a window shown in between is never
        // made active. The work area and client list are published last. A copy that has not
        // even begun after a while (seen on a starved machine) is replaced.
        const auto published = [] {
            const QString root = run("xprop", {"-root", "_NET_CLIENT_LIST", "_NET_WORKAREA"});
            return root.contains("_NET_CLIENT_LIST(") && root.contains("_NET_WORKAREA(");
        };
        QElapsedTimer waited;
        waited.start();
        for (int attempt = 0; attempt < 3 && !published(); ++attempt) {
            if (windowManager.state() != QProcess::NotRunning) {
                windowManager.kill();
                windowManager.waitForFinished(5000);
            }
            windowManager.start(QStringLiteral("openbox"), {});
            if (!windowManager.waitForStarted(10000)) {
                missing = QStringLiteral("a running openbox");
                return false;
            }
            QElapsedTimer thisCopy;
            thisCopy.start();
            while (windowManager.state() == QProcess::Running && thisCopy.elapsed() < 20000 &&
                   !published()) {
                QThread::msleep(50);
            }
        }
        if (!published()) {
            failure =
                QStringLiteral("openbox did not take over the screen (%1 after %2 ms): %3")
                    .arg(windowManager.state() == QProcess::Running ? QStringLiteral("running")
                                                                    : QStringLiteral("ended"))
                    .arg(waited.elapsed())
                    .arg(run("xprop", {"-root"}).left(600));
            return false;
        }
        return true;
    }

    void stop()
    {
        for (QProcess *process : {&windowManager, &xvfb}) {
            if (process->state() != QProcess::NotRunning) {
                process->terminate();
                process->waitForFinished(5000);
            }
        }
    }

    static QString run(const char *program, const QStringList &arguments)
    {
        QProcess process;
        process.start(QString::fromLatin1(program), arguments);
        process.waitForFinished(10000);
        return QString::fromLocal8Bit(process.readAllStandardOutput());
    }
};

Desktop *desktop = nullptr;

/// The active window according to the window manager (_NET_ACTIVE_WINDOW), 0 when none.
quint64 activeWindow()
{
    const QString line = Desktop::run("xprop", {"-root", "_NET_ACTIVE_WINDOW"});
    const qsizetype hash = line.indexOf(QLatin1Char('#'));
    return hash < 0 ? 0 : line.mid(hash + 1).trimmed().toULongLong(nullptr, 16);
}

/// Where the X server has a window's top-left corner on the screen; a null point when unknown.
QPoint serverPosition(const QWidget *window)
{
    const QString shell =
        Desktop::run("xdotool", {"getwindowgeometry", "--shell", QString::number(window->winId())});
    QPoint at;
    for (const QString &line : shell.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("X="))) {
            at.setX(line.mid(2).toInt());
        } else if (line.startsWith(QLatin1String("Y="))) {
            at.setY(line.mid(2).toInt());
        }
    }
    return at;
}

/// Waits until a click at the centre of `button` reaches it: the shape the card is cut to, which
/// grows with its entrance, covers that point (a click beside it goes to the window below), and
/// the window manager has left the card where Qt believes it is. Neither takes a fixed time on a
/// busy machine.
bool waitUntilClickable(const QWidget *button)
{
    const QWidget *card = button->window();
    return QTest::qWaitFor(
        [&] {
            const QPoint centre = button->mapTo(card, button->rect().center());
            return button->isVisible() &&
                   (card->mask().isEmpty() || card->mask().contains(centre)) &&
                   serverPosition(card) == card->geometry().topLeft();
        },
        10000);
}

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
    QVERIFY2(desktop->failure.isEmpty(), qPrintable(desktop->failure));
    if (!desktop->missing.isEmpty()) {
        QSKIP(qPrintable(desktop->missing + QStringLiteral(" is not available")));
    }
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

    // On every desktop, as far as the window manager is concerned: openbox has no sticky state
    // and says so through the desktop number alone.
    const QString panelId = QString::number(controller.panel()->winId());
    QTRY_VERIFY(Desktop::run("xprop", {"-id", panelId, "_NET_WM_DESKTOP"})
                    .contains(QLatin1String("= 4294967295")));
    if (Desktop::run("xprop", {"-root", "_NET_SUPPORTED"})
            .contains(QLatin1String("_NET_WM_STATE_STICKY"))) {
        QVERIFY(Desktop::run("xprop", {"-id", panelId, "_NET_WM_STATE"})
                    .contains(QLatin1String("_NET_WM_STATE_STICKY")));
    }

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
    QVERIFY2(desktop->failure.isEmpty(), qPrintable(desktop->failure));
    if (!desktop->missing.isEmpty()) {
        QSKIP(qPrintable(desktop->missing + QStringLiteral(" is not available")));
    }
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
    Desktop theDesktop;
    desktop = &theDesktop;
    theDesktop.start();
    int status = 0;
    {
        // Without a display the test skips with the reason; the application needs one to exist.
        if (!theDesktop.missing.isEmpty() || !theDesktop.failure.isEmpty()) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        QApplication app(argc, argv);
        OverlayFocusTest test;
        status = QTest::qExec(&test, argc, argv);
    }
    theDesktop.stop();
    return status;
}

#include "tst_ui_overlayfocus.moc"
