/*
 * Checks the statistics a Store derives from its history and the day in progress: records, tracked
 * days, hit rate, points for a chart of days, and totals per activity. Each store test builds a
 * Fixture, which writes activities, today's amounts and history straight into a store without a
 * folder, and then queries it. Time comes from the fixture's clock, so a test that needs another
 * moment moves the clock before it asks. The slots ending in _data supply the rows for the slots
 * they are named after.
 */
#include "FakeClock.h"
#include "model/Store.h"

#include <QTest>

using Amounts = QMap<QString, qint64>;
using Names = QMap<QString, QString>;

namespace {

// The clock and the formatter both use this zone, so the date strings expected below are New York
// calendar days.
const QTimeZone zone("America/New_York");

// The name ends in " now" so that a test can tell the activity's present name from one kept in an
// old record. The amount of 10 plays no part here, since the tests write progress directly.
Exercise activity(const QString &id, qint64 goal, bool enabled = true)
{
    return Exercise{id, id + QStringLiteral(" now"), Exercise::Kind::reps, 10, goal, enabled, {}};
}

// The argument order differs from that of DayRecord: names come last so that they can be left out.
// The met flag is stored as given and not worked out from the amounts.
DayRecord record(const QString &date, const Amounts &done, const Amounts &goals, bool met,
                 const Names &names = {})
{
    return DayRecord{date, done, goals, names, met};
}

/// A store in memory on 5 March 2025 (New York), with the given activities, today's amounts
/// and history.
struct Fixture
{
    // Declared before the store, so it is destroyed after it. Tests move this clock later and the
    // store sees the new time.
    FakeClock clock{QDateTime(QDate(2025, 3, 5), QTime(12, 0), zone)};
    DayFormatter formatter{zone};
    std::unique_ptr<Store> store;

    Fixture(const QList<Exercise> &exercises, const Amounts &today,
            const QList<DayRecord> &history = {})
    {
        store = std::make_unique<Store>(QString(), clock, formatter);
        // Only the amounts of the progress are replaced. Its date stays the one the store set when
        // it was built, 2025-03-05.
        store->update([&](AppState &s) {
            s.exercises = exercises;
            s.progress.completed = today;
            s.history = history;
        });
    }
};

/// n days of history before 5 March 2025, oldest first; every third day met.
QList<DayRecord> days(int n)
{
    QList<DayRecord> history;
    // Counting down puts the oldest day first. The distance i decides the flag: i = 3 is
    // 2025-03-02 with 40 of 40, met; i = 1 is 2025-03-04 with 10 of 40, not met.
    for (int i = n; i >= 1; --i) {
        const bool met = i % 3 == 0;
        history.append(record(QDate(2025, 3, 5).addDays(-i).toString(Qt::ISODate),
                              {{QStringLiteral("A"), met ? 40 : 10}}, {{QStringLiteral("A"), 40}},
                              met));
    }
    return history;
}

} // namespace

// Qt Test runs the private slots as test functions, and a slot ending in _data once before its
// namesake to fill the table.
class TestStatistics : public QObject
{
    Q_OBJECT

private slots:
    void freshState();
    void completionFraction_data();
    void completionFraction();
    void liveRecordReplacesHistoryOfTheSameDay();
    void goalHitRateWindow_data();
    void goalHitRateWindow();
    void untrackedDaysDoNotCount();
    void dailyPointsFollowCalendarDays();
    void dailyPointsAcrossDaylightSaving();
    void activityTotalsKeepOldNames();
};

void TestStatistics::freshState()
{
    Fixture f({activity(QStringLiteral("A"), 40)}, {});
    QCOMPARE(f.store->allRecords().size(), 1);
    QCOMPARE(f.store->allRecords().first().date, QStringLiteral("2025-03-05"));
    // Today counts as tracked although nothing is done yet, because it has a goal.
    QCOMPARE(f.store->trackedDayCount(), 1);
    QCOMPARE(f.store->goalHitRate(30), 0.0);
    // One point per calendar day is expected even though a single record exists; the 29 days
    // without a record show as 0.0 and not met.
    const auto points = f.store->dailyPoints(30);
    QCOMPARE(points.size(), 30);
    for (const auto &point : points) {
        QCOMPARE(point.fraction, 0.0);
        QVERIFY(!point.metAll);
    }
    // An activity with a goal gets its row even when its total is 0.
    const QList<Store::ActivityTotal> oneRow{{QStringLiteral("A"), QStringLiteral("A now"), 0}};
    QCOMPARE(f.store->activityTotals(30), oneRow);

    // With 40 of 40 done the rate is 1 of 1 record, not 1 of 30: days without a record do not
    // enter the divisor.
    f.store->update([](AppState &s) { s.progress.completed[QStringLiteral("A")] = 40; });
    QCOMPARE(f.store->goalHitRate(30), 1.0);
    QCOMPARE(f.store->dailyPoints(30).last().fraction, 1.0);
    QVERIFY(f.store->dailyPoints(30).last().metAll);
    // Zero and negative lengths still yield today's point.
    QCOMPARE(f.store->dailyPoints(0).size(), 1);
    QCOMPARE(f.store->dailyPoints(-5).last().date, QStringLiteral("2025-03-05"));
}

