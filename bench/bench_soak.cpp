// A long day's work, many times over: nudge cycles as the tray sees them, in this process on the
// offscreen platform, with the real store (and its state file), engine, feedback centre, tray
// icon with its popover, floating card and event server. One cycle: an agent's start event over
// loopback HTTP, the card shown, the popover opened, "done", the popover closed and the card
// gone, and the cooldown passed on the injected clock (the card's linger and fade on a timeline
// moved by hand, so nothing waits).
//  - resident memory: RSS after the first 1,000 cycles and at the end; goal: at most 1 MiB of
//    growth over the rest;
//  - descriptors and threads at the end against before the first cycle; goal: the same;
//  - the state file after every cycle: it decodes, and holds every "done" so far; goal: always.
//
// Usage: bench_soak [cycles]   (10,000 by default)

#include "BenchProcess.h"
#include "FakeClock.h"
#include "FakeDelayedTask.h"
#include "LoopbackClient.h"
#include "agents/LocalHTTPServer.h"
#include "app/OverlayController.h"
#include "app/OverlayPanel.h"
#include "app/StatusItemController.h"
#include "engine/FeedbackCenter.h"
#include "engine/SoundOutput.h"
#include "engine/SoundPlayer.h"
#include "engine/TriggerEngine.h"
#include "model/DayFormatter.h"
#include "model/Store.h"
#include "views/components/ReducedMotion.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimeZone>
#include <cstdio>

namespace {

using bench::procField;
using bench::readProc;
using bench::verdict;

class SilentOutput : public SoundOutput
{
public:
    std::unique_ptr<SoundCue> createCue(const QString &) override { return nullptr; }
};

struct Resident
{
    double total = 0;
    /// The heap and other private memory, against the pages of libraries and files.
    double anonymous = 0;
    double files = 0;
};

Resident resident()
{
    const QByteArray status = readProc(QStringLiteral("/proc/self/status"));
    return {procField(status, "VmRSS") / 1024.0, procField(status, "RssAnon") / 1024.0,
            procField(status, "RssFile") / 1024.0};
}

int threads()
{
    return int(procField(readProc(QStringLiteral("/proc/self/status")), "Threads"));
}

/// Runs the event loop until `done` holds or two seconds have passed.
bool processUntil(const std::function<bool()> &done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 2000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return done();
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform says what it cannot do at every show, and the server logs every
    // event: only the figures go out (on standard output).
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    std::freopen("/dev/null", "w", stderr);
    QApplication app(argc, argv);
    const int cycles = argc > 1 ? std::max(1000, QString::fromLocal8Bit(argv[1]).toInt()) : 10000;

    QTemporaryDir folder;
    FakeClock clock;
    DayFormatter formatter(QTimeZone::utc());
    const quint16 port = bench::freePort();
    {
        // One activity whose goal a day of cycles never reaches, a short cooldown, no sound.
        AppState state = Store::defaultState(clock, formatter);
        state.exercises.resize(1);
        state.exercises.front().dailyGoal = 1000000;
        state.settings.cooldownMinutes = 1;
        state.settings.soundEnabled = false;
        state.settings.serverPort = port;
        QFile file(folder.filePath(QStringLiteral("state.json")));
        if (!file.open(QIODevice::WriteOnly) || file.write(state.encode()) <= 0) {
            std::printf("cannot write the state file; skipped\n");
            return 1;
        }
    }
    Store store(folder.path(), clock, formatter);
    TriggerEngine engine(store);
    SilentOutput output;
    SoundPlayer player(output);
    FeedbackCenter feedback(store, engine, player);
    ReducedMotion reducedMotion{ReducedMotion::Readers{}};
    StatusItemController item(store, engine, feedback, reducedMotion, {}, {});
    FakeTimeline timeline;
    OverlayController overlay(store, engine, feedback, reducedMotion, nullptr, timeline.factory());
    LocalHTTPServer server(port, store.state().settings.serverToken);
    QObject::connect(&server, &LocalHTTPServer::eventReceived, &engine,
                     [&engine](AgentEvent::Event event) {
                         if (event == AgentEvent::Event::start) {
                             engine.handleAgentStart();
                         }
                     });
    server.start();
    if (!server.isListening()) {
        std::printf("the server does not listen; skipped\n");
        return 1;
    }
    const QByteArray start =
        loopback::eventRequest("start", store.state().settings.serverToken.toUtf8());
    const QString exerciseId = store.state().exercises.front().id;
    const qint64 perDone = store.state().exercises.front().amountPerAlert;

    // One cycle before counting, so that what is built once (the card, the popover) is there.
    qint64 doneSoFar = 0;
    qint64 daysSoFar = 0;
    int brokenFiles = 0;
    int failedCycles = 0;
    // Qt's painting helpers run on its global thread pool, whose idle threads stay 30 s: both
    // counts are taken once they are gone.
    const auto settle = [] {
        QThreadPool::globalInstance()->waitForDone();
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 500) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
    };
    const auto cycle = [&] {
        const QString dayBefore = store.todayKey();
        loopback::exchange(port, start, std::chrono::seconds(5));
        const bool nudged = processUntil([&] {
            return engine.phase() == TriggerEngine::Phase::pending && overlay.isBuilt() &&
                   overlay.panel()->isVisible();
        });
        item.showPopover();
        QCoreApplication::processEvents();
        engine.validate();
        item.closePopover();
        // The linger after "done", the fade, then the cooldown.
        processUntil([&] { return overlay.isHiding(); });
        timeline.advance(std::chrono::seconds(2));
        clock.advance(store.state().settings.cooldownMinutes * 60 + 1);
        const bool gone = processUntil([&] { return !overlay.panel()->isVisible(); });
        if (!nudged || !gone) {
            ++failedCycles;
        }
        if (store.todayKey() != dayBefore) {
            ++daysSoFar;
        }
        doneSoFar += perDone;
        // The file as a crash right now would leave it: whole, with this "done" in it (today's
        // progress or, once the day rolled over, the archived days).
        QFile file(store.stateFilePath());
        const std::optional<AppState> saved =
            file.open(QIODevice::ReadOnly) ? AppState::decode(file.readAll()) : std::nullopt;
        qint64 recorded = 0;
        if (saved) {
            recorded = saved->progress.amountFor(exerciseId);
            for (const DayRecord &day : saved->historyOrEmpty()) {
                recorded += day.completed.value(exerciseId, 0);
            }
        }
        if (!saved || recorded != doneSoFar) {
            ++brokenFiles;
        }
    };
    cycle();
    settle();

