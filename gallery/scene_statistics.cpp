// The statistics window's content: on a first day, after a month of use, and with no activity
// enabled.
#include "Gallery.h"
#include "model/AgentActivityLog.h"
#include "views/StatisticsView.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace {

constexpr int windowWidth = 480;
constexpr int windowHeight = 600;

// Every activity made here is enabled and has no unit of its own; the kind is reps unless the
// caller says otherwise.
Exercise activity(const QString &id, const QString &name, qint64 amount, qint64 goal,
                  Exercise::Kind kind = Exercise::Kind::reps)
{
    return Exercise{id, name, kind, amount, goal, true, std::nullopt};
}

/// A month of made-up use: three activities, most days done, a few missed, a running streak.
void fillMonth(Store &store, const FakeClock &clock, const QString &folder)
{
    // The ids A, B and C tie the history records, today's progress and the stored activities
    // together, so they have to match throughout.
    const QList<Exercise> exercises{
        activity(QStringLiteral("A"), QCoreApplication::translate("Store", "Push-ups"), 10, 40),
        activity(QStringLiteral("B"), QStringLiteral("Squats"), 15, 45),
        activity(QStringLiteral("C"), QStringLiteral("Water"), 1, 6, Exercise::Kind::check)};
    const QDate today = clock.now().date();
    QList<DayRecord> history;
    QList<AgentActivityLog::DayCounts> counts;
    // Runs from 34 days ago to yesterday, so both lists come out oldest first. Today gets no
    // record; its part goes into the progress below.
    for (int d = 34; d >= 1; --d) {
        DayRecord record;
        record.date = today.addDays(-d).toString(Qt::ISODate);
        // Weekends off now and then, a slow week in the middle.
        const bool skipped = d % 7 == 3;
        // Percent of each goal reached that day. A skipped day wins over the slow week, which wins
        // over the multiples of five: day 17 gives 0, day 15 gives 60, day 20 gives 75 and day 19
        // gives 100.
        const int share = skipped ? 0 : (d > 12 && d < 18 ? 60 : (d % 5 == 0 ? 75 : 100));
        bool met = true;
        for (const Exercise &e : exercises) {
            // Whole-number division rounds down: at 75 percent, 45 squats become 33 and 6 glasses
            // become 4.
            const qint64 done = e.dailyGoal * share / 100;
            if (done > 0) {
                record.completed.insert(e.id, done);
            }
            // Goals and names are recorded on skipped days too, while the completed amounts then
            // stay empty.
            record.goals.insert(e.id, e.dailyGoal);
            record.names.insert(e.id, e.name);
            met = met && done >= e.dailyGoal;
        }
        record.allGoalsMet = met;
        history.append(record);
        // Varies between 6 and 14 without randomness, so each run gives the same numbers: day 34
        // gives 6 + 170 % 9 = 14.
        const int turns = skipped ? 0 : 6 + (d * 5) % 9;
        counts.append({record.date, turns, turns / 2 + 1, skipped ? 0 : turns / 2});
    }
    store.update([&](AppState &state) {
        state.exercises = exercises;
        state.history = history;
        state.streak = Streak{4, 9, today.addDays(-1).toString(Qt::ISODate)};
        // Today is part-way: 30 of 40 push-ups, all 45 squats, and no entry for water.
        state.progress.completed = {{QStringLiteral("A"), 30}, {QStringLiteral("B"), 45}};
    });
    QFile file(QDir(folder).filePath(QStringLiteral("activity.json")));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(AgentActivityLog::encode(counts));
    }
}

// Each call builds its own temporary folder and store, so no picture inherits data from the one
// before; only the fixture's clock and formatter are shared.
void capture(GalleryContext &ctx, const QString &name,
             const std::function<void(Store &, const QString &)> &prepare, bool whole = false)
{
    GalleryFixture &f = ctx.fixture();
    QTemporaryDir folder;
    Store store(folder.path(), f.clock, f.dayFormatter);
    // Comes before the log is constructed, so an activity.json written by the callback is already
    // in the folder by then.
    prepare(store, folder.path());
    AgentActivityLog log(store);
    StatisticsView view(store, &log, 30);
    // The program's charts follow the desktop's locale; here the gallery's language stands in.
    view.setChartLocale(QLocale());
    view.setWindowTitle(
        QCoreApplication::translate("StatisticsWindowController", "Brisklet Statistics"));
    view.resize(windowWidth, windowHeight);
    ctx.capture(&view, name);
    if (whole) {
        // Everything the scroll area holds, as if the window were tall enough.
        view.resize(windowWidth, view.widget()->sizeHint().height());
        ctx.capture(&view, name + QStringLiteral("-whole"));
    }
}

const GalleryScene scene(QStringLiteral("statistics"), [](GalleryContext &ctx) {
    capture(
        ctx, QStringLiteral("statistics-fresh"), [](Store &, const QString &) {}, true);
    const auto month = [&ctx](Store &store, const QString &folder) {
        fillMonth(store, ctx.fixture().clock, folder);
    };
    capture(ctx, QStringLiteral("statistics-month"), month, true);
    capture(ctx, QStringLiteral("statistics-no-activity"), [](Store &store, const QString &) {
        // Works on a copy that is handed back whole; first() needs the new store to hold at least
        // one activity.
        QList<Exercise> exercises = store.state().exercises;
        exercises.first().enabled = false;
        store.replaceExercises(exercises);
    });
});

} // namespace