void TestStatistics::completionFraction_data()
{
    QTest::addColumn<Amounts>("done");
    QTest::addColumn<Amounts>("goals");
    QTest::addColumn<double>("fraction");

    // The fraction is the mean over the goals, each share kept between 0 and 1. In "half and
    // beyond", a gives 20/40 = 0.5 and b gives 15/10, cut to 1, so the mean is 0.75.
    const QString a = QStringLiteral("a");
    const QString b = QStringLiteral("b");
    QTest::newRow("no goals") << Amounts{{a, 5}} << Amounts{} << 0.0;
    QTest::newRow("half and beyond")
        << Amounts{{a, 20}, {b, 15}} << Amounts{{a, 40}, {b, 10}} << 0.75;
    QTest::newRow("missing amount is zero") << Amounts{} << Amounts{{a, 40}} << 0.0;
    QTest::newRow("goal below one counts but adds nothing")
        << Amounts{{a, 40}, {b, 9}} << Amounts{{a, 40}, {b, 0}} << 0.5;
    QTest::newRow("negative amount counts as nothing")
        << Amounts{{a, -20}} << Amounts{{a, 40}} << 0.0;
    // Here a is fully met and b, with a goal below one, adds 0 to a divisor of 2, so 0.5 comes out
    // without overflow.
    QTest::newRow("64-bit extremes")
        << Amounts{{a, std::numeric_limits<qint64>::max()}}
        << Amounts{{a, std::numeric_limits<qint64>::max()}, {b, std::numeric_limits<qint64>::min()}}
        << 0.5;
}

void TestStatistics::completionFraction()
{
    QFETCH(Amounts, done);
    QFETCH(Amounts, goals);
    QFETCH(double, fraction);
    QCOMPARE(record(QStringLiteral("2025-03-01"), done, goals, false).completionFraction(),
             fraction);
}

void TestStatistics::liveRecordReplacesHistoryOfTheSameDay()
{
    // History already holds an entry for today with A at 1, and B is disabled with 3 done, so each
    // source of the live record can be told apart.
    Fixture f({activity(QStringLiteral("A"), 40), activity(QStringLiteral("B"), 10, false)},
              {{QStringLiteral("A"), 40}, {QStringLiteral("B"), 3}},
              {record(QStringLiteral("2025-03-05"), {{QStringLiteral("A"), 1}},
                      {{QStringLiteral("A"), 40}}, false),
               record(QStringLiteral("2025-03-01"), {}, {{QStringLiteral("A"), 40}}, false)});
    const QList<DayRecord> records = f.store->allRecords();
    QCOMPARE(records.size(), 2);
    QCOMPARE(records.first().date, QStringLiteral("2025-03-01"));
    const DayRecord live = records.last();
    QCOMPARE(live, f.store->currentDayRecord());
    // The amount of the disabled B is kept, while goals and names list only the enabled A. That is
    // why 3 of 10 for B does not spoil allGoalsMet.
    QCOMPARE(live.completed, (Amounts{{QStringLiteral("A"), 40}, {QStringLiteral("B"), 3}}));
    QCOMPARE(live.goals, (Amounts{{QStringLiteral("A"), 40}}));
    QCOMPARE(live.names, (Names{{QStringLiteral("A"), QStringLiteral("A now")}}));
    QVERIFY(live.allGoalsMet);
}

void TestStatistics::goalHitRateWindow_data()
{
    QTest::addColumn<int>("historyDays");
    // Qt Test wants each streamed value to have the column's exact type, hence the LL suffixes in
    // the rows.
    QTest::addColumn<qint64>("window");
    QTest::addColumn<double>("rate");
    // The day in progress is never met here; history days met when their distance is a
    // multiple of 3.
    QTest::newRow("45 records, window 30 sees the newest 30") << 44 << 30LL << 9.0 / 30;
    // The live day joins the history, so 11 days make 12 records, of which distances 3, 6 and 9
    // are met. With 44 days, a window of 30 reaches back to distance 29 and finds 9 met; all 45
    // records hold 14.
    QTest::newRow("12 records, window 30 sees all") << 11 << 30LL << 3.0 / 12;
    QTest::newRow("window 0 means all") << 44 << 0LL << 14.0 / 45;
    QTest::newRow("negative window means all") << 44 << -7LL << 14.0 / 45;
    QTest::newRow("window of exactly all records") << 11 << 12LL << 3.0 / 12;
}

void TestStatistics::goalHitRateWindow()
{
    QFETCH(int, historyDays);
    QFETCH(qint64, window);
    QFETCH(double, rate);
    Fixture f({activity(QStringLiteral("A"), 40)}, {}, days(historyDays));
    QCOMPARE(f.store->goalHitRate(window), rate);
}

