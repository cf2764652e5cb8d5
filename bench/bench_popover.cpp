// What the tray's popover and pulse cost, on a private X display with a system tray (trayer,
// when installed, so that icon frames really travel to a tray over XEmbed):
//  - popover open to first paint: from showPopover() to the popover's first paint event, in
//    this process; the first opening (which builds the popover) apart from the later ones;
//    goal: within one 60 Hz frame (16.7 ms) once created;
//  - CPU while pulsing: the real application with a nudge pending (raised by an agent start
//    event), user + system time over the window; goal: at most 2 % of one core;
//  - idle wakeups before the popover was built and after it was opened once and closed again:
//    voluntary context switches of all threads per second; goal: unchanged, at most 0.1/s (the
//    engine's 15-second tick is 0.067/s);
//  - resident memory with the popover created: RSS against the bare Qt tray program of
//    bench_idle; goal: at most 1.3x; and once the popover, the settings and the statistics
//    were opened and closed again (and the onboarding, which opens at launch): at most 1.35x;
//    the idle wakeups after all of them are measured against those before any.
//
// Usage: bench_popover [window-seconds]   (30 by default)

#include "BenchProcess.h"
#include "FakeClock.h"
#include "PrivateDisplay.h"
#include "app/MenuPopover.h"
#include "app/StatusItemController.h"
#include "engine/FeedbackCenter.h"
#include "engine/SoundOutput.h"
#include "engine/SoundPlayer.h"
#include "engine/TriggerEngine.h"
#include "model/DayFormatter.h"
#include "model/Store.h"
#include "model/SystemClock.h"
#include "views/components/ReducedMotion.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <optional>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

namespace {

using bench::freePort;
using bench::median;
using bench::procField;
using bench::Program;
using bench::readProc;
using bench::verdict;

class SilentOutput : public SoundOutput
{
public:
    std::unique_ptr<SoundCue> createCue(const QString &) override { return nullptr; }
};

/// Watches for the popover's paint.
class PaintWatch : public QObject
{
public:
    bool painted = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            qobject_cast<MenuPopover *>(static_cast<QWidget *>(watched)->window())) {
            painted = true;
        }
        return false;
    }
};

/// In this process, on the display in DISPLAY: open to first paint.
int measurePaint(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QTemporaryDir folder;
    FakeClock clock;
    DayFormatter formatter(QTimeZone::utc());
    Store store(folder.path(), clock, formatter);
    TriggerEngine engine(store);
    SilentOutput output;
    SoundPlayer player(output);
    FeedbackCenter feedback(store, engine, player);
    ReducedMotion reducedMotion{ReducedMotion::Readers{}};
    StatusItemController item(store, engine, feedback, reducedMotion, {}, {});
    PaintWatch watch;
    app.installEventFilter(&watch);

    const auto openOnce = [&] {
        watch.painted = false;
        QElapsedTimer timer;
        timer.start();
        item.showPopover();
        while (!watch.painted && timer.elapsed() < 2000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        const double ms = timer.nsecsElapsed() / 1e6;
        item.closePopover();
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 400) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return ms;
    };
    const double first = openOnce();
    std::vector<double> later;
    for (int run = 0; run < 25; ++run) {
        later.push_back(openOnce());
    }
    // And while a nudge is out (the card, the bigger layout).
    engine.handleAgentStart();
    std::vector<double> pending;
    for (int run = 0; run < 10; ++run) {
        pending.push_back(openOnce());
    }
    const double worst = *std::max_element(later.begin(), later.end());
    std::printf("popover open to first paint: first %.1f ms (builds it); then median %.1f ms, "
                "worst %.1f ms; with the card median %.1f ms (goal <= 16.7: %s)\n",
                first, median(later), worst, median(pending), verdict(median(later) <= 16.7));
    std::fflush(stdout);
    return 0;
}

double rssMiB(qint64 pid)
{
    return procField(readProc(QStringLiteral("/proc/%1/smaps_rollup").arg(pid)), "Rss") / 1024.0;
}

/// Voluntary context switches per thread id.
QMap<QString, qint64> wakeups(qint64 pid)
{
    QMap<QString, qint64> counts;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString &tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        counts.insert(tid, procField(readProc(tasks + QLatin1Char('/') + tid + "/status"),
                                     "voluntary_ctxt_switches"));
    }
    return counts;
}