    const int descriptorsBefore = loopback::openDescriptors();
    const int threadsBefore = threads();
    QElapsedTimer elapsed;
    elapsed.start();
    Resident afterWarmUp;
    for (int run = 1; run <= cycles; ++run) {
        cycle();
        if (run == 1000) {
            afterWarmUp = resident();
        }
    }
    // What the last cycles let go (connections closing, idle pool threads) settles first.
    settle();
    const Resident end = resident();
    const int descriptorsAfter = loopback::openDescriptors();
    const int threadsAfter = threads();
    const double growthMiB = end.total - afterWarmUp.total;

    std::printf("soak: %d nudge cycles in %.1f s over %lld days; %d cycles without the card "
                "coming and going\n",
                cycles, elapsed.nsecsElapsed() / 1e9, static_cast<long long>(daysSoFar),
                failedCycles);
    std::printf("RSS after 1,000 cycles %.1f MiB, at the end %.1f MiB: growth %.2f MiB "
                "(goal <= 1: %s); of it private memory %+.2f MiB, pages of files %+.2f MiB\n",
                afterWarmUp.total, end.total, growthMiB, verdict(growthMiB <= 1.0),
                end.anonymous - afterWarmUp.anonymous, end.files - afterWarmUp.files);
    std::printf("descriptors %d -> %d, threads %d -> %d (goal: back to start: %s)\n",
                descriptorsBefore, descriptorsAfter, threadsBefore, threadsAfter,
                verdict(descriptorsAfter == descriptorsBefore && threadsAfter == threadsBefore));
    std::printf("state file whole with every \"done\" after each cycle: %d broken (goal: none: "
                "%s)\n",
                brokenFiles, verdict(brokenFiles == 0));
    std::fflush(stdout);
    return 0;
}
