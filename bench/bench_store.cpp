// Figures for the state file and the statistics window:
//  - save() of a full year (365 records, 12 activities, plus today) against writing the same bytes
//    with QSaveFile alone; goal: at most 2x.
//  - the statistics a redraw of the statistics window needs, for 30 and for 365 records; goal: the
//    cost grows at most linearly (365/30 at most 12).
#include "YearOfState.h"
#include "model/Clock.h"
#include "model/Store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSaveFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

/// The median over rounds of the mean time of one call, in microseconds.
double measure(const std::function<void()> &work, int iterations, int rounds = 7)
{
    std::vector<double> samples;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < iterations; ++i) {
            work();
        }
        samples.push_back(static_cast<double>(timer.nsecsElapsed()) / 1000.0 / iterations);
    }
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

volatile double sink = 0;

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    FixedClock clock;
    DayFormatter formatter(QTimeZone("UTC"));
    QTemporaryDir dir;

    Store store(dir.filePath(QStringLiteral("Brisklet")), clock, formatter);
    store.setState(yearOfState(clock, formatter, 365));
    const QByteArray bytes = store.state().encode();
    const QString plainPath = dir.filePath(QStringLiteral("plain.json"));

    // The two are measured in alternating rounds, so that a busy machine slows both alike.
    auto plainWrite = [&] {
        QSaveFile file(plainPath);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        file.commit();
    };
    std::vector<double> saves;
    std::vector<double> plains;
    for (int round = 0; round < 9; ++round) {
        saves.push_back(measure([&] { store.save(); }, 40, 1));
        plains.push_back(measure(plainWrite, 40, 1));
    }
    std::sort(saves.begin(), saves.end());
    std::sort(plains.begin(), plains.end());
    const double save = saves[saves.size() / 2];
    const double plain = plains[plains.size() / 2];
    const double encodeOnly = measure([&] { sink = sink + store.state().encode().size(); }, 200);
    std::printf("save() of a year: %zu bytes, %.1f us (encode %.1f us); QSaveFile alone %.1f us; "
                "ratio %.2f (goal <= 2.00: %s)\n",
                static_cast<size_t>(bytes.size()), save, encodeOnly, plain, save / plain,
                save / plain <= 2.0 ? "met" : "missed");

    auto redraw = [](const Store &s) {
        sink = sink + static_cast<double>(s.allRecords().size() + s.trackedDayCount()) +
               s.goalHitRate(30) + static_cast<double>(s.dailyPoints(30).size()) +
               static_cast<double>(s.activityTotals(30).size()) +
               static_cast<double>(s.currentDayRecord().goals.size());
    };
    Store small(QString(), clock, formatter);
    small.setState(yearOfState(clock, formatter, 30));
    Store large(QString(), clock, formatter);
    large.setState(yearOfState(clock, formatter, 365));
    const double t30 = measure([&] { redraw(small); }, 300);
    const double t365 = measure([&] { redraw(large); }, 100);
    std::printf("statistics redraw: 30 records %.1f us, 365 records %.1f us; ratio %.2f "
                "(goal <= 12: %s)\n",
                t30, t365, t365 / t30, t365 / t30 <= 12.0 ? "met" : "missed");
    return 0;
}
