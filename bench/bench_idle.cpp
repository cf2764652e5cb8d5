// What Brisklet costs while it waits, which is nearly all day next to an editor, measured on the
// running executable against a floor program (a bare Qt Widgets program with a tray icon and a
// loopback listener, bench/floor):
//  - resident memory after settling: RSS and PSS from /proc/PID/smaps_rollup; goal: RSS at most
//    1.15x the floor and PSS at most 1.3x, under Xvfb with a tray (the figures offscreen are
//    printed for comparison);
//  - wakeups per second over the window: the voluntary context switches of all threads (summed
//    over /proc/PID/task/*/status); goal: at most 0.1/s (the engine's 15-second tick is the only
//    timer). Per-thread counts are printed so that a thread that wakes can be named;
//  - launch to listening: from exec until the health check answers, against the floor's exec
//    until its listener answers; goal: at most 1.25x.
// Both programs run side by side, under Xvfb (when it is installed, with trayer as the tray when
// that is installed) and on the offscreen platform, each in a temporary home of its own. Brisklet
// starts as on every day but the first: its state file there, onboarding finished.
//
// Usage: bench_idle [window-seconds]   (30 by default)

#include "BenchProcess.h"
#include "PrivateDisplay.h"
#include "model/Store.h"
#include "model/SystemClock.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

using bench::freePort;
using bench::median;
using bench::procField;
using bench::Program;
using bench::readProc;
using bench::verdict;

constexpr int launchRuns = 5;
constexpr int settleMs = 5000;

struct Memory
{
    double rssMiB = 0;
    double pssMiB = 0;
};

struct ThreadCounts
{
    // tid → (name, voluntary switches)
    QMap<QString, QPair<QString, qint64>> threads;
};

Memory memoryOf(qint64 pid)
{
    const QByteArray rollup = readProc(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    return {procField(rollup, "Rss") / 1024.0, procField(rollup, "Pss") / 1024.0};
}

ThreadCounts threadsOf(qint64 pid)
{
    ThreadCounts counts;
    const QString taskDir = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString &tid : QDir(taskDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QByteArray status = readProc(taskDir + QLatin1Char('/') + tid + "/status");
        const QString name =
            QString::fromUtf8(readProc(taskDir + QLatin1Char('/') + tid + "/comm")).trimmed();
        counts.threads.insert(tid, {name, procField(status, "voluntary_ctxt_switches")});
    }
    return counts;
}

/// The switches made over the window by the threads alive at its end. A thread that ended
/// meanwhile (an idle pool thread expires after 30 s) would subtract its whole life otherwise.
qint64 wokenSince(const ThreadCounts &before, const ThreadCounts &after)
{
    qint64 sum = 0;
    for (auto it = after.threads.cbegin(); it != after.threads.cend(); ++it) {
        sum += it.value().second - before.threads.value(it.key(), {QString(), 0}).second;
    }
    return sum;
}

/// A home of its own for one program, and for Brisklet a state file on a known free port.
struct Home
{
    QTemporaryDir dir;
    quint16 port = freePort();

    QProcessEnvironment environment(const QString &platform, const QString &display) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("XDG_SESSION_TYPE"));
        env.remove(QStringLiteral("DISPLAY"));
        if (!display.isEmpty()) {
            env.insert(QStringLiteral("DISPLAY"), display);
        }
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        env.insert(QStringLiteral("HOME"), dir.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), dir.filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));
        return env;
    }

    void prepareBrisklet() const
    {
        QDir().mkpath(dir.filePath(QStringLiteral("runtime")));
        QFile::setPermissions(dir.filePath(QStringLiteral("runtime")), QFileDevice::ReadOwner |
                                                                           QFileDevice::WriteOwner |
                                                                           QFileDevice::ExeOwner);
        const QString folder = dir.filePath(QStringLiteral("data/Brisklet"));
        QDir().mkpath(folder);
        const SystemClock clock;
        AppState state =
            Store::defaultState(clock, DayFormatter(QTimeZone(QByteArrayLiteral("UTC"))));
        state.settings.serverPort = port;
        // As the last run left it: the same bytes, closed to others.
        QFile file(folder + QStringLiteral("/state.json"));
        if (file.open(QIODevice::WriteOnly)) {
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            file.write(state.encode());
        }
        QFile finished(folder + QStringLiteral("/onboarding-finished"));
        if (finished.open(QIODevice::WriteOnly)) {
            finished.close();
        }
    }
};

struct Figures
{
    Memory memory;
    double wakeupsPerSecond = 0;
    ThreadCounts before;
    ThreadCounts after;
};

void printThreads(const char *label, const Figures &figures, double seconds)
{
    std::printf("    %s threads (voluntary switches over the window):\n", label);
    for (auto it = figures.after.threads.cbegin(); it != figures.after.threads.cend(); ++it) {
        const qint64 start = figures.before.threads.value(it.key(), {QString(), 0}).second;
        const qint64 delta = it.value().second - start;
        std::printf("      %-24s tid %-8s %6lld  (%.3f/s)\n", qPrintable(it.value().first),
                    qPrintable(it.key()), static_cast<long long>(delta), delta / seconds);
    }
}

