#include "FakeClock.h"
#include "model/Store.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

namespace {

/// The state the child starts from: a year of history, so that every save writes a file of
/// realistic size and a kill often lands in the middle of one.
AppState seedState()
{
    FakeClock clock(QDateTime(QDate(2025, 3, 5), QTime(12, 0), Qt::UTC));
    const DayFormatter formatter(QTimeZone("UTC"));
    AppState state = Store::defaultState(clock, formatter);
    QList<DayRecord> history;
    for (int d = 365; d >= 1; --d) {
        DayRecord record;
        record.date = QDate(2025, 3, 5).addDays(-d).toString(Qt::ISODate);
        for (int a = 0; a < 12; ++a) {
            const QString id = QStringLiteral("ACTIVITY-%1").arg(a);
            record.completed.insert(id, d + a);
            record.goals.insert(id, 40);
            record.names.insert(id, QStringLiteral("Activity %1").arg(a));
        }
        history.append(record);
    }
    state.history = history;
    state.progress.completed.insert(QStringLiteral("counter"), 0);
    return state;
}

/// The state after the child's n-th save.
AppState savedState(const AppState &seed, qint64 n)
{
    AppState state = seed;
    state.progress.completed.insert(QStringLiteral("counter"), n);
    return state;
}

} // namespace

class TestCrashSafety : public QObject
{
    Q_OBJECT

private slots:
    void killedWhileSavingLeavesAWholeFile();
};

void TestCrashSafety::killedWhileSavingLeavesAWholeFile()
{
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("Brisklet"));
    const QString path = folder + QStringLiteral("/state.json");
    QVERIFY(QDir().mkpath(folder));
    const AppState seed = seedState();
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(seed.encode());
    }

    QRandomGenerator random(20261218);
    QElapsedTimer budget;
    budget.start();
    int kills = 0;
    int midWrite = 0;
    int readsWhileWriting = 0;
    qint64 last = 0;
    const int wanted = 1000;
    while (kills < wanted && budget.elapsed() < 150'000) {
        QProcess child;
        child.setProgram(QStringLiteral(BRISKLET_SAVECHILD));
        child.setArguments({folder});
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start();
        QVERIFY(child.waitForStarted());
        QVERIFY(child.waitForReadyRead(20'000));
        // Let it save for a random while (up to about 25 ms, a handful of saves), reading the
        // file as an agent-side reader would while it is being replaced.
        const qint64 delay = random.bounded(25'000); // microseconds
        QElapsedTimer waited;
        waited.start();
        while (waited.nsecsElapsed() / 1000 < delay) {
            if (kills % 10 == 0) {
                QFile file(path);
                QVERIFY(file.open(QIODevice::ReadOnly));
                QVERIFY2(AppState::decode(file.readAll()), "a reader saw a partial file");
                ++readsWhileWriting;
            }
        }
        ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished(20'000));
        ++kills;

        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), "the state file is gone after a kill");
        const auto state = AppState::decode(file.readAll());
        QVERIFY2(state, "the state file does not parse after a kill");
        const qint64 n = state->progress.amountFor(QStringLiteral("counter"));
        QVERIFY(n >= last);
        QCOMPARE(*state, savedState(seed, n));
        midWrite += n == last ? 1 : 0;
        last = n;
    }
    qInfo("%d kills in %lld ms, %lld saves in all, %d kills without a completed save since the "
          "last, %d reads while writing",
          kills, budget.elapsed(), last, midWrite, readsWhileWriting);
    QVERIFY2(kills >= 200, "too few kills in the time budget to say anything");
    QVERIFY(last > 0);

    // QSaveFile writes into a file without a name and names it only to rename it into place; a
    // kill between those two calls leaves a whole state, owner only, under a random name. The
    // store cannot tell such a file from one of the user's, so it stays.
    FakeClock clock(QDateTime(QDate(2025, 3, 5), QTime(12, 0), Qt::UTC));
    const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    Store store(folder, clock, DayFormatter(QTimeZone("UTC")));
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), before);
    QVERIFY(before.contains(QStringLiteral("state.json")));
    qInfo("%lld files left beside the state file", qint64(before.size() - 1));
    for (const QString &name : before) {
        const QString left = QDir(folder).filePath(name);
        QFile file(left);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY2(AppState::decode(file.readAll()), qPrintable(name));
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                QFileDevice::WriteOther | QFileDevice::ExeOther;
        QCOMPARE(QFileInfo(left).permissions() & others, QFileDevice::Permissions());
    }
}

QTEST_GUILESS_MAIN(TestCrashSafety)
#include "tst_crashsafety.moc"
