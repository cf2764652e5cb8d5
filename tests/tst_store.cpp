/*
 * Checks how a Store loads, repairs, rolls over and saves its state, and the rules by which it
 * counts days, goals, streaks and completions. Most tests prepare a temporary folder and a fake
 * clock through Fixture and then open a store, which reads state.json, archives a past day and
 * writes the result while it is being built. For that reason the file, the modes and usually the
 * clock must be set before open(). Tests then compare the state in memory with the one decoded
 * from disk. Tests that concern only the rules use a store without a folder.
 */
#include "FakeClock.h"
#include "FileBytes.h"
#include "FileMode.h"
#include "FullDisk.h"
#include "model/Store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <limits>
#include <sys/resource.h>
#include <unistd.h>

using Amounts = QMap<QString, qint64>;

namespace {

// In early March Berlin is one hour ahead of UTC, which lets the day key tests tell a local date
// from a UTC one.
const QTimeZone berlin("Europe/Berlin");

QDateTime berlinTime(int y, int m, int d, int h, int min = 0, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s), berlin);
}

// The defaults suit most rows: 10 per alert and enabled. The name is derived from the id so that
// archived names can be checked against it.
Exercise activity(const QString &id, qint64 goal, qint64 amount = 10, bool enabled = true)
{
    return Exercise{
        id,          id + QStringLiteral(" name"), Exercise::Kind::reps, amount, goal, enabled,
        std::nullopt};
}

/// A folder, a clock and a zone for one store, and the means to write its file beforehand.
struct Fixture
{
    // Deletes the whole tree when the fixture goes. Tests create the store after the fixture, so
    // the store is gone by then.
    QTemporaryDir root;
    FakeClock clock{berlinTime(2025, 3, 5, 12)};
    DayFormatter formatter{berlin};

    // Neither "data" nor the folder below it exists at first, so a first launch has to create both
    // levels.
    QString folder() const { return root.filePath(QStringLiteral("data/Brisklet")); }
    QString statePath() const { return folder() + QStringLiteral("/state.json"); }

    // QVERIFY returns only from this helper. If the write fails, the test is marked as failed but
    // its remaining lines still run.
    void writeState(const QByteArray &bytes) const { QVERIFY(writeBytes(statePath(), bytes)); }
    // Uses the store's own encoding, so a state written this way has the very bytes a save of the
    // same state would produce.
    void writeState(const AppState &state) const { writeState(state.encode()); }

    /// A state from yesterday (2025-03-04) with the given activities and amounts.
    AppState yesterday(const QList<Exercise> &exercises, const QMap<QString, qint64> &done) const
    {
        // Starting from the default state keeps the settings valid, the server token included, so
        // opening changes nothing in them.
        AppState state = Store::defaultState(clock, formatter);
        state.exercises = exercises;
        // The clock stands at 5 March, so this date alone makes the next open() roll the day over.
        state.progress = DailyProgress{QStringLiteral("2025-03-04"), done};
        // The streak last grew on 3 March. With the goals met on 4 March it becomes 4, otherwise
        // 0; the longest of 7 is high enough to stay untouched by both.
        state.streak = Streak{3, 7, QStringLiteral("2025-03-03")};
        return state;
    }

    // Building the store does the loading, the rollover and the first save. Calling this twice on
    // one fixture acts as a second launch on the same folder. The fixture must outlive the store,
    // which keeps reading its clock.
    std::unique_ptr<Store> open() const
    {
        return std::make_unique<Store>(folder(), clock, formatter);
    }

    // A missing or undecodable file gives an empty AppState, so a bad save shows up as a failed
    // comparison.
    AppState onDisk() const
    {
        return AppState::decode(readBytes(statePath())).value_or(AppState{});
    }
};

} // namespace

// No test leaves anything behind for another: those that touch the disk each have their own
// temporary folder, so the slots can run singly or in any order.
class TestStore : public QObject
{
    Q_OBJECT

private slots:
    void firstLaunchWritesTheDefaultState();
    void tightensPermissionsOfAnExistingFile();
    void launchRewritesOnlyWhatDiffers_data();
    void launchRewritesOnlyWhatDiffers();
    void closesAnExistingFolderToOthers_data();
    void closesAnExistingFolderToOthers();
    void neverWritesIntoAnotherUsersFolder();
    void keepsAnUnreadableFileBeside();
    void missingFileLeavesNoBackup();
    void oversizedFileIsSetAside();
    void unusableTokenIsReplacedAndSaved_data();
    void unusableTokenIsReplacedAndSaved();
    void runsInMemoryWithoutAUsableFolder();
    void failedSaveIsObservableAndTheNextSaveWritesAll();
    void fullDiskKeepsTheOldFile();
    void leavesEveryOtherFileInTheFolder();
    void dayKey_data();
    void dayKey();
    void allGoalsMet_data();
    void allGoalsMet();
    void rolloverAtLaunch_data();
    void rolloverAtLaunch();
    void rolloverAfterResetHourChange();
    void historyKeepsAYear();
    void archivingADateAgainReplacesIt();
    void recordCompletion_data();
    void recordCompletion();
    void recordCompletionRollsOverFirst();
    void replaceExercisesDropsOnlyRemovedEntries();
    void nextExercise_data();
    void nextExercise();
    void randomRotationPicksOnlyCandidates();
    void resetKeepsSettings();
    void announcesEachChangeOnce();
};

