// The statistics window with a year of history (365 records, 12 activities) and a year of agent
// counts: the time from a change of the store to the window redrawn, and the same with the
// window painted too; goal: both within one 60 Hz frame (16.7 ms). Runs on the offscreen
// platform unless a display is given.
#include "YearOfState.h"
#include "model/AgentActivityLog.h"
#include "model/Clock.h"
#include "model/Store.h"
#include "views/StatisticsView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Figures
{
    double median = 0;
    double worst = 0;
};

template <typename Work> Figures measure(Work work, int runs)
{
    std::vector<double> samples;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work(i);
        samples.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(samples.begin(), samples.end());
    return {samples[samples.size() / 2], samples.back()};
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    FixedClock clock;
    DayFormatter formatter(QTimeZone("UTC"));
    QTemporaryDir dir;
    Store store(dir.filePath(QStringLiteral("Brisklet")), clock, formatter);
    store.setState(yearOfState(clock, formatter, 365));

    QList<AgentActivityLog::DayCounts> counts;
    for (int d = 364; d >= 0; --d) {
        counts.append({clock.now().date().addDays(-d).toString(Qt::ISODate), 12, 4, 3});
    }
    {
        QFile file(dir.filePath(QStringLiteral("Brisklet/activity.json")));
        file.open(QIODevice::WriteOnly);
        file.write(AgentActivityLog::encode(counts));
    }
    AgentActivityLog log(store);

    StatisticsView view(store, &log, 30);
    view.resize(480, 600);
    view.show();
    QCoreApplication::processEvents();
    const QString id = store.state().exercises.at(1).id;

    // A change the way a validation makes it: the store announces it, the view redraws.
    auto change = [&](int i) {
        store.update([&](AppState &state) { state.progress.completed.insert(id, 21 + i); });
    };
    const int before = view.redrawCount();
    const Figures redraw = measure(change, 200);
    const int redraws = view.redrawCount() - before;
    const Figures painted = measure(
        [&](int i) {
            change(1000 + i);
            QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
            view.render(&image);
        },
        100);

    constexpr double frame = 1000.0 / 60.0;
    std::printf("statistics window redraw, 365 records, 12 activities: median %.2f ms, worst "
                "%.2f ms (%d redraws); with painting: median %.2f ms, worst %.2f ms; goal "
                "<= %.1f ms: %s\n",
                redraw.median, redraw.worst, redraws, painted.median, painted.worst, frame,
                painted.median <= frame && redraw.median <= frame ? "met" : "missed");
    return 0;
}
