/*
 * Tests the rows that tell the user about a failed save, a server that is not listening, a state
 * file kept aside or a moved port. The pure mapping from conditions to rows is checked first with
 * literal texts. The tests after it put a real store on a temporary folder behind a
 * MessageRowsSource, show a MessageRowsView in a popover widget, change a condition and look at
 * which labels and buttons are visible. The last one checks which states of a real LocalHTTPServer
 * count as a failure.
 */
#include "FakeClock.h"
#include "FullDisk.h"
#include "agents/LocalHTTPServer.h"
#include "model/DayFormatter.h"
#include "model/Store.h"
#include "views/MessageRows.h"
#include "views/MessageRowsSource.h"
#include "views/MessageRowsView.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using Row = MessageRows::Row;
using Kind = MessageRows::Kind;
using Action = MessageRows::Action;

namespace {

/// A data folder, a clock and a store on them.
struct Fixture
{
    // Removed with its contents when the fixture goes. The tests declare the store after the
    // fixture, so the store is destroyed first.
    QTemporaryDir root;
    FakeClock clock{QDateTime(QDate(2026, 12, 18), QTime(8, 30), Qt::UTC)};
    DayFormatter formatter{QTimeZone(QByteArrayLiteral("UTC"))};

    // Only names the folder. Unless writeUnreadableState() ran before, the store opens on a folder
    // that does not exist yet.
    QString folder() const { return root.filePath(QStringLiteral("Brisklet")); }