void TestStore::firstLaunchWritesTheDefaultState()
{
    Fixture f;
    auto store = f.open();
    QVERIFY(QFileInfo(f.folder()).isDir());
    // The folder is 0700 and the file 0600, since the file holds the server token.
    QCOMPARE(fileMode(f.folder()),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(fileMode(f.statePath()), QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    QFile file(f.statePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // Optional values that are not set must be left out of the file, not written as null.
    QVERIFY(!text.contains("null"));
    // The empty history is still written as an array, and the line break shows that the JSON is
    // indented.
    QVERIFY(text.contains("\"history\": [\n"));
    QVERIFY(text.contains("\"soundEnabled\": true"));

    const AppState state = f.onDisk();
    QCOMPARE(state, store->state());
    QCOMPARE(state.exercises.size(), 1);
    const Exercise &pushUps = state.exercises.first();
    QCOMPARE(pushUps.name, QStringLiteral("Push-ups"));
    QCOMPARE(pushUps.kind, Exercise::Kind::reps);
    QCOMPARE(pushUps.amountPerAlert, 10);
    QCOMPARE(pushUps.dailyGoal, 40);
    QVERIFY(pushUps.enabled);
    // Ids and tokens are random, so only their form is checked: a UUID in upper case without
    // braces.
    const QRegularExpression uuid(
        QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    QVERIFY(uuid.match(pushUps.id).hasMatch());
    QVERIFY(uuid.match(state.settings.serverToken).hasMatch());
    QVERIFY(state.settings.serverPort >= 51800 && state.settings.serverPort <= 52200);
    QCOMPARE(state.settings.cooldownMinutes, 10);
    QCOMPARE(state.progress.date, QStringLiteral("2025-03-05"));
    // The optional must hold a list, and that list must be empty; a missing history would not do.
    QVERIFY(state.history && state.history->isEmpty());
    QCOMPARE(state.streak, Streak{});
    QVERIFY(!store->unreadableFileBackup());
    QVERIFY(store->lastSaveSucceeded());
}

void TestStore::tightensPermissionsOfAnExistingFile()
{
    Fixture f;
    f.writeState(Store::defaultState(f.clock, f.formatter));
    // Loosens the file to 0644. The content is already current, so the mode is the one thing the
    // launch has to correct.
    QVERIFY(QFile::setPermissions(f.statePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                     QFileDevice::ReadGroup |
                                                     QFileDevice::ReadOther));
    auto store = f.open();
    QCOMPARE(fileMode(f.statePath()), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void TestStore::launchRewritesOnlyWhatDiffers_data()
{
    QTest::addColumn<bool>("fromYesterday");
    QTest::addColumn<QByteArray>("appended");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("written");
    // Modes travel through the table as int and are turned back into Permissions in the test.
    const int ownerOnly = int(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QTest::newRow("as the last run left it") << false << QByteArray() << ownerOnly << false;
    QTest::newRow("the day rolled over") << true << QByteArray() << ownerOnly << true;
    // A trailing newline decodes to the same state, yet the file must be rewritten: the bytes are
    // what counts, not the decoded values.
    QTest::newRow("the same state in other bytes")
        << false << QByteArray("\n") << ownerOnly << true;
    QTest::newRow("readable by others")
        << false << QByteArray() << (ownerOnly | int(QFileDevice::ReadGroup)) << true;
}

void TestStore::launchRewritesOnlyWhatDiffers()
{
    QFETCH(bool, fromYesterday);
    QFETCH(QByteArray, appended);
    QFETCH(int, mode);
    QFETCH(bool, written);
    Fixture f;
    const AppState state = fromYesterday ? f.yesterday({activity(QStringLiteral("a"), 40)}, {})
                                         : Store::defaultState(f.clock, f.formatter);
    f.writeState(state.encode() + appended);
    QVERIFY(QFile::setPermissions(f.statePath(), QFileDevice::Permissions(mode)));
    // A date far in the past makes a rewrite visible. With the real time, a write shortly after
    // the preparation might leave the timestamp looking the same.
    const QDateTime longAgo(QDate(2020, 1, 1), QTime(0, 0), QTimeZone::utc());
    {
        // The time is set through an open file, and the inner block closes it again before the
        // store starts.
        QFile file(f.statePath());
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(longAgo, QFileDevice::FileModificationTime));
    }

    auto store = f.open();
    // The time differs from the old one exactly when the row expects a write. In every row the
    // bytes and the mode must end up as a save would leave them.
    QCOMPARE(QFileInfo(f.statePath()).lastModified() != longAgo, written);
    QCOMPARE(readBytes(f.statePath()), store->state().encode());
    QCOMPARE(fileMode(f.statePath()), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QVERIFY(store->lastSaveSucceeded());
}

void TestStore::closesAnExistingFolderToOthers_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<bool>("withStateFile");
    const int owner = int(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QTest::newRow("0777") << int(allModeBits) << false;
    QTest::newRow("0755") << (owner | int(QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                                          QFileDevice::ReadOther | QFileDevice::ExeOther))
                          << false;
    QTest::newRow("0730 with a state file")
        << (owner | int(QFileDevice::WriteGroup | QFileDevice::ExeGroup)) << true;
    // Here a right is missing, not one too many: without write permission on the folder its owner
    // cannot create a file in it, so the mode has to be corrected before the save.
    QTest::newRow("0500") << int(QFileDevice::ReadOwner | QFileDevice::ExeOwner) << false;
}

void TestStore::closesAnExistingFolderToOthers()
{
    QFETCH(int, before);
    QFETCH(bool, withStateFile);
    Fixture f;
    QDir().mkpath(f.folder());
    if (withStateFile) {
        f.writeState(Store::defaultState(f.clock, f.formatter));
    }
    // The mode is set last, so the preparation itself does not depend on it.
    QVERIFY(QFile::setPermissions(f.folder(), QFileDevice::Permissions(before)));
    auto store = f.open();
    QCOMPARE(fileMode(f.folder()),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY(store->lastSaveSucceeded());
}

void TestStore::neverWritesIntoAnotherUsersFolder()
{
    // Root is also what makes the test meaningful: it could write into the folder whatever the
    // mode, so an empty folder at the end shows that the store held back on its own.
    if (::geteuid() != 0) {
        QSKIP("giving a folder to another user takes root");
    }
    Fixture f;
    QDir().mkpath(f.folder());
    const QByteArray native = QFile::encodeName(f.folder());
    // The id only has to differ from 0, the user running the test at this point.
    QCOMPARE(::chown(native.constData(), 65534, 65534), 0);
    QVERIFY(QFile::setPermissions(f.folder(), allModeBits));

    // Swallows the expected warning once, and fails the test if it does not come.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^Brisklet: the data folder .*Brisklet "
                                                           "belongs to another user")));
    // Any further warning fails the test, so opening, recording and saving together may warn only
    // once.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    auto store = f.open();
    store->recordCompletion(store->state().exercises.first());
    store->save();

    // The empty path shows that the store has given up on the folder. It still counts in memory,
    // where the completion adds 10.
    QVERIFY(store->stateFilePath().isEmpty());
    QVERIFY(!store->lastSaveSucceeded());
    QCOMPARE(store->state().progress.amountFor(store->state().exercises.first().id), 10);
    // Hidden entries are listed too, so a leftover temporary file would not escape.
    QCOMPARE(QDir(f.folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
    // Not ours: its mode stays as its owner set it.
    QCOMPARE(fileMode(f.folder()), allModeBits);
}

void TestStore::keepsAnUnreadableFileBeside()
{
    Fixture f;
    const QByteArray garbage = "{\"exercises\": [ this is not a state";
    f.writeState(garbage);
    // The backup name carries the time in UTC: 08:30 here, although clocks in Berlin show 09:30.
    f.clock.set(QDateTime(QDate(2026, 12, 18), QTime(8, 30), Qt::UTC));
    auto store = f.open();

    const QString expected = f.statePath() + QStringLiteral(".unreadable-20261218T083000Z");
    QCOMPARE(store->unreadableFileBackup(), expected);
    QFile kept(expected);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), garbage);
    // The store went on with a fresh state and wrote it.
    QCOMPARE(f.onDisk(), store->state());

    // A second unreadable file in the same second does not overwrite the first backup.
    f.writeState(QByteArray("also broken"));
    // The clock has not moved, so the name built from the time is already taken and another one
    // must be found.
    auto again = f.open();
    QVERIFY(again->unreadableFileBackup());
    QVERIFY(*again->unreadableFileBackup() != expected);
    // The earlier readAll left the position at the end of the file, so it goes back to the start
    // before the second comparison.
    QVERIFY(kept.seek(0));
    QCOMPARE(kept.readAll(), garbage);
}

void TestStore::oversizedFileIsSetAside()
{
    Fixture f;
    AppState state = Store::defaultState(f.clock, f.formatter);
    // A value other than the default of 10 marks this state. Finding 10 after the launch shows
    // that the oversized file was not used.
    state.settings.cooldownMinutes = 42;
    // Valid JSON all the same: only its size makes it unreadable.
    QByteArray bytes = state.encode();
    // Fills up with blanks, which JSON allows after the value, to exactly one byte over the limit.
    bytes.append(QByteArray(Store::maxStateFileBytes + 1 - bytes.size(), ' '));
    f.writeState(bytes);
    auto store = f.open();
    QVERIFY(store->unreadableFileBackup());
    // The backup keeps the full length, while the new state.json is small again.
    QCOMPARE(QFileInfo(*store->unreadableFileBackup()).size(), Store::maxStateFileBytes + 1);
    QCOMPARE(store->state().settings.cooldownMinutes, 10);
    QVERIFY(QFileInfo(f.statePath()).size() < 4096);
}

void TestStore::unusableTokenIsReplacedAndSaved_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<bool>("kept");

    QTest::newRow("generated") << "9F1C2B7A-0D4E-4C1B-8A77-3E5D6F708192" << true;
    // Sixteen characters is the shortest length accepted; the row with fifteen marks the other
    // side of the limit.
    QTest::newRow("sixteen characters") << "abcdefghij-12345" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("fifteen characters") << "abcdefghij-1234" << false;
    // This token and the one beyond ASCII have sixteen characters, so the length does not explain
    // why they are refused; the blank and the é do.
    QTest::newRow("blank inside") << "abcdefghij 12345" << false;
    // Blanks around a good token are not trimmed away. The whole token is replaced.
    QTest::newRow("surrounding blanks") << " abcdefghij-12345 " << false;
    QTest::newRow("line break") << "abcdefghij-12345\nX-Other: 1" << false;
    QTest::newRow("beyond ASCII") << "abcdefghij-1234\u00e9" << false;
}

void TestStore::unusableTokenIsReplacedAndSaved()
{
    QFETCH(QString, token);
    QFETCH(bool, kept);
    Fixture f;
    AppState state = Store::defaultState(f.clock, f.formatter);
    state.settings.serverToken = token;
    f.writeState(state);

    auto store = f.open();
    const QString now = store->state().settings.serverToken;
    QVERIFY(Settings::isUsableServerToken(now));
    QCOMPARE(now == token, kept);
    // The replacement must reach the disk, or the next launch would find the unusable token again.
    QCOMPARE(f.onDisk().settings.serverToken, now);
    // A bad token costs only the token: the rest of the file is still read and no backup is made.
    QVERIFY(!store->unreadableFileBackup());
}

void TestStore::missingFileLeavesNoBackup()
{
    Fixture f;
    auto store = f.open();
    QVERIFY(!store->unreadableFileBackup());
    // After a first launch the folder holds the state file and nothing else, neither a backup nor
    // a temporary file.
    QCOMPARE(QDir(f.folder()).entryList(QDir::Files), QStringList{QStringLiteral("state.json")});
}

void TestStore::runsInMemoryWithoutAUsableFolder()
{
    Fixture f;
    // No folder at all.
    Store memoryOnly(QString(), f.clock, f.formatter);
    // An empty folder name means there is no state file. Completions still count, but the save is
    // reported as not successful.
    QVERIFY(memoryOnly.stateFilePath().isEmpty());
    memoryOnly.recordCompletion(memoryOnly.state().exercises.first());
    QCOMPARE(memoryOnly.state().progress.amountFor(memoryOnly.state().exercises.first().id), 10);
    QVERIFY(!memoryOnly.lastSaveSucceeded());

    // A folder that cannot be created because a file stands where its parent should be.
    QFile blocker(f.root.filePath(QStringLiteral("data")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The folder would be data/Brisklet, and "data" is now a file, so creating it fails for every
    // user, root included.
    Store blocked(f.folder(), f.clock, f.formatter);
    QVERIFY(!blocked.lastSaveSucceeded());
    // The file in the way must stay where it is; the store may not remove it to make room.
    QCOMPARE(QDir(f.root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("data")});
}

void TestStore::failedSaveIsObservableAndTheNextSaveWritesAll()
{
    Fixture f;
    auto store = f.open();
    // A folder where the file should be makes every write fail (also for root, who ignores
    // permissions).
    QVERIFY(QFile::remove(f.statePath()));
    // A file cannot replace a folder of the same name, so the save fails at its destination.
    QVERIFY(QDir().mkdir(f.statePath()));
    // Kept as a copy, so the same activity can be recorded again after the state has changed.
    const Exercise pushUps = store->state().exercises.first();
    store->recordCompletion(pushUps);
    QVERIFY(!store->lastSaveSucceeded());
    QVERIFY(!store->lastSaveError().isEmpty());
    // A failed save does not undo the completion in memory.
    QCOMPARE(store->state().progress.amountFor(pushUps.id), 10);

    QVERIFY(QDir().rmdir(f.statePath()));
    store->recordCompletion(pushUps);
    QVERIFY(store->lastSaveSucceeded());
    // Each save writes the whole state, so the 10 from the failed attempt arrive together with the
    // new 10.
    QCOMPARE(f.onDisk().progress.amountFor(pushUps.id), 20);
}

void TestStore::fullDiskKeepsTheOldFile()
{
    Fixture f;
    auto store = f.open();
    // Keeps the bytes of the first save, to compare them with the file after the failed one.
    const QByteArray before = [&] {
        QFile file(f.statePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    const Exercise pushUps = store->state().exercises.first();
    bool failed = false;
    {
        // The shortage lasts until the end of this block. The outcome is carried out in a variable
        // and checked after it, when files can be written again.
        const FullDisk disk(64);
        QVERIFY(disk.active());
        store->recordCompletion(pushUps);
        failed = !store->lastSaveSucceeded();
    }

    QVERIFY(failed);
    QFile file(f.statePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The old file must be whole, not cut short or half replaced, and no partial file may lie
    // beside it.
    QCOMPARE(file.readAll(), before);
    QCOMPARE(QDir(f.folder()).entryList(QDir::Files), QStringList{QStringLiteral("state.json")});
    // No new completion is recorded here. The 10 found on disk afterwards come from the state that
    // stayed in memory.
    store->save();
    QVERIFY(store->lastSaveSucceeded());
    QCOMPARE(f.onDisk().progress.amountFor(pushUps.id), 10);
}

void TestStore::leavesEveryOtherFileInTheFolder()
{
    Fixture f;
    QDir().mkpath(f.folder());
    // The user's own copies, whatever they are called: the store made none of them, so none of
    // them is its to delete (an interrupted save leaves no named file behind on Linux).
    const QStringList foreign{QStringLiteral("state.json.backup"),
                              QStringLiteral("state.json.before"),
                              QStringLiteral("state.json.2025v1"),
                              QStringLiteral("state.json.Ab12Cd"),
                              QStringLiteral("state.json.unreadable-20250101T000000Z"),
                              QStringLiteral("brisklet-hook.sh.Ab12Cd"),
                              QStringLiteral("notes.txt")};
    // Each file contains its own name, so a swapped or overwritten file would be noticed as well
    // as a deleted one.
    for (const QString &name : foreign) {
        QFile file(f.folder() + QLatin1Char('/') + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The names are plain ASCII, so the number of bytes written equals the number of
        // characters.
        QCOMPARE(file.write(name.toUtf8()), name.size());
    }
    auto store = f.open();
    store->recordCompletion(store->state().exercises.first());
    QStringList left = QDir(f.folder()).entryList(QDir::Files | QDir::Hidden);
    QStringList expected = foreign;
    expected.append(QStringLiteral("state.json"));
    // Both lists are sorted the same way, because a folder listing need not follow the order in
    // which the names were written down.
    left.sort();
    expected.sort();
    QCOMPARE(left, expected);
    for (const QString &name : foreign) {
        QFile file(f.folder() + QLatin1Char('/') + name);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), name.toUtf8());
    }
}

void TestStore::dayKey_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<qint64>("resetHour");
    QTest::addColumn<QString>("key");

    QTest::newRow("midnight reset, late evening")
        << berlinTime(2025, 3, 4, 23, 59) << 0LL << "2025-03-04";
    QTest::newRow("midnight reset, just after")
        << berlinTime(2025, 3, 5, 0, 0) << 0LL << "2025-03-05";
    // The rows fit a local time moved back by the reset hour: 03:59 less 4 hours is 23:59 on 4
    // March, and 04:00 is midnight on 5 March.
    QTest::newRow("reset at 4, one minute before")
        << berlinTime(2025, 3, 5, 3, 59) << 4LL << "2025-03-04";
    QTest::newRow("reset at 4, on the hour") << berlinTime(2025, 3, 5, 4, 0) << 4LL << "2025-03-05";
    // 23:30 UTC is 00:30 in Berlin, already the next day.
    QTest::newRow("local date, not UTC")
        << QDateTime(QDate(2025, 3, 4), QTime(23, 30), Qt::UTC) << 0LL << "2025-03-05";
    // Taking away -2 hours adds two: 23:00 becomes 01:00 on 5 March.
    QTest::newRow("negative reset hour moves forward")
        << berlinTime(2025, 3, 4, 23) << -2LL << "2025-03-05";
    // 01:00 less 2 hours is 23:00 on 31 December, so the year changes with the day.
    QTest::newRow("year boundary") << berlinTime(2026, 1, 1, 1) << 2LL << "2025-12-31";
    // Values only a hand-edited file holds: a key, and no crash or overflow.
    QTest::newRow("largest reset hour")
        << berlinTime(2025, 3, 5, 12) << std::numeric_limits<qint64>::max() << "<any>";
    QTest::newRow("smallest reset hour")
        << berlinTime(2025, 3, 5, 12) << std::numeric_limits<qint64>::min() << "<any>";
}

void TestStore::dayKey()
{
    QFETCH(QDateTime, now);
    QFETCH(qint64, resetHour);
    QFETCH(QString, key);
    Fixture f;
    f.clock.set(now);
    Store store(QString(), f.clock, f.formatter);
    store.update([&](AppState &s) { s.settings.resetHour = resetHour; });
    const QString today = store.todayKey();
    // For the extreme reset hours no particular date is expected. The key must exist, a rollover
    // must settle on that same key, and the stored hour must stay as it was, not be pulled into a
    // normal range.
    if (key == QLatin1String("<any>")) {
        QVERIFY(!today.isEmpty());
        store.rolloverIfNeeded();
        QCOMPARE(store.state().progress.date, today);
        QCOMPARE(store.state().settings.resetHour, resetHour);
    } else {
        QCOMPARE(today, key);
    }
}

void TestStore::allGoalsMet_data()
{
    QTest::addColumn<QList<Exercise>>("exercises");
    QTest::addColumn<Amounts>("done");
    QTest::addColumn<bool>("met");

    const QList<Exercise> two{activity(QStringLiteral("A"), 40), activity(QStringLiteral("B"), 20)};
    QTest::newRow("every goal met") << two << Amounts{{"A", 40}, {"B", 25}} << true;
    QTest::newRow("one short by 1") << two << Amounts{{"A", 40}, {"B", 19}} << false;
    QTest::newRow("one missing") << two << Amounts{{"A", 40}} << false;
    QTest::newRow("a disabled one does not count")
        << QList<Exercise>{activity(QStringLiteral("A"), 40),
                           activity(QStringLiteral("B"), 20, 10, false)}
        << Amounts{{"A", 40}} << true;
    // With nothing to meet the answer is no, although every one of zero goals could be called met.
    // Otherwise a day without enabled activities would extend the streak.
    QTest::newRow("none enabled") << QList<Exercise>{activity(QStringLiteral("A"), 40, 10, false)}
                                  << Amounts{{"A", 40}} << false;
    QTest::newRow("no activity") << QList<Exercise>{} << Amounts{} << false;
}

void TestStore::allGoalsMet()
{
    QFETCH(QList<Exercise>, exercises);
    QFETCH(Amounts, done);
    QFETCH(bool, met);
    AppState state;
    state.exercises = exercises;
    state.progress = DailyProgress{QStringLiteral("2025-03-05"), done};
    // The function is static and needs only a state, so no store or clock is involved.
    QCOMPARE(Store::allGoalsMet(state), met);
}

void TestStore::rolloverAtLaunch_data()
{
    QTest::addColumn<QString>("progressDate");
    QTest::addColumn<QList<Exercise>>("exercises");
    QTest::addColumn<Amounts>("done");
    QTest::addColumn<bool>("archived");
    QTest::addColumn<bool>("allMet");
    QTest::addColumn<qint64>("current");
    QTest::addColumn<qint64>("longest");
    QTest::addColumn<QString>("lastCompleted");
    QTest::addColumn<Streak>("streakBefore");

    const QList<Exercise> two{activity(QStringLiteral("A"), 40), activity(QStringLiteral("B"), 20)};
    const QMap<QString, qint64> bothMet{{QStringLiteral("A"), 40}, {QStringLiteral("B"), 25}};
    const QMap<QString, qint64> oneShort{{QStringLiteral("A"), 40}, {QStringLiteral("B"), 19}};
    const Streak was{3, 7, QStringLiteral("2025-03-03")};
    const Streak atLongest{7, 7, QStringLiteral("2025-03-03")};

    // The streak goes from 3 to 4 and the day becomes the last completed one; the longest stays at
    // 7.
    QTest::newRow("yesterday, every goal met")
        << "2025-03-04" << two << bothMet << true << true << 4LL << 7LL << "2025-03-04" << was;
    // B has 19 of 20. The day is archived all the same, the current streak falls to 0, and the
    // longest and the last completed date stay.
    QTest::newRow("yesterday, one goal short by 1")
        << "2025-03-04" << two << oneShort << true << false << 0LL << 7LL << "2025-03-03" << was;
    // The missing days between 1 and 5 March are neither archived nor held against the streak: one
    // rollover, one step from 3 to 4.
    QTest::newRow("four days old counts once")
        << "2025-03-01" << two << bothMet << true << true << 4LL << 7LL << "2025-03-01" << was;
    // The amounts are discarded with no record, and the streak still ends at 0.
    QTest::newRow("no enabled activity archives nothing")
        << "2025-03-04" << QList<Exercise>{activity(QStringLiteral("A"), 40, 10, false)} << bothMet
        << false << false << 0LL << 7LL << "2025-03-03" << was;
    QTest::newRow("a disabled activity has no goal")
        << "2025-03-04"
        << QList<Exercise>{activity(QStringLiteral("A"), 40),
                           activity(QStringLiteral("B"), 20, 10, false)}
        << QMap<QString, qint64>{{QStringLiteral("A"), 40}} << true << true << 4LL << 7LL
        << "2025-03-04" << was;
    // The progress is dated one day after the clock. A rollover therefore needs only a different
    // date, not an older one.
    QTest::newRow("clock set back a day")
        << "2025-03-06" << two << oneShort << true << false << 0LL << 7LL << "2025-03-03" << was;
    // The longest streak grows with a current one that passes it, and only then.
    QTest::newRow("streak passes the longest") << "2025-03-04" << two << bothMet << true << true
                                               << 8LL << 8LL << "2025-03-04" << atLongest;
    // From an empty streak, both the current and the longest become 1.
    QTest::newRow("first completed day ever")
        << "2025-03-04" << two << bothMet << true << true << 1LL << 1LL << "2025-03-04" << Streak{};
    QTest::newRow("longest streak kept when the day falls short")
        << "2025-03-04" << two << oneShort << true << false << 0LL << 7LL << "2025-03-03"
        << atLongest;
}

void TestStore::rolloverAtLaunch()
{
    QFETCH(QString, progressDate);
    QFETCH(QList<Exercise>, exercises);
    QFETCH(Amounts, done);
    QFETCH(bool, archived);
    QFETCH(bool, allMet);
    QFETCH(qint64, current);
    QFETCH(qint64, longest);
    QFETCH(QString, lastCompleted);
    QFETCH(Streak, streakBefore);

    Fixture f;
    AppState before = f.yesterday(exercises, done);
    // Replaces the date and the streak that the fixture set, so that each row decides both.
    before.progress.date = progressDate;
    before.streak = streakBefore;
    f.writeState(before);
    auto store = f.open();
    const AppState &after = store->state();

    QCOMPARE(after.historyOrEmpty().size(), archived ? 1 : 0);
    if (archived) {
        // The optional history is dereferenced only when the row expects a record, and so a list.
        const DayRecord &record = after.history->last();
        QCOMPARE(record.date, progressDate);
        QCOMPARE(record.allGoalsMet, allMet);
        QCOMPARE(record.completed, done);
        for (const Exercise &e : exercises) {
            // Goals and names are archived for enabled activities only; for a disabled one the
            // name lookup falls back to an empty string. The amounts are kept as they were,
            // whether enabled or not.
            QCOMPARE(record.goals.contains(e.id), e.enabled);
            QCOMPARE(record.names.value(e.id), e.enabled ? e.name : QString());
        }
    }
    QCOMPARE(after.streak.current, current);
    QCOMPARE(after.streak.longest, longest);
    QCOMPARE(after.streak.lastCompletedDate, lastCompleted);
    QCOMPARE(after.progress, (DailyProgress{QStringLiteral("2025-03-05"), {}}));
    // The launch saved the rolled-over state.
    QCOMPARE(f.onDisk(), after);
}

void TestStore::rolloverAfterResetHourChange()
{
    Fixture f;
    // At 02:00 with a reset at midnight the day is 5 March. Moving the reset to 04:00 turns the
    // same moment into 4 March.
    f.clock.set(berlinTime(2025, 3, 5, 2));
    auto store = f.open();
    const QString id = store->state().exercises.first().id;
    store->recordCompletion(store->state().exercises.first());
    store->update([](AppState &s) { s.settings.resetHour = 4; });
    // The day goes backwards here: 5 March is archived with its 10, and the new progress is dated
    // 4 March.
    store->rolloverIfNeeded();
    QCOMPARE(store->state().history->last().date, QStringLiteral("2025-03-05"));
    QCOMPARE(store->state().history->last().completed.value(id), 10);
    QCOMPARE(store->state().progress.date, QStringLiteral("2025-03-04"));
}

void TestStore::historyKeepsAYear()
{
    Fixture f;
    AppState state = f.yesterday({activity(QStringLiteral("A"), 40)}, {});
    QList<DayRecord> history;
    // Fills the history to its limit from 1 March 2024 on. The limit must not exceed 368 for this
    // test, because 368 days later is 4 March 2025, the date the launch archives.
    for (int i = 0; i < Store::historyLimit; ++i) {
        history.append(
            DayRecord{QDate(2024, 3, 1).addDays(i).toString(Qt::ISODate), {}, {}, {}, false});
    }
    state.history = history;
    f.writeState(state);
    auto store = f.open();
    QCOMPARE(store->state().history->size(), Store::historyLimit);
    // The launch adds one record to a full history, so the oldest is dropped and the second one
    // moves to the front.
    QCOMPARE(store->state().history->first().date, history.at(1).date);
    QCOMPARE(store->state().history->last().date, QStringLiteral("2025-03-04"));
}

void TestStore::archivingADateAgainReplacesIt()
{
    Fixture f;
    AppState state = f.yesterday({activity(QStringLiteral("A"), 40)}, {{QStringLiteral("A"), 5}});
    // The entry for 4 March is already there with an amount of 1, followed by a later date, as
    // after a clock that was set back.
    state.history = QList<DayRecord>{
        DayRecord{QStringLiteral("2025-03-04"), {{QStringLiteral("A"), 1}}, {}, {}, false},
        DayRecord{QStringLiteral("2025-03-10"), {}, {}, {}, false}};
    f.writeState(state);
    auto store = f.open();
    const QList<DayRecord> history = *store->state().history;
    QCOMPARE(history.size(), 2);
    // The old entry is removed and the new one goes to the end, so the history follows the order
    // of archiving, not the dates.
    QCOMPARE(history.first().date, QStringLiteral("2025-03-10"));
    QCOMPARE(history.last().date, QStringLiteral("2025-03-04"));
    QCOMPARE(history.last().completed.value(QStringLiteral("A")), 5);
}

void TestStore::recordCompletion_data()
{
    QTest::addColumn<qint64>("before");
    QTest::addColumn<qint64>("amount");
    QTest::addColumn<qint64>("after");
    QTest::newRow("not capped at the goal") << 38LL << 10LL << 48LL;
    // The -1 stands for "no entry yet": the test then inserts nothing, and the 10 must count from
    // zero.
    QTest::newRow("first of the day") << -1LL << 10LL << 10LL;
    // Adding 10 to a value 3 below the maximum stops at the maximum and does not wrap to a
    // negative number. The last row does the same at the lower end.
    QTest::newRow("saturates at the 64-bit limit")
        << std::numeric_limits<qint64>::max() - 3 << 10LL << std::numeric_limits<qint64>::max();
    QTest::newRow("negative amount from a hand-edited file")
        << std::numeric_limits<qint64>::min() + 3 << -10LL << std::numeric_limits<qint64>::min();
}

void TestStore::recordCompletion()
{
    QFETCH(qint64, before);
    QFETCH(qint64, amount);
    QFETCH(qint64, after);
    Fixture f;
    auto store = f.open();
    Exercise e = store->state().exercises.first();
    // Leaves out only the -1 marker; the large negative value of the last row is still inserted.
    if (before >= 0 || before < -1) {
        store->update([&](AppState &s) { s.progress.completed.insert(e.id, before); });
    }
    // The amount comes from the activity passed in, not from the list.
    e.amountPerAlert = amount;
    store->recordCompletion(e);
    QCOMPARE(store->state().progress.amountFor(e.id), after);
    // The file must carry all 64 bits. A double holds whole numbers exactly only up to 2^53, so
    // the extreme rows would come back changed if they passed through one.
    QCOMPARE(f.onDisk().progress.amountFor(e.id), after);
}

void TestStore::recordCompletionRollsOverFirst()
{
    Fixture f;
    // Ten seconds before midnight, so the first completion belongs to 4 March.
    f.clock.set(berlinTime(2025, 3, 4, 23, 59, 50));
    auto store = f.open();
    const Exercise e = store->state().exercises.first();
    store->recordCompletion(e);
    // Takes the clock past midnight without a rollover being asked for. The second completion must
    // archive the old day with its 10 before it credits its own 10 to 5 March.
    f.clock.advance(20);
    store->recordCompletion(e);
    QCOMPARE(store->state().progress.date, QStringLiteral("2025-03-05"));
    QCOMPARE(store->state().progress.amountFor(e.id), 10);
    QCOMPARE(store->state().history->last().completed.value(e.id), 10);
}

void TestStore::replaceExercisesDropsOnlyRemovedEntries()
{
    Fixture f;
    auto store = f.open();
    const Exercise a = activity(QStringLiteral("A"), 40);
    const Exercise b = activity(QStringLiteral("B"), 40);
    // Replaces the default activity, so the progress afterwards contains only A and B.
    store->replaceExercises({a, b});
    store->recordCompletion(a);
    store->recordCompletion(b);
    Exercise disabledB = b;
    disabledB.enabled = false;
    // Removes A and keeps B, now disabled. Only the amount of A goes: B can be enabled again and
    // still has its 10.
    store->replaceExercises({disabledB});
    QCOMPARE(store->state().progress.completed, (QMap<QString, qint64>{{QStringLiteral("B"), 10}}));
    QCOMPARE(f.onDisk().exercises, QList<Exercise>{disabledB});
}

void TestStore::nextExercise_data()
{
    QTest::addColumn<QList<Exercise>>("exercises");
    QTest::addColumn<Amounts>("done");
    QTest::addColumn<QString>("expected");

    const QList<Exercise> abc{activity(QStringLiteral("A"), 40), activity(QStringLiteral("B"), 20),
                              activity(QStringLiteral("C"), 10)};
    // The order of the list decides: A has its 40, so B is the first one still short of its goal.
    QTest::newRow("first below its goal")
        << abc << QMap<QString, qint64>{{QStringLiteral("A"), 40}} << "B";
    QTest::newRow("nothing done yet") << abc << QMap<QString, qint64>{} << "A";
    QTest::newRow("goal reached exactly counts as met")
        << abc << QMap<QString, qint64>{{QStringLiteral("A"), 40}, {QStringLiteral("B"), 20}}
        << "C";
    // An empty id in the table stands for no activity at all. C is beyond its goal with 11 of 10,
    // which counts as met too.
    QTest::newRow("every goal met") << abc
                                    << QMap<QString, qint64>{{QStringLiteral("A"), 40},
                                                             {QStringLiteral("B"), 20},
                                                             {QStringLiteral("C"), 11}}
                                    << "";
    QTest::newRow("disabled activities are skipped")
        << QList<Exercise>{activity(QStringLiteral("A"), 40, 10, false),
                           activity(QStringLiteral("B"), 20)}
        << QMap<QString, qint64>{} << "B";
    QTest::newRow("nothing enabled")
        << QList<Exercise>{activity(QStringLiteral("A"), 40, 10, false)} << QMap<QString, qint64>{}
        << "";
}

void TestStore::nextExercise()
{
    QFETCH(QList<Exercise>, exercises);
    QFETCH(Amounts, done);
    QFETCH(QString, expected);
    Fixture f;
    Store store(QString(), f.clock, f.formatter);
    store.update([&](AppState &s) {
        s.exercises = exercises;
        s.progress.completed = done;
    });
    // The result is optional; without an activity it becomes an empty string, which matches the
    // rows that expect nothing.
    QCOMPARE(store.nextExercise() ? store.nextExercise()->id : QString(), expected);
}

void TestStore::randomRotationPicksOnlyCandidates()
{
    Fixture f;
    Store store(QString(), f.clock, f.formatter);
    store.update([&](AppState &s) {
        s.exercises = {activity(QStringLiteral("A"), 40), activity(QStringLiteral("B"), 20),
                       activity(QStringLiteral("C"), 10)};
        // A has reached its goal, so only B and C may be drawn.
        s.progress.completed = {{QStringLiteral("A"), 40}};
        s.settings.rotationStrategy = Settings::RotationStrategy::random;
    });
    QSet<QString> seen;
    // If both are equally likely, the chance that 200 draws miss one of them is far too small to
    // make the test fail now and then.
    for (int i = 0; i < 200; ++i) {
        // The progress does not change in this loop, so two candidates remain and the optional can
        // be dereferenced.
        seen.insert(store.nextExercise()->id);
    }
    QCOMPARE(seen, (QSet<QString>{QStringLiteral("B"), QStringLiteral("C")}));
}

void TestStore::resetKeepsSettings()
{
    Fixture f;
    // A meets its goal yesterday, so the launch creates a history record and a streak of 4. The
    // reset then has something to clear.
    AppState state = f.yesterday({activity(QStringLiteral("A"), 40)}, {{QStringLiteral("A"), 40}});
    state.settings.cooldownMinutes = 25;
    state.settings.resetHour = 3;
    f.writeState(state);
    auto store = f.open();
    // Taken after the launch, so only changes made by the reset itself would show.
    const Settings settings = store->state().settings;
    store->resetActivitiesAndProgress();
    const AppState after = store->state();
    QCOMPARE(after.settings, settings);
    QCOMPARE(after.exercises.size(), 1);
    QCOMPARE(after.exercises.first().name, QStringLiteral("Push-ups"));
    // The default activity comes back with a new id and does not take over that of the removed
    // one.
    QVERIFY(after.exercises.first().id != QStringLiteral("A"));
    QCOMPARE(after.progress, (DailyProgress{store->todayKey(), {}}));
    QCOMPARE(after.streak, Streak{});
    QVERIFY(after.history && after.history->isEmpty());
    QCOMPARE(f.onDisk(), after);
}

void TestStore::announcesEachChangeOnce()
{
    Fixture f;
    auto store = f.open();
    // Attached after opening, so whatever the launch did is not counted.
    QSignalSpy spy(store.get(), &Store::stateChanged);
    store->update([](AppState &s) { s.settings.globalEnabled = false; });
    QCOMPARE(spy.count(), 1);
    // The signal carries the new state. Taking the entry out also empties the spy for the count of
    // 0 below.
    QCOMPARE(spy.takeFirst().at(0).value<AppState>().settings.globalEnabled, false);
    // The value is already false, the day is the same and nothing is new to save: none of the
    // three calls may announce anything.
    store->update([](AppState &s) { s.settings.globalEnabled = false; });
    store->rolloverIfNeeded();
    store->save();
    QCOMPARE(spy.count(), 0);
    // A completion just after midnight rolls over and credits: one change.
    f.clock.set(berlinTime(2025, 3, 6, 0, 1));
    // The day changes from 5 to 6 March and 10 is credited, yet listeners get one signal and do
    // not see the state in between.
    store->recordCompletion(store->state().exercises.first());
    QCOMPARE(spy.count(), 1);
}

// As these tests need no GUI, a main with a core application is enough. The included moc file
// belongs to the Q_OBJECT class defined above.
QTEST_GUILESS_MAIN(TestStore)
#include "tst_store.moc"