/// Launch timings, then both programs side by side for the idle window.
bool measure(const QString &mode, const QString &platform, const QString &display,
             double windowSeconds, bool withGoals)
{
    const QString brisklet = QStringLiteral(BRISKLET_EXECUTABLE);
    const QString floor = QStringLiteral(BRISKLET_FLOOR_EXECUTABLE);

    // Launch to listening, alternating the two programs, fresh homes each time (the launch
    // with a state file already there, as on every day but the first).
    std::vector<double> briskletLaunch, floorLaunch;
    for (int run = 0; run < launchRuns; ++run) {
        Home home;
        home.prepareBrisklet();
        {
            Program app(brisklet, {}, home.environment(platform, display));
            if (const auto ms = app.startAndWaitListening(home.port)) {
                briskletLaunch.push_back(*ms);
            }
        }
        Home floorHome;
        {
            Program app(floor, {QString::number(floorHome.port)},
                        floorHome.environment(platform, display));
            if (const auto ms = app.startAndWaitListening(floorHome.port)) {
                floorLaunch.push_back(*ms);
            }
        }
    }
    if (briskletLaunch.empty() || floorLaunch.empty()) {
        std::printf("%s: a program did not start listening; skipped\n", qPrintable(mode));
        return false;
    }

    Home briskletHome;
    briskletHome.prepareBrisklet();
    Home floorHome;
    Program app(brisklet, {}, briskletHome.environment(platform, display));
    Program bare(floor, {QString::number(floorHome.port)},
                 floorHome.environment(platform, display));
    if (!app.startAndWaitListening(briskletHome.port) ||
        !bare.startAndWaitListening(floorHome.port)) {
        std::printf("%s: a program did not start listening; skipped\n", qPrintable(mode));
        return false;
    }
    QThread::msleep(settleMs);

    Figures ours, theirs;
    ours.before = threadsOf(app.pid());
    theirs.before = threadsOf(bare.pid());
    QElapsedTimer window;
    window.start();
    QThread::msleep(qint64(windowSeconds * 1000));
    ours.after = threadsOf(app.pid());
    theirs.after = threadsOf(bare.pid());
    const double seconds = window.nsecsElapsed() / 1e9;
    ours.memory = memoryOf(app.pid());
    theirs.memory = memoryOf(bare.pid());
    ours.wakeupsPerSecond = wokenSince(ours.before, ours.after) / seconds;
    theirs.wakeupsPerSecond = wokenSince(theirs.before, theirs.after) / seconds;

    const double launchOurs = median(briskletLaunch);
    const double launchFloor = median(floorLaunch);
    std::printf("%s (QT_QPA_PLATFORM=%s%s%s), idle window %.1f s after %d s of settling\n",
                qPrintable(mode), qPrintable(platform),
                display.isEmpty() ? "" : ", DISPLAY=", qPrintable(display), seconds,
                settleMs / 1000);
    std::printf("  %-10s %10s %10s %12s %18s\n", "program", "RSS MiB", "PSS MiB", "wakeups/s",
                "launch ms (median)");
    std::printf("  %-10s %10.1f %10.1f %12.3f %18.1f\n", "brisklet", ours.memory.rssMiB,
                ours.memory.pssMiB, ours.wakeupsPerSecond, launchOurs);
    std::printf("  %-10s %10.1f %10.1f %12.3f %18.1f\n", "floor", theirs.memory.rssMiB,
                theirs.memory.pssMiB, theirs.wakeupsPerSecond, launchFloor);
    const double rssRatio = ours.memory.rssMiB / theirs.memory.rssMiB;
    const double pssRatio = ours.memory.pssMiB / theirs.memory.pssMiB;
    const double launchRatio = launchOurs / launchFloor;
    // The memory goals are for a desktop with a tray; offscreen only shows the difference.
    if (withGoals) {
        std::printf("  RSS ratio %.2f (goal <= 1.15: %s); PSS ratio %.2f (goal <= 1.3: %s)\n",
                    rssRatio, verdict(rssRatio <= 1.15), pssRatio, verdict(pssRatio <= 1.3));
    } else {
        std::printf("  RSS ratio %.2f; PSS ratio %.2f\n", rssRatio, pssRatio);
    }
    std::printf("  wakeups %.3f/s (goal <= 0.1: %s); floor %.3f/s\n", ours.wakeupsPerSecond,
                verdict(ours.wakeupsPerSecond <= 0.1), theirs.wakeupsPerSecond);
    std::printf("  launch to listening ratio %.2f (goal <= 1.25: %s)\n", launchRatio,
                verdict(launchRatio <= 1.25));
    printThreads("brisklet", ours, seconds);
    printThreads("floor", theirs, seconds);
    std::fflush(stdout);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const double windowSeconds =
        argc > 1 ? std::max(1.0, QString::fromLocal8Bit(argv[1]).toDouble()) : 30.0;

    QProcess xvfb;
    const QString display = privatedisplay::start(xvfb, QStringLiteral("1920x1080x24"));
    if (display.isEmpty()) {
        std::printf("xvfb: Xvfb is not available; skipped\n");
    } else {
        QProcess tray;
        const bool withTray = bench::startTray(tray, display);
        if (!withTray) {
            std::printf("(trayer is not installed: no tray shows the icons)\n");
        }
        measure(withTray ? QStringLiteral("xvfb with a tray") : QStringLiteral("xvfb"),
                QStringLiteral("xcb"), display, windowSeconds, withTray);
        tray.terminate();
        tray.waitForFinished(5000);
        xvfb.terminate();
        xvfb.waitForFinished(10000);
    }
    measure(QStringLiteral("offscreen"), QStringLiteral("offscreen"), QString(), windowSeconds,
            false);
    return 0;
}
