/*
 * Runs AgentActivityLog on a real Store in a temporary folder, with a clock that the test moves by
 * hand. Where a case needs earlier counts, it writes the counts file before it builds the store
 * and the log, so that the log finds them. It then records events and compares the days held in
 * memory with those decoded from the file. The log takes both the current day and the reset hour
 * by way of the store, which is why the tests change the clock or the store's settings and not the
 * log.
 */
#include "FakeClock.h"
#include "FileBytes.h"
#include "model/AgentActivityLog.h"
#include "model/Store.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// The per-day agent counts: what is counted on which day, what reaches the file, the year's cap
// and an unreadable file set aside.

namespace {

// A fixed zone, also used for the clock's times, keeps the day limits independent of the machine
// that runs the tests.
const QTimeZone utc(QByteArrayLiteral("UTC"));

// Must be declared before the Store and the log in a test, so that it is destroyed after them: the
// store goes on using this clock, as setting it later changes the day that is counted on, and the
// folder has to exist while counts are saved.
struct Fixture
{
    QTemporaryDir root;
    FakeClock clock{QDateTime(QDate(2025, 3, 4), QTime(12, 0), Qt::UTC)};
    DayFormatter formatter{utc};

    // A subfolder of the temporary directory that the fixture itself does not create.
    QString folder() const { return root.filePath(QStringLiteral("Brisklet")); }
    QString countsPath() const { return folder() + QStringLiteral("/activity.json"); }

    // QVERIFY returns from this helper alone: a failed write marks the test as failed, but its
    // body still runs on.
    void writeCounts(const QByteArray &bytes) const { QVERIFY(writeBytes(countsPath(), bytes)); }
    // Gives an empty list both for a file without days and for one that does not decode. A test
    // that has to tell the two apart must ask decode() itself.
    QList<AgentActivityLog::DayCounts> readCounts() const
    {
        return AgentActivityLog::decode(readBytes(countsPath()))
            .value_or(QList<AgentActivityLog::DayCounts>{});
    }
};

using Day = AgentActivityLog::DayCounts;

} // namespace

class AgentActivityLogTest : public QObject
{
    Q_OBJECT

private slots:
    void countsTodayAndWritesTheFile();
    void aNewDayStartsNewCountsUnderTheResetHour();
    void keepsAYearAtMost();
    void resetOfActivitiesAndProgressClearsTheCounts();
    void totalsOfARangeOfDays();
    void unreadableFileIsKeptAside_data();
    void unreadableFileIsKeptAside();
    void withoutADataFolderCountsStayInMemory();
};

void AgentActivityLogTest::countsTodayAndWritesTheFile()
{
    Fixture fixture;
    Store store(fixture.folder(), fixture.clock, fixture.formatter);
    AgentActivityLog log(store);
    QSignalSpy changes(&log, &AgentActivityLog::changed);
    log.recordTurn();
    log.recordTurn();
    log.recordNudge();
    log.recordAnswered();

    // Four events on one day share one entry, with the fields in the order turns, nudges,
    // answered: 2, 1, 1.
    const QList<Day> expected{Day{QStringLiteral("2025-03-04"), 2, 1, 1}};
    QCOMPARE(log.days(), expected);
    // One signal for each recorded event, 2 + 1 + 1, with none merged.
    QCOMPARE(changes.size(), 4);
    QVERIFY(log.lastSaveSucceeded());
    QCOMPARE(fixture.readCounts(), expected);
    // Masks out the owner's bits, so the check is just that neither the group nor others may read
    // the file.
    QCOMPARE(QFile(fixture.countsPath()).permissions() & (QFile::ReadOther | QFile::ReadGroup),
             QFile::Permissions());

    // The next launch goes on from the file.
    AgentActivityLog again(store);
    QCOMPARE(again.days(), expected);
    // The state file keeps its own format: nothing of the counts goes into it.
    QFile state(store.stateFilePath());
    QVERIFY(state.open(QIODevice::ReadOnly));
    QVERIFY(!state.readAll().contains("turns"));
}