    // Has to run before open(), so that the store meets the broken file when it is built. The file
    // is closed on return, which puts its content on disk in time. A failed QVERIFY here leaves
    // only this helper, not the calling test.
    void writeUnreadableState() const
    {
        QDir().mkpath(folder());
        QFile file(folder() + QStringLiteral("/state.json"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A brace followed by bare words is not valid JSON.
        file.write("{ not a state");
    }

    std::unique_ptr<Store> open() const
    {
        return std::make_unique<Store>(folder(), clock, formatter);
    }
};

// Matches the exact text and only visible buttons, so nullptr means missing or hidden alike; tests
// rely on that to show that a button is gone. A child counts as visible only while its parents are
// shown, so the popover has to be shown first.
QPushButton *button(QWidget *view, const QString &text)
{
    for (QPushButton *candidate : view->findChildren<QPushButton *>()) {
        if (candidate->text() == text && candidate->isVisible()) {
            return candidate;
        }
    }
    return nullptr;
}

// Callers join the result with spaces and search it for a part, so neither the order of the labels
// nor the words around the part matter. Button titles are not in it.
QStringList shownTexts(QWidget *view)
{
    QStringList texts;
    for (QLabel *label : view->findChildren<QLabel *>()) {
        if (label->isVisible() && !label->text().isEmpty()) {
            texts.append(label->text());
        }
    }
    return texts;
}

} // namespace

// The tests build what they need as locals, so nothing passes from one to the next.
class TestUiMessageRows : public QObject
{
    Q_OBJECT

private slots:
    void rowsFor_data();
    void rowsFor();
    void keptFileToldUntilDismissed();
    void saveFailureToldWhileItLasts();
    void serverThatCannotListenPointsToHooks();
    void fromTwoRowsToOne();
    void serverFailureOnlyAfterAFailedStart();
};

// The expected rows are written out in full rather than built with the code under test. The last
// field is true for the kept file and the moved port, and false for the two failures that last
// until their cause ends.
void TestUiMessageRows::rowsFor_data()
{
    QTest::addColumn<MessageRows::Conditions>("conditions");
    QTest::addColumn<QList<Row>>("expected");

    // Both texts embed the same error, but only the long one closes with a full stop. There is no
    // action, so the title is empty.
    const Row saving{Kind::stateFileNotSaved,
                     "Brisklet can't save your progress: cannot write /d/state.json: No space "
                     "left on device.",
                     "Can't save progress: cannot write /d/state.json: No space left on device",
                     Action::none,
                     QString(),
                     QString(),
                     false};
    // Only the long text points to the settings page; the short one ends after the server's error.
    const Row server{Kind::serverNotListening,
                     QString::fromUtf8("Agents can't reach Brisklet: The bound address is already "
                                       "in use. See Settings \u203a Hooks."),
                     "Agents can't reach Brisklet: The bound address is already in use",
                     Action::openHooksSettings,
                     "Open Hooks Settings",
                     QString(),
                     false};
    // The path stands both in the long text and in a field of its own, while the short text leaves
    // it out.
    const Row kept{Kind::stateFileKeptAside,
                   "Your saved progress could not be read, so Brisklet started afresh. The old "
                   "file is kept at /d/state.json.unreadable-20261218T083000Z.",
                   "Unreadable progress file kept aside",
                   Action::showFolder,
                   "Show in Folder",
                   "/d/state.json.unreadable-20261218T083000Z",
                   true};
    const QString keptPath = QStringLiteral("/d/state.json.unreadable-20261218T083000Z");
    const QString saveError = QStringLiteral("cannot write /d/state.json: No space left on device");
    const QString serverError = QStringLiteral("The bound address is already in use");

    QTest::newRow("all well") << MessageRows::Conditions{} << QList<Row>{};
    const Row moved{Kind::serverPortMoved,
                    "Port 51912 was in use; Brisklet now listens on 52007",
                    "Now listening on port 52007",
                    Action::none,
                    QString(),
                    QString(),
                    true};
    // The old port comes first, then the new one: 51912 and 52007 give "Port 51912 was in use;
    // Brisklet now listens on 52007".
    const MessageRows::PortMove move{51912, 52007};

    QTest::newRow("kept aside") << MessageRows::Conditions{keptPath, {}, {}, std::nullopt}
                                << QList<Row>{kept};
    // A path given but empty counts as nothing kept, so no row may appear with a blank file name.
    QTest::newRow("kept aside, empty path")
        << MessageRows::Conditions{QString(), {}, {}, std::nullopt} << QList<Row>{};
    QTest::newRow("not saved") << MessageRows::Conditions{{}, saveError, {}, std::nullopt}
                               << QList<Row>{saving};
    QTest::newRow("not listening")
        << MessageRows::Conditions{{}, {}, serverError, std::nullopt} << QList<Row>{server};
    QTest::newRow("port moved") << MessageRows::Conditions{{}, {}, {}, move} << QList<Row>{moved};
    // The conditions name the kept file first, yet the row for the failed save leads: the order
    // comes from rowsFor(), not from the order of the fields.
    QTest::newRow("everything at once, most pressing first")
        << MessageRows::Conditions{keptPath, saveError, serverError, move}
        << QList<Row>{saving, server, kept, moved};
}

void TestUiMessageRows::rowsFor()
{
    QFETCH(MessageRows::Conditions, conditions);
    QFETCH(QList<Row>, expected);
    const QList<Row> rows = MessageRows::rowsFor(conditions);
    // Ends the test on a mismatch, which keeps expected.at(i) in range in the loop below.
    QCOMPARE(rows.size(), expected.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // The texts are compared one by one first because QCOMPARE prints both strings when they
        // differ. The full comparison after them covers the remaining fields but can only report
        // that something is unequal.
        QCOMPARE(rows.at(i).text, expected.at(i).text);
        QCOMPARE(rows.at(i).shortText, expected.at(i).shortText);
        QVERIFY(rows.at(i) == expected.at(i));
    }
}

void TestUiMessageRows::keptFileToldUntilDismissed()
{
    Fixture f;
    f.writeUnreadableState();
    const auto store = f.open();
    // The backup path is optional and is dereferenced further down, so it must be there.
    QVERIFY(store->unreadableFileBackup());

    QStringList opened;
    // The callbacks are, in order, the current server failure (empty for none), what opens the
    // Hooks settings and what opens a folder. The last one can be left out, as the next test does.
    MessageRowsSource source(
        *store, [] { return QString(); }, [] {},
        [&opened](const QString &folder) { opened.append(folder); });
    QWidget popover;
    auto *layout = new QVBoxLayout(&popover);
    // The layout gives the view to the popover as a child, which then deletes it. The source is
    // declared before the popover and so outlives the view that reads it.
    auto *view = new MessageRowsView(source);
    layout->addWidget(view);
    popover.show();
    QVERIFY(view->isVisible());
    QCOMPARE(view->rows().size(), 1);
    QVERIFY(shownTexts(view).join(' ').contains(
        QDir::toNativeSeparators(*store->unreadableFileBackup())));

    QPushButton *show = button(view, QStringLiteral("Show in Folder"));
    QVERIFY(show);
    QTest::mouseClick(show, Qt::LeftButton);
    // The callback gets the folder that holds the kept file, not the path of the file itself.
    QCOMPARE(opened, QStringList{QDir(f.folder()).absolutePath()});
    // Opening the folder is no answer: the row stays until dismissed.
    QVERIFY(button(view, QStringLiteral("Dismiss")));
    QTest::mouseClick(button(view, QStringLiteral("Dismiss")), Qt::LeftButton);
    QVERIFY(view->rows().isEmpty());
    QVERIFY(!view->isVisible());

    // Told once: the next opening of the popover does not bring it back.
    popover.hide();
    popover.show();
    QVERIFY(view->rows().isEmpty());
}

void TestUiMessageRows::saveFailureToldWhileItLasts()
{
    Fixture f;
    const auto store = f.open();
    MessageRowsSource source(
        *store, [] { return QString(); }, [] {});
    QWidget popover;
    auto *layout = new QVBoxLayout(&popover);
    auto *view = new MessageRowsView(source);
    layout->addWidget(view);
    popover.show();
    // With nothing to tell, the view stays hidden even inside a shown popover.
    QVERIFY(!view->isVisible());

    {
        // The disk is full only inside this block. The row is looked for after it, since an end of
        // the shortage alone does not end the message; a successful save does.
        const FullDisk disk(32);
        QVERIFY(disk.active());
        store->recordCompletion(store->state().exercises.first());
        QVERIFY(!store->lastSaveSucceeded());
    }
    // The row may arrive on a later turn of the event loop, which QTRY_COMPARE keeps running while
    // it waits.
    QTRY_COMPARE(view->rows().size(), 1);
    QCOMPARE(view->rows().first().kind, Kind::stateFileNotSaved);
    QVERIFY2(view->rows().first().text.contains(store->lastSaveError()),
             qPrintable(view->rows().first().text));
    QVERIFY(view->isVisible());

    // The next save that works ends it.
    store->recordCompletion(store->state().exercises.first());
    QVERIFY(store->lastSaveSucceeded());
    QTRY_VERIFY(view->rows().isEmpty());
    QVERIFY(!view->isVisible());
}

void TestUiMessageRows::serverThatCannotListenPointsToHooks()
{
    Fixture f;
    const auto store = f.open();
    // Captured by reference below, so clearing it later changes what the source reads next.
    QString failure = QStringLiteral("The bound address is already in use");
    int hooksOpened = 0;
    MessageRowsSource source(
        *store, [&failure] { return failure; }, [&hooksOpened] { ++hooksOpened; });
    QWidget popover;
    auto *layout = new QVBoxLayout(&popover);
    auto *view = new MessageRowsView(source);
    layout->addWidget(view);
    popover.show();
    QCOMPARE(view->rows().size(), 1);
    QVERIFY(shownTexts(view).join(' ').contains(failure));
    QTest::mouseClick(button(view, QStringLiteral("Open Hooks Settings")), Qt::LeftButton);
    QCOMPARE(hooksOpened, 1);

    // Listening again (the port was changed): gone the next time the popover opens.
    failure.clear();
    // Nothing announces the change and refresh() is not called, so reopening the popover must
    // itself make the rows current.
    popover.hide();
    popover.show();
    QVERIFY(view->rows().isEmpty());
    QVERIFY(!view->isVisible());
}

// One of two rows goes while the popover stays open, so the view must rebuild its content without
// hiding itself.
void TestUiMessageRows::fromTwoRowsToOne()
{
    Fixture f;
    f.writeUnreadableState();
    const auto store = f.open();
    QString failure = QStringLiteral("The bound address is already in use");
    MessageRowsSource source(
        *store, [&failure] { return failure; }, [] {}, [](const QString &) {});
    QWidget popover;
    auto *layout = new QVBoxLayout(&popover);
    auto *view = new MessageRowsView(source);
    layout->addWidget(view);
    popover.show();
    QCOMPARE(view->rows().size(), 2);
    QVERIFY(shownTexts(view).join(' ').contains(failure));
    QVERIFY(button(view, QStringLiteral("Open Hooks Settings")));
    const QString kept = QDir::toNativeSeparators(*store->unreadableFileBackup());

    // The server listens again; the kept file is still to be told.
    const QString gone = std::exchange(failure, QString());
    // rows() is current as soon as this returns; the labels on screen may follow later.
    source.refresh();
    QCOMPARE(view->rows().size(), 1);
    QCOMPARE(view->rows().first().kind, Kind::stateFileKeptAside);
    // The new row shows on the next turn of the event loop, as a child added to a shown popover.
    QTRY_VERIFY2(shownTexts(view).join(' ').contains(kept), qPrintable(shownTexts(view).join(' ')));
    QVERIFY(!shownTexts(view).join(' ').contains(gone));
    QVERIFY(!button(view, QStringLiteral("Open Hooks Settings")));
    QVERIFY(button(view, QStringLiteral("Show in Folder")));
    QVERIFY(view->isVisible());
}

void TestUiMessageRows::serverFailureOnlyAfterAFailedStart()
{
    // No server at all is no failure either.
    QCOMPARE(MessageRowsSource::serverFailure(nullptr), QString());
    // Holds its port until the test ends, so that the start on the same port below has to fail.
    // Port 0 lets the system pick a free one.
    QTcpServer taken;
    QVERIFY(taken.listen(QHostAddress::LocalHost, 0));

    // The server's state decides, not its words (they are translated): before a start and
    // after a stop it says why it is not listening, and that is no failure.
    LocalHTTPServer server(taken.serverPort(), QStringLiteral("token"));
    QCOMPARE(server.state(), LocalHTTPServer::State::notStarted);
    QVERIFY(!server.lastError().isEmpty());
    QCOMPARE(MessageRowsSource::serverFailure(&server), QString());
    // The outcome is known when start() returns, so the state can be checked without waiting.
    server.start();
    QCOMPARE(server.state(), LocalHTTPServer::State::failed);
    QVERIFY(!server.lastError().isEmpty());
    QCOMPARE(MessageRowsSource::serverFailure(&server), server.lastError());
    server.stop();
    QCOMPARE(server.state(), LocalHTTPServer::State::stopped);
    QVERIFY(!server.lastError().isEmpty());
    QCOMPARE(MessageRowsSource::serverFailure(&server), QString());

    // With port 0 the system chooses, so this start cannot collide with the port held above.
    LocalHTTPServer free(0, QStringLiteral("token"));
    free.start();
    QVERIFY(free.isListening());
    QCOMPARE(MessageRowsSource::serverFailure(&free), QString());
}

// The class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included here.
QTEST_MAIN(TestUiMessageRows)
#include "tst_ui_messagerows.moc"