/// The switches since `before` of the threads alive now (one that ended took its count along).
qint64 wakeupsSince(const QMap<QString, qint64> &before, const QMap<QString, qint64> &after)
{
    qint64 sum = 0;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        sum += it.value() - before.value(it.key(), 0);
    }
    return sum;
}

/// User + system seconds of a process.
double cpuSeconds(qint64 pid)
{
    const QByteArray stat = readProc(QStringLiteral("/proc/%1/stat").arg(pid));
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    // utime and stime are the 14th and 15th fields, the 12th and 13th after the name.
    return (fields.value(11).toLongLong() + fields.value(12).toLongLong()) /
           double(sysconf(_SC_CLK_TCK));
}

/// Runs xdotool on the display; its standard output.
QByteArray xdotool(const QString &display, const QStringList &arguments)
{
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral("xdotool"), arguments);
    tool.waitForFinished(5000);
    return tool.readAllStandardOutput();
}

/// Asks every visible window titled `title` to close, as a window manager's close button does
/// (WM_DELETE_WINDOW): no window manager runs on the private display. Returns how many it asked.
int closeWindows(const QString &display, const QString &title)
{
    const QList<QByteArray> ids =
        xdotool(display, {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                          QStringLiteral("--name"), QLatin1Char('^') + title + QLatin1Char('$')})
            .split('\n');
    xcb_connection_t *connection = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return 0;
    }
    const auto atom = [connection](const char *name) {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, quint16(qstrlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return value;
    };
    const xcb_atom_t protocols = atom("WM_PROTOCOLS");
    const xcb_atom_t deleteWindow = atom("WM_DELETE_WINDOW");
    int asked = 0;
    for (const QByteArray &id : ids) {
        bool ok = false;
        const xcb_window_t window = id.trimmed().toUInt(&ok);
        if (!ok) {
            continue;
        }
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = protocols;
        event.data.data32[0] = deleteWindow;
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char *>(&event));
        ++asked;
    }
    xcb_flush(connection);
    xcb_disconnect(connection);
    return asked;
}

QProcessEnvironment environmentIn(const QTemporaryDir &home, const QString &display)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("XDG_SESSION_TYPE"));
    // No session bus: the XEmbed tray, as on a desktop without a StatusNotifier host.
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
    QDir().mkpath(home.filePath(QStringLiteral("runtime")));
    QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return env;
}