void TestStatistics::untrackedDaysDoNotCount()
{
    Fixture f({activity(QStringLiteral("A"), 40)}, {{QStringLiteral("A"), 40}},
              {record(QStringLiteral("2025-03-03"), {}, {}, false),
               record(QStringLiteral("2025-03-04"), {}, {{QStringLiteral("A"), 40}}, false)});
    // The record of 3 March has no goals and so is not tracked. That leaves 4 March, missed, and
    // today, met: 1 of 2 gives the rate of 0.5 below.
    QCOMPARE(f.store->trackedDayCount(), 2);
    QCOMPARE(f.store->goalHitRate(3), 0.5);
    // The window counts records, untracked ones included.
    QCOMPARE(f.store->goalHitRate(1), 1.0);
}

void TestStatistics::dailyPointsFollowCalendarDays()
{
    // With the day starting at 04:00, 02:00 on 5 March still belongs to 4 March.
    Fixture f({activity(QStringLiteral("A"), 40)}, {{QStringLiteral("A"), 20}},
              {record(QStringLiteral("2025-03-02"), {{QStringLiteral("A"), 40}},
                      {{QStringLiteral("A"), 40}}, true)});
    f.clock.set(QDateTime(QDate(2025, 3, 5), QTime(2, 0), zone));
    // The progress is redated together with the reset hour, so that it belongs to the day the
    // clock now falls in.
    f.store->update([](AppState &s) {
        s.settings.resetHour = 4;
        s.progress.date = QStringLiteral("2025-03-04");
    });
    // The points run up to the calendar date of the clock, 5 March, although the activity day is
    // still 4 March. The last point is therefore empty, and the 20 of 40 sits on the one before.
    const auto points = f.store->dailyPoints(4);
    QCOMPARE(points.size(), 4);
    QCOMPARE(points[0].date, QStringLiteral("2025-03-02"));
    QCOMPARE(points[0].fraction, 1.0);
    QVERIFY(points[0].metAll);
    QCOMPARE(points[1].fraction, 0.0);
    QCOMPARE(points[2].date, QStringLiteral("2025-03-04"));
    QCOMPARE(points[2].fraction, 0.5);
    QCOMPARE(points[3].date, QStringLiteral("2025-03-05"));
    QCOMPARE(points[3].fraction, 0.0);
    QVERIFY(!points[3].metAll);
    // The point lies at local midnight, not at the reset hour of 04:00.
    QCOMPARE(points[3].day, QDateTime(QDate(2025, 3, 5), QTime(0, 0), zone));
}

void TestStatistics::dailyPointsAcrossDaylightSaving()
{
    // New York springs forward on 9 March 2025: every day still has one point at its midnight.
    Fixture f({activity(QStringLiteral("A"), 40)}, {});
    f.clock.set(QDateTime(QDate(2025, 3, 10), QTime(12, 0), zone));
    const auto points = f.store->dailyPoints(3);
    QCOMPARE(points.size(), 3);
    QCOMPARE(points[0].date, QStringLiteral("2025-03-08"));
    QCOMPARE(points[1].date, QStringLiteral("2025-03-09"));
    QCOMPARE(points[2].date, QStringLiteral("2025-03-10"));
    // Counted backwards from 10 to 9 March, hence the minus sign. 9 March has only 23 hours, so
    // stepping by 24 hours would miss a midnight.
    QCOMPARE(points[2].day.secsTo(points[1].day), -23 * 3600);
}

// Totals add up over the window: A has 30 + 10 = 40 under its present name, GONE has 5 + 5 = 10
// under the oldest name in the window. Over all records GONE reaches 500 + 5 + 5 = 510. The
// disabled OFF and TRACE, which has an amount but no goal, get no row.
void TestStatistics::activityTotalsKeepOldNames()
{
    const QString a = QStringLiteral("A");
    const QString gone = QStringLiteral("GONE");
    const QString trace = QStringLiteral("TRACE");
    Fixture f({activity(a, 40), activity(QStringLiteral("OFF"), 10, false)}, {{a, 10}},
              {record(QStringLiteral("2025-02-01"), {{gone, 500}}, {{gone, 5}}, false,
                      {{gone, QStringLiteral("Ancient")}}),
               record(QStringLiteral("2025-03-01"), {{a, 30}, {gone, 5}, {trace, 9}},
                      {{a, 40}, {gone, 5}}, false,
                      {{a, QStringLiteral("A then")}, {gone, QStringLiteral("Old name")}}),
               record(QStringLiteral("2025-03-02"), {{gone, 5}}, {{gone, 5}}, true,
                      {{gone, QStringLiteral("Newer name")}})});
    // Window of 3: 03-01, 03-02 and today; the record of February is outside.
    const QList<Store::ActivityTotal> expected{{a, QStringLiteral("A now"), 40},
                                               {gone, QStringLiteral("Old name"), 10}};
    QCOMPARE(f.store->activityTotals(3), expected);
    // A window over everything names the deleted activity as the oldest record did.
    QCOMPARE(f.store->activityTotals(0).last(),
             (Store::ActivityTotal{gone, QStringLiteral("Ancient"), 510}));
}

// Creates a main without a GUI application, so no display is needed. The moc file is included
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestStatistics)
#include "tst_statistics.moc"