void AgentActivityLogTest::aNewDayStartsNewCountsUnderTheResetHour()
{
    Fixture fixture;
    Store store(fixture.folder(), fixture.clock, fixture.formatter);
    store.update([](AppState &state) { state.settings.resetHour = 4; });
    AgentActivityLog log(store);
    log.recordTurn();

    // 02:00 the next morning still belongs to the 4th under a reset hour of 4.
    fixture.clock.set(QDateTime(QDate(2025, 3, 5), QTime(2, 0), Qt::UTC));
    log.recordNudge();
    // Exactly the reset hour: 04:00 already belongs to the new day.
    fixture.clock.set(QDateTime(QDate(2025, 3, 5), QTime(4, 0), Qt::UTC));
    log.recordTurn();
    log.recordAnswered();

    // The turn at 12:00 and the nudge at 02:00 fall on the 4th (1, 1, 0); the turn and the answer
    // at 04:00 open the 5th (1, 0, 1).
    const QList<Day> expected{Day{QStringLiteral("2025-03-04"), 1, 1, 0},
                              Day{QStringLiteral("2025-03-05"), 1, 0, 1}};
    QCOMPARE(log.days(), expected);
    QCOMPARE(fixture.readCounts(), expected);

    // A clock set back to an earlier day keeps the days in order.
    fixture.clock.set(QDateTime(QDate(2025, 3, 1), QTime(12, 0), Qt::UTC));
    log.recordTurn();
    QCOMPARE(log.days().first().date, QStringLiteral("2025-03-01"));
    QCOMPARE(log.days().size(), 3);
}

void AgentActivityLogTest::resetOfActivitiesAndProgressClearsTheCounts()
{
    Fixture fixture;
    fixture.writeCounts(AgentActivityLog::encode({Day{QStringLiteral("2025-03-01"), 7, 3, 2}}));
    Store store(fixture.folder(), fixture.clock, fixture.formatter);
    AgentActivityLog log(store);
    log.recordTurn();
    // Saving other activities is no reset.
    store.replaceExercises({});
    // The seeded 1st of March and today's turn on the 4th.
    QCOMPARE(log.days().size(), 2);

    // Created after the turn above, so that it counts the signal of the reset alone.
    QSignalSpy changes(&log, &AgentActivityLog::changed);
    store.resetActivitiesAndProgress();
    QVERIFY(log.days().isEmpty());
    QCOMPARE(changes.size(), 1);
    QVERIFY(fixture.readCounts().isEmpty());
    // readCounts() would also be empty for a damaged file; this shows that the reset leaves one
    // that still decodes.
    QVERIFY(AgentActivityLog::decode(readBytes(fixture.countsPath())).has_value());
    QCOMPARE(log.totals(QStringLiteral("2025-01-01"), QStringLiteral("2025-12-31")),
             AgentActivityLog::Totals{});

    // Counting goes on from nothing.
    log.recordNudge();
    QCOMPARE(fixture.readCounts(), (QList<Day>{Day{QStringLiteral("2025-03-04"), 0, 1, 0}}));
}

void AgentActivityLogTest::keepsAYearAtMost()
{
    Fixture fixture;
    QList<Day> year;
    const QDate today(2025, 3, 4);
    // Oldest day first, from 2024-03-04 to 2025-03-03, without today. The turns hold the distance
    // d, which makes each entry different, so a shifted list would be noticed.
    for (int d = 365; d >= 1; --d) {
        year.append(Day{today.addDays(-d).toString(Qt::ISODate), d, 0, 0});
    }
    fixture.writeCounts(AgentActivityLog::encode(year));
    Store store(fixture.folder(), fixture.clock, fixture.formatter);
    AgentActivityLog log(store);
    QCOMPARE(log.days(), year);

    log.recordTurn();
    QCOMPARE(log.days().size(), AgentActivityLog::dayLimit);
    // Today is the 366th day, so the oldest entry, 2024-03-04, has to go and the second one
    // becomes the first.
    QCOMPARE(log.days().first(), year.at(1));
    QCOMPARE(log.days().last(), (Day{QStringLiteral("2025-03-04"), 1, 0, 0}));
    QCOMPARE(fixture.readCounts().size(), AgentActivityLog::dayLimit);

    // A longer hand-made file is cut to the newest year when read.
    year.prepend(Day{QStringLiteral("2024-01-01"), 9, 9, 9});
    // Prepended last because it is the older of the two, which keeps the list in date order. The
    // 367 days must come back as 365; only their number is compared.
    year.prepend(Day{QStringLiteral("2023-12-31"), 9, 9, 9});
    QCOMPARE(AgentActivityLog::decode(AgentActivityLog::encode(year))->size(),
             AgentActivityLog::dayLimit);
}