void measureApplication(const QString &display, double windowSeconds)
{
    QTemporaryDir home;
    const quint16 port = freePort();
    const QString folder = home.filePath(QStringLiteral("data/Brisklet"));
    QDir().mkpath(folder);
    const SystemClock clock;
    AppState state = Store::defaultState(clock, DayFormatter(QTimeZone::utc()));
    state.settings.serverPort = port;
    state.settings.cooldownMinutes = 0;
    // Silence: no sound device is there to wake anything.
    state.settings.soundEnabled = false;
    QFile file(folder + QStringLiteral("/state.json"));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(state.encode());
        file.close();
    }
    // No onboarding marker: the onboarding window opens at launch, and is closed before anything
    // is measured.
    const QProcessEnvironment env = environmentIn(home, display);
    Program app(QStringLiteral(BRISKLET_EXECUTABLE), {}, env);
    QTemporaryDir floorHome;
    const quint16 floorPort = freePort();
    Program floor(QStringLiteral(BRISKLET_FLOOR_EXECUTABLE), {QString::number(floorPort)},
                  environmentIn(floorHome, display));
    if (!app.startAndWaitListening(port) || !floor.startAndWaitListening(floorPort)) {
        std::printf("a program did not start listening; skipped\n");
        return;
    }
    QThread::msleep(2000);
    closeWindows(display, QStringLiteral("Welcome to Brisklet"));
    QThread::msleep(2000);
    const bool onboardingClosed =
        xdotool(display, {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                          QStringLiteral("--name"), QStringLiteral("^Welcome to Brisklet$")})
            .trimmed()
            .isEmpty();
    const double rssTrayOnly = rssMiB(app.pid());
    const auto wakeupsPerSecond = [&](Program &program, const std::function<void()> &during) {
        const QMap<QString, qint64> start = wakeups(program.pid());
        QElapsedTimer window;
        window.start();
        during();
        return wakeupsSince(start, wakeups(program.pid())) / (window.nsecsElapsed() / 1e9);
    };
    double floorBefore = 0;
    const double before = wakeupsPerSecond(app, [&] {
        floorBefore =
            wakeupsPerSecond(floor, [&] { QThread::msleep(qint64(windowSeconds * 1000)); });
    });

    // A second start asks the running copy to show itself: the popover opens (and is built).
    const auto secondStart = [&](const QStringList &arguments) {
        QProcess second;
        second.setProcessEnvironment(env);
        second.start(QStringLiteral(BRISKLET_EXECUTABLE), arguments);
        second.waitForFinished(10000);
        QThread::msleep(1500);
    };
    secondStart({});
    const double rssWithPopover = rssMiB(app.pid());
    // Closed again with Esc (the popup has the keyboard).
    xdotool(display, {QStringLiteral("key"), QStringLiteral("Escape")});
    QThread::msleep(1000);
    // The settings (titled after their tab) and the statistics, each opened and closed.
    secondStart({QStringLiteral("--settings")});
    const int settingsClosed = closeWindows(display, QStringLiteral("General"));
    QThread::msleep(1000);
    secondStart({QStringLiteral("--statistics")});
    const int statisticsClosed = closeWindows(display, QStringLiteral("Brisklet Statistics"));
    QThread::msleep(3000);
    const double rssAfterWindows = rssMiB(app.pid());

    double theirs = 0;
    const double ours = wakeupsPerSecond(app, [&] {
        theirs = wakeupsPerSecond(floor, [&] { QThread::msleep(qint64(windowSeconds * 1000)); });
    });
    const double floorRss = rssMiB(floor.pid());

    // A nudge: the icon pulses until it is answered.
    loopback::exchange(port, loopback::eventRequest("start", state.settings.serverToken.toUtf8()),
                       std::chrono::seconds(5));
    QThread::msleep(1000);
    const double cpuStart = cpuSeconds(app.pid());
    QElapsedTimer pulse;
    pulse.start();
    QThread::msleep(qint64(windowSeconds * 1000 / 2));
    const double cpuShare = (cpuSeconds(app.pid()) - cpuStart) / (pulse.nsecsElapsed() / 1e9);

    if (!onboardingClosed || settingsClosed != 1 || statisticsClosed != 1) {
        std::printf("(a window did not close: onboarding %s, settings %d, statistics %d)\n",
                    onboardingClosed ? "closed" : "still open", settingsClosed, statisticsClosed);
    }
    std::printf("idle wakeups over %.0f s: before any window but the onboarding was built "
                "%.3f/s; after the popover, the settings and the statistics were opened and "
                "closed %.3f/s (goal: unchanged and <= 0.1: %s); floor %.3f/s and %.3f/s\n",
                windowSeconds, before, ours,
                verdict(ours <= 0.1 && ours <= before + 1 / windowSeconds), floorBefore, theirs);
    std::printf("RSS: tray only %.1f MiB, popover created %.1f MiB, floor %.1f MiB; ratio %.2f "
                "(goal <= 1.3: %s)\n",
                rssTrayOnly, rssWithPopover, floorRss, rssWithPopover / floorRss,
                verdict(rssWithPopover / floorRss <= 1.3));
    std::printf("RSS after the onboarding, the popover, the settings and the statistics were "
                "opened and closed: %.1f MiB; ratio %.2f (goal <= 1.35: %s)\n",
                rssAfterWindows, rssAfterWindows / floorRss,
                verdict(rssAfterWindows / floorRss <= 1.35));
    std::printf("CPU while pulsing: %.2f %% of one core (goal <= 2: %s)\n", cpuShare * 100,
                verdict(cpuShare * 100 <= 2));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 1 && QByteArray(argv[1]) == "--paint") {
        return measurePaint(argc, argv);
    }
    QCoreApplication app(argc, argv);
    const double windowSeconds =
        argc > 1 ? std::max(2.0, QString::fromLocal8Bit(argv[1]).toDouble()) : 30.0;

    QProcess xvfb;
    const QString display = privatedisplay::start(xvfb, QStringLiteral("1920x1080x24"));
    if (display.isEmpty()) {
        std::printf("Xvfb is not available; skipped\n");
        return 0;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    QProcess tray;
    if (!bench::startTray(tray, display)) {
        std::printf("(trayer is not installed: no tray shows the icon)\n");
    }

    QProcess paint;
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    paint.setProcessEnvironment(env);
    paint.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    paint.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--paint")});
    paint.waitForFinished(60000);

    measureApplication(display, windowSeconds);

    tray.terminate();
    tray.waitForFinished(5000);
    xvfb.terminate();
    xvfb.waitForFinished(5000);
    return 0;
}
