#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QWidget>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#endif

// A real X server with a real window manager (Xvfb and openbox) for the tests of the card's
// window, and what they ask of it through the X tools.

namespace x11desktop {

/// Ends a helper program with the test, even when the test is killed at its time limit.
inline void endsWithTheTest(QProcess &process)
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
    /// The screen Xvfb is started with.
    QString screen = QStringLiteral("1280x800x24");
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
            xvfb.start(QStringLiteral("Xvfb"),
                       {QStringLiteral("-displayfd"), QStringLiteral("1"),
                        QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                        QStringLiteral("-screen"), QStringLiteral("0"), screen});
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

/// The active window according to the window manager (_NET_ACTIVE_WINDOW), 0 when none.
inline quint64 activeWindow()
{
    const QString line = Desktop::run("xprop", {"-root", "_NET_ACTIVE_WINDOW"});
    const qsizetype hash = line.indexOf(QLatin1Char('#'));
    return hash < 0 ? 0 : line.mid(hash + 1).trimmed().toULongLong(nullptr, 16);
}

/// Where the X server has a window's top-left corner on the screen; a null point when unknown.
inline QPoint serverPosition(const QWidget *window)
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
inline bool waitUntilClickable(const QWidget *button)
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

/// Starts the desktop, runs the test object of type `Test` on it and stops the desktop again.
/// `current` points at the desktop while the tests run. Without a desktop the application runs
/// on the offscreen platform (it needs one to exist) and the tests skip with the reason.
template <typename Test>
int runOnDesktop(int argc, char *argv[], Desktop *&current,
                 const QString &screen = QStringLiteral("1280x800x24"))
{
    Desktop desktop;
    desktop.screen = screen;
    current = &desktop;
    desktop.start();
    int status = 0;
    {
        if (!desktop.missing.isEmpty() || !desktop.failure.isEmpty()) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        QApplication app(argc, argv);
        Test test;
        status = QTest::qExec(&test, argc, argv);
    }
    desktop.stop();
    current = nullptr;
    return status;
}

} // namespace x11desktop

/// At the start of a test on the desktop: a desktop that did not start fails the test, a tool
/// that is not installed skips it.
#define X11DESKTOP_REQUIRE(desktop)                                                                \
    do {                                                                                           \
        QVERIFY2((desktop)->failure.isEmpty(), qPrintable((desktop)->failure));                    \
        if (!(desktop)->missing.isEmpty()) {                                                       \
            QSKIP(qPrintable((desktop)->missing + QStringLiteral(" is not available")));           \
        }                                                                                          \
    } while (false)