void AgentActivityLogTest::totalsOfARangeOfDays()
{
    Fixture fixture;
    fixture.writeCounts(AgentActivityLog::encode({Day{QStringLiteral("2025-02-01"), 100, 100, 100},
                                                  Day{QStringLiteral("2025-02-03"), 5, 4, 3},
                                                  Day{QStringLiteral("2025-03-04"), 2, 2, 1}}));
    Store store(fixture.folder(), fixture.clock, fixture.formatter);
    AgentActivityLog log(store);
    // Both ends of the range count: 5 + 2 turns, 4 + 2 nudges, 3 + 1 answered. The hundreds of 1
    // February would show at once if the start were taken too early.
    QCOMPARE(log.totals(QStringLiteral("2025-02-03"), QStringLiteral("2025-03-04")),
             (AgentActivityLog::Totals{7, 6, 4}));
    // One day inside the recorded days at both ends, so nothing is left to add up.
    QCOMPARE(log.totals(QStringLiteral("2025-02-04"), QStringLiteral("2025-03-03")),
             AgentActivityLog::Totals{});
}

// The first row is cut off in the middle of the JSON; the others parse but break the expected
// shape. One bad field is enough to set the whole file aside.
void AgentActivityLogTest::unreadableFileIsKeptAside_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("not json") << QByteArray("{\"days\": [");
    QTest::newRow("no days") << QByteArray("{}");
    QTest::newRow("count as text")
        << QByteArray(R"({"days":[{"date":"2025-03-04","turns":"2","nudges":0,"answered":0}]})");
    QTest::newRow("not a day") << QByteArray(
        R"({"days":[{"date":"March 4","turns":2,"nudges":0,"answered":0}]})");
    QTest::newRow("fraction") << QByteArray(
        R"({"days":[{"date":"2025-03-04","turns":2.5,"nudges":0,"answered":0}]})");
}

void AgentActivityLogTest::unreadableFileIsKeptAside()
{
    QFETCH(QByteArray, bytes);
    Fixture fixture;
    fixture.writeCounts(bytes);
    Store store(fixture.folder(), fixture.clock, fixture.formatter);
    AgentActivityLog log(store);
    QVERIFY(log.days().isEmpty());
    QVERIFY(log.unreadableFileBackup().has_value());
    // The suffix is the fixture's clock in UTC, 12:00 on 4 March 2025, which makes the name
    // predictable here.
    QCOMPARE(*log.unreadableFileBackup(),
             fixture.countsPath() + QStringLiteral(".unreadable-20250304T120000Z"));
    QFile backup(*log.unreadableFileBackup());
    QVERIFY(backup.open(QIODevice::ReadOnly));
    QCOMPARE(backup.readAll(), bytes);

    // Counting starts again from zero in a new file under the usual name, with nothing taken over
    // from the unreadable one.
    log.recordTurn();
    QCOMPARE(fixture.readCounts(), (QList<Day>{Day{QStringLiteral("2025-03-04"), 1, 0, 0}}));
    // The store's own file is not affected.
    QVERIFY(!store.unreadableFileBackup().has_value());
}

// Without a folder the events still count, while the file path stays empty and the save is
// reported as not done.
void AgentActivityLogTest::withoutADataFolderCountsStayInMemory()
{
    FakeClock clock;
    Store store(QString(), clock, DayFormatter(utc));
    AgentActivityLog log(store);
    log.recordNudge();
    QCOMPARE(log.days(), (QList<Day>{Day{QStringLiteral("2025-03-04"), 0, 1, 0}}));
    QVERIFY(log.filePath().isEmpty());
    QVERIFY(!log.lastSaveSucceeded());
}

QTEST_GUILESS_MAIN(AgentActivityLogTest)
#include "tst_agentactivitylog.moc"
