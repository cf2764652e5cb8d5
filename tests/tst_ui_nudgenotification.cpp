/*
 * Checks that a nudge in discreet mode goes out over D-Bus as a notification, that the answers
 * given there reach the engine, and that the overlay card steps in when posting fails. The fixture
 * wires store, engine, notification and overlay controller together; an agent start sets off the
 * nudge, and the server's reply brings the id by which later signals and the withdrawal are
 * matched. Two fresh connections to a private bus serve each run, one for the application and one
 * for the fake server. A test that wants the fake service has to call offerService() before it
 * nudges. Replies and signals arrive through the event loop, so the tests wait for them instead of
 * checking at once.
 */
#include "FakeDelayedTask.h"
#include "FakeNotificationServer.h"
#include "OverlayCore.h"
#include "PrivateBus.h"
#include "PrivateDisplay.h"
#include "SilentOutput.h"
#include "app/AppDelegate.h"
#include "app/NudgeNotification.h"
#include "app/OverlayController.h"
#include "app/OverlayPanel.h"
#include "app/StatusItemController.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusReply>
#include <QGuiApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

// Discreet nudges as desktop notifications: a notification service played by the test on a bus
// of its own (what is posted, the buttons answered, the withdrawal, no service at all), and the
// real dunst on a private X display and bus.

using Phase = TriggerEngine::Phase;
using namespace std::chrono_literals;

/// Hears the server's signals beside the notification: connected after it, it hears each one
/// after the notification did.
class Listener : public QObject
{
    Q_OBJECT

public:
    // Pairs of notification id and close reason, in order of arrival.
    QList<std::pair<uint, uint>> closed;
    // Counts the signals for any id, so a test can also wait for one that the notification is
    // meant to ignore.
    int actions = 0;

public slots:
    void onClosed(uint id, uint reason) { closed.append({id, reason}); }
    void onAction(uint, const QString &) { ++actions; }
};

namespace {

/// The controller on a real store and engine, its notifications posted on `bus`.
struct Fixture : OverlayCore
{
    // Sets the intensity before the first nudge. The screen chooser and the compositor check are
    // replaced, so whether the card can show does not depend on the desktop that runs the tests.
    explicit Fixture(const QDBusConnection &bus,
                     Settings::AlertIntensity intensity = Settings::AlertIntensity::discreet)
        : notification(bus, store, engine)
    {
        store.update([&](AppState &state) { state.settings.alertIntensity = intensity; });
        controller.setScreenChooser([] { return QGuiApplication::primaryScreen(); });
        controller.setCompositorCheck([] { return true; });
        // Lets reactions queued by the settings change run before a test goes on.
        QCoreApplication::processEvents();
    }

    // One turn of the event loop is enough for the card in overlay mode. A notification also needs
    // the server's reply, so tests wait for its id or its signal.
    void nudge()
    {
        engine.handleAgentStart();
        QCoreApplication::processEvents();
    }

    bool cardVisible() const { return controller.panel()->isVisible(); }

    // Declared before the controller, which is given its address: members are built in this order
    // and destroyed in reverse, so the notification and the timeline outlive the controller.
    NudgeNotification notification;
    FakeTimeline timeline;
    OverlayController controller{store,         engine,        feedback,
                                 reducedMotion, &notification, timeline.factory()};
};

} // namespace

class NudgeNotificationTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void content_data();
    void content();
    void discreetNudgeIsPostedInsteadOfTheCard_data();
    void discreetNudgeIsPostedInsteadOfTheCard();
    void buttonsAnswerTheNudge_data();
    void buttonsAnswerTheNudge();
    void withdrawnWhenTheNudgeEndsAnotherWay_data();
    void withdrawnWhenTheNudgeEndsAnotherWay();
    void withdrawnWhenTheServerAnswersLate();
    void withoutAServiceTheCardShows_data();
    void withoutAServiceTheCardShows();
    void intensityChangeAppliesFromTheNextNudge();
    void delegatePostsAndAClickOpensThePopover();
    void realServer();

private:
    // Kept out of init() because some tests need a bus on which nobody offers the service.
    void offerService();

    // One bus daemon serves the whole run; only the connections to it are renewed.
    PrivateBus m_bus;
    int m_round = 0;
    // QDBusConnection has no default constructor, so a name must be given here. init() assigns the
    // connections that the tests use.
    QDBusConnection m_client{QString()};
    QDBusConnection m_service{QString()};
    // Shared by all tests, which is why init() resets what it recorded and how it behaves.
    FakeNotificationServer m_server;
};

void NudgeNotificationTest::initTestCase()
{
    // When initTestCase() fails, Qt Test runs none of the tests, so a missing daemon is reported
    // once and not by each of them.
    QVERIFY2(!m_bus.address().isEmpty(), "dbus-daemon is missing or did not start");
}

void NudgeNotificationTest::init()
{
    // Fresh connections each test: no name or match rule of an earlier one lingers.
    ++m_round;
    // connectToBus() returns the existing connection when the name is already taken, so the round
    // number has to make each name new. init() runs before every data row too, not just before
    // every test function.
    m_client =
        QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("client%1").arg(m_round));
    m_service =
        QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("service%1").arg(m_round));
    QVERIFY(m_client.isConnected());
    QVERIFY(m_service.isConnected());
    // The default is a server with buttons. A test that wants less changes this before it offers
    // the service.
    m_server.capabilities = {QStringLiteral("actions"), QStringLiteral("body")};
    m_server.posted.clear();
    m_server.closed.clear();
    m_server.holdReplies = false;
    m_server.heldReplies.clear();
    // Ids go on counting across tests: a close the previous test's notification sent on its way
    // out may still arrive, and must not pass for one of this test.
}

void NudgeNotificationTest::cleanup()
{
    // The name and the object go at once; the connection itself only once nothing refers to it.
    m_service.unregisterService(notificationsService);
    m_service.unregisterObject(notificationsPath);
    QDBusConnection::disconnectFromBus(m_client.name());
    QDBusConnection::disconnectFromBus(m_service.name());
}

void NudgeNotificationTest::offerService()
{
    QVERIFY(m_server.offer(m_service));
}

void NudgeNotificationTest::content_data()
{
    // The amount in the button's label depends on the kind: 10 reps give "+10", 30 seconds give
    // "+30s", and a check gives no amount.
    QTest::addColumn<Exercise>("exercise");
    QTest::addColumn<qint64>("completed");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("doneLabel");
    QTest::newRow("reps") << Exercise{"A", "Push-ups", Exercise::Kind::reps, 10, 40, true, {}}
                          << qint64(3) << QString("Push-ups \u2014 10 reps") << "done  +10";
    QTest::newRow("duration") << Exercise{"B", "Plank", Exercise::Kind::duration, 30, 60, true, {}}
                              << qint64(0) << QString("Plank \u2014 30 seconds") << "done  +30s";
    // The word alone: a button has no use for the label's trailing spaces.
    QTest::newRow("check") << Exercise{"C", "Water", Exercise::Kind::check, 1, 1, true, {}}
                           << qint64(0) << QString("Water \u2014 One check") << "done";
}

void NudgeNotificationTest::content()
{
    QFETCH(Exercise, exercise);
    QFETCH(qint64, completed);
    QFETCH(QString, summary);
    QFETCH(QString, doneLabel);
    const NudgeNotification::Content withButtons =
        NudgeNotification::content(exercise, completed, true);
    QCOMPARE(withButtons.summary, summary);
    // Amount done so far against the daily goal: the push-ups row, with 3 completed and a goal of
    // 40, gives "Today: 3 of 40".
    QCOMPARE(withButtons.body,
             QStringLiteral("Today: %1 of %2").arg(completed).arg(exercise.dailyGoal));
    // The list alternates between the key that comes back in the ActionInvoked signal and the
    // label shown to the user. "default" is the key for a click on the notification itself.
    QCOMPARE(withButtons.actions, QStringList({"default", "Open Brisklet", "done", doneLabel,
                                               "snooze-30", "Snooze 30 minutes"}));
    // A server without actions gets none at all, not even the click that opens the application.
    QVERIFY(NudgeNotification::content(exercise, completed, false).actions.isEmpty());
}

void NudgeNotificationTest::discreetNudgeIsPostedInsteadOfTheCard_data()
{
    QTest::addColumn<QStringList>("capabilities");
    QTest::addColumn<bool>("buttons");
    QTest::newRow("actions offered") << QStringList{"actions", "body"} << true;
    QTest::newRow("no actions") << QStringList{"body"} << false;
}

void NudgeNotificationTest::discreetNudgeIsPostedInsteadOfTheCard()
{
    QFETCH(QStringList, capabilities);
    QFETCH(bool, buttons);
    // Set before the service is offered, so that the nudge never sees the default list from
    // init().
    m_server.capabilities = capabilities;
    offerService();
    Fixture fixture(m_client);
    // The store's first exercise is the one the engine is expected to choose, as checked after the
    // nudge.
    const Exercise pushUps = fixture.store.state().exercises.first();
    // Three done in advance, so the body can be told from one that always says zero.
    fixture.store.update([&](AppState &state) { state.progress.completed.insert(pushUps.id, 3); });
    // Attached before the nudge so that no emission is missed.
    QSignalSpy shown(&fixture.notification, &NudgeNotification::shown);
    fixture.nudge();
    QCOMPARE(fixture.engine.pendingExercise(), pushUps);
    QTRY_COMPARE(shown.count(), 1);

    QCOMPARE(m_server.posted.size(), 1);
    const FakeNotificationServer::Posted &posted = m_server.posted.first();
    QCOMPARE(posted.appName, QStringLiteral("Brisklet"));
    QCOMPARE(posted.summary, QStringLiteral("Push-ups \u2014 10 reps"));
    QCOMPARE(posted.body, QStringLiteral("Today: 3 of 40"));
    // Without the "actions" capability the notification is still posted, only without buttons.
    QCOMPARE(posted.actions.isEmpty(), !buttons);
    if (buttons) {
        QCOMPARE(posted.actions, NudgeNotification::content(pushUps, 3, true).actions);
    }
    QCOMPARE(posted.hints.value("desktop-entry").toString(),
             QStringLiteral("com.brisklet.Brisklet"));
    // The application's cue plays; the server adds none of its own.
    QCOMPARE(posted.hints.value("suppress-sound").toBool(), true);
    // The icon: by name once installed, otherwise its pixels (the tests run from the build).
    QVERIFY(!posted.appIcon.isEmpty() || posted.hints.contains("image-data"));
    // The server has already moved its counter on, so the id it gave last is nextId - 1.
    QCOMPARE(fixture.notification.shownId(), std::optional<uint>(m_server.nextId - 1));

    // One more turn gives a card that should not come the chance to appear before the check.
    QCoreApplication::processEvents();
    QVERIFY(!fixture.cardVisible());
}

void NudgeNotificationTest::buttonsAnswerTheNudge_data()
{
    // "ours" tells whether the signal carries the id of the posted notification. "opens" tells
    // whether the popover is asked for, which only the plain click does, and that leaves the nudge
    // pending.
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("ours");
    QTest::addColumn<Phase>("phase");
    QTest::addColumn<bool>("opens");
    QTest::newRow("done") << "done" << true << Phase::idle << false;
    QTest::newRow("snooze") << "snooze-30" << true << Phase::snoozed << false;
    QTest::newRow("click") << "default" << true << Phase::pending << true;
    // Every client hears every server's signals: another program's notification.
    QTest::newRow("someone else's") << "done" << false << Phase::pending << false;
}

void NudgeNotificationTest::buttonsAnswerTheNudge()
{
    QFETCH(QString, key);
    QFETCH(bool, ours);
    QFETCH(Phase, phase);
    QFETCH(bool, opens);
    offerService();
    Fixture fixture(m_client);
    QSignalSpy opened(&fixture.notification, &NudgeNotification::openRequested);
    fixture.nudge();
    // The id is known only after the server has replied, and the signal sent below has to carry
    // it.
    QTRY_VERIFY(fixture.notification.shownId());
    const uint id = *fixture.notification.shownId();
    const qint64 before =
        fixture.store.state().progress.amountFor(fixture.engine.pendingExercise()->id);
    // Kept as a copy because the engine may have no pending exercise once the nudge is answered.
    const QString exerciseId = fixture.engine.pendingExercise()->id;
    // Connected after the notification on the same connection, so once this count moves the
    // notification has had the signal as well. For someone else's id nothing else would change,
    // and there would be nothing to wait for.
    Listener listener;
    QVERIFY(m_client.connect(notificationsService, notificationsPath, notificationsService,
                             "ActionInvoked", &listener, SLOT(onAction(uint, QString))));

    // id + 7 stands for a notification of another program. Its "done" must leave the phase and the
    // amount alone.
    FakeNotificationServer::announce(m_service, QStringLiteral("ActionInvoked"),
                                     {ours ? id : id + 7, key});
    QTRY_COMPARE(listener.actions, 1);
    QCoreApplication::processEvents();
    QCOMPARE(fixture.engine.phase(), phase);
    QCOMPARE(opened.count(), opens ? 1 : 0);
    if (key == "done" && ours) {
        // The pending push-ups count 10 reps a time, so a single "done" adds exactly 10; handling
        // the signal twice would show up here.
        QCOMPARE(fixture.store.state().progress.amountFor(exerciseId), before + 10);
    }
    if (key == "snooze-30") {
        // The end of the snooze is counted from the fixture's own clock, so the 30 * 60 seconds
        // can be compared exactly.
        QCOMPARE(fixture.store.state().settings.snoozeUntil, fixture.clock.now().addSecs(30 * 60));
    }
    QCoreApplication::processEvents();
    // Answered from the notification, the nudge never brings the card.
    QVERIFY(!fixture.cardVisible());
}

void NudgeNotificationTest::withdrawnWhenTheNudgeEndsAnotherWay_data()
{
    // The names are the keywords that endNudge() takes; each ends the nudge without touching the
    // notification.
    QTest::addColumn<QString>("how");
    QTest::newRow("done in the popover") << "validate";
    QTest::newRow("snoozed in the menu") << "snooze";
    QTest::newRow("switched off") << "off";
    QTest::newRow("reset") << "reset";
}

void NudgeNotificationTest::withdrawnWhenTheNudgeEndsAnotherWay()
{
    QFETCH(QString, how);
    offerService();
    Fixture fixture(m_client);
    fixture.nudge();
    QTRY_VERIFY(fixture.notification.shownId());
    const uint id = *fixture.notification.shownId();
    // Ids are not reused between tests, so an id already closed here would mean a withdrawal that
    // came too early.
    QVERIFY(!m_server.closed.contains(id));

    fixture.endNudge(how);
    QVERIFY(fixture.engine.phase() != Phase::pending);
    // The close request travels over the bus, so it reaches the server some time after the nudge
    // has ended.
    QTRY_VERIFY(m_server.closed.contains(id));
    QVERIFY(!fixture.notification.shownId());
}

// The nudge ends between the posting and the reply. The notification does not know its id then, so
// the withdrawal has to be remembered and made up for when the id arrives.
void NudgeNotificationTest::withdrawnWhenTheServerAnswersLate()
{
    // Set before the nudge, so that the server takes the call but keeps its answer back.
    m_server.holdReplies = true;
    offerService();
    Fixture fixture(m_client);
    fixture.nudge();
    // A held reply proves that the call has reached the server and that the client is still
    // waiting.
    QTRY_COMPARE(m_server.heldReplies.size(), 1);
    // Read from the server's counter, because the client has not been told the id yet.
    const uint id = m_server.nextId - 1;
    // Answered in the popover while the server is still putting the notification up.
    fixture.engine.validate();
    QCoreApplication::processEvents();
    // Without an id there is nothing to close, so no request may have gone out so far.
    QVERIFY(!m_server.closed.contains(id));
    // Only now does the client learn the id. It must close the notification instead of keeping it
    // as shown.
    m_service.send(m_server.heldReplies.takeFirst());
    QTRY_VERIFY(m_server.closed.contains(id));
    QVERIFY(!fixture.notification.shownId());
}

void NudgeNotificationTest::withoutAServiceTheCardShows_data()
{
    // In the first row the bus works but offerService() is not called, so the post fails for want
    // of a receiver. In the second there is no connection to post on.
    QTest::addColumn<bool>("connected");
    QTest::newRow("nobody owns the name") << true;
    QTest::newRow("no session bus") << false;
}

void NudgeNotificationTest::withoutAServiceTheCardShows()
{
    QFETCH(bool, connected);
    Fixture fixture(connected ? m_client : QDBusConnection(QString()));
    QSignalSpy failed(&fixture.notification, &NudgeNotification::failed);
    fixture.nudge();
    QCOMPARE(fixture.engine.phase(), Phase::pending);
    // The failure may come back as a reply from the bus, so the card can take some turns to
    // appear.
    QTRY_VERIFY(fixture.cardVisible());
    // Reported exactly once, so that one nudge does not bring the card twice.
    QCOMPARE(failed.count(), 1);
    QVERIFY(!fixture.notification.shownId());
    fixture.engine.validate();
    QCoreApplication::processEvents();
    // The fake timeline is not advanced here, so the card is still on its way out and not yet
    // invisible.
    QVERIFY(fixture.controller.isHiding());
}

// The way a nudge is shown is settled when it starts. Changing the setting must neither take away
// a card on screen nor post a notification beside it.
void NudgeNotificationTest::intensityChangeAppliesFromTheNextNudge()
{
    offerService();
    Fixture fixture(m_client, Settings::AlertIntensity::overlay);
    fixture.nudge();
    QVERIFY(fixture.cardVisible());
    QVERIFY(m_server.posted.isEmpty());

    fixture.store.update([](AppState &state) {
        state.settings.alertIntensity = Settings::AlertIntensity::discreet;
    });
    QCoreApplication::processEvents();
    QVERIFY(fixture.cardVisible()); // this nudge's card stays until it is answered

    // Answers the nudge, which starts hiding the card.
    fixture.engine.snooze(SnoozeOption::thirtyMinutes);
    QCoreApplication::processEvents();
    // Runs the hiding to its end on the fake timeline, without a real second of waiting.
    fixture.timeline.advance(1s);
    QVERIFY(!fixture.cardVisible());
    // Ends the snooze, so that the next agent start can nudge again.
    fixture.engine.wakeUp();
    fixture.nudge();
    QTRY_COMPARE(m_server.posted.size(), 1);
    QCoreApplication::processEvents();
    QVERIFY(!fixture.cardVisible());
}

// Runs the whole application object instead of the fixture, to check that the delegate itself
// connects the notification's click with the popover.
void NudgeNotificationTest::delegatePostsAndAClickOpensThePopover()
{
    offerService();
    QTemporaryDir dir;
    FakeClock clock;
    SilentOutput sound;
    const QTimeZone utc(QByteArrayLiteral("UTC"));
    // The stored default mode, on a port nobody holds.
    AppState state = Store::defaultState(clock, DayFormatter(utc));
    // Lets the system pick a free port for the settings.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    state.settings.serverPort = probe.serverPort();
    // Released before the delegate starts, because its own server is to listen on this port.
    probe.close();
    const QString folder = dir.filePath(QStringLiteral("Brisklet"));
    QVERIFY(QDir().mkpath(folder));
    QFile file(folder + QStringLiteral("/state.json"));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(state.encode()) > 0);
    // Closed here so that the whole state is on disk before the delegate reads it.
    file.close();

    // The last member is a function that supplies the bus connection; it returns the test's
    // client, so the notification goes to the fake server and not to the desktop of whoever runs
    // the tests.
    AppDelegate delegate(
        {folder, dir.filePath(QStringLiteral("home")), clock, utc, sound, {}, [this] {
             return std::optional<QDBusConnection>(m_client);
         }});
    delegate.applicationDidFinishLaunching();
    // Confirms that the delegate runs in the mode this test is about before anything is nudged.
    QCOMPARE(delegate.store()->state().settings.alertIntensity, Settings::AlertIntensity::discreet);
    delegate.engine()->handleAgentStart();
    QTRY_VERIFY(delegate.nudgeNotification()->shownId());
    QVERIFY(!delegate.overlayController()->panel()->isVisible());
    QVERIFY(!delegate.statusItemController()->isPopoverShown());

    FakeNotificationServer::announce(m_service, QStringLiteral("ActionInvoked"),
                                     {*delegate.nudgeNotification()->shownId(), "default"});
    QTRY_VERIFY(delegate.statusItemController()->isPopoverShown());
    // Opening the popover is no answer: the nudge is still to be done or snoozed there.
    QCOMPARE(delegate.engine()->phase(), Phase::pending);
}

void NudgeNotificationTest::realServer()
{
    const QString dunst = QStandardPaths::findExecutable(QStringLiteral("dunst"));
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    // These programs are optional on a build machine, so the test is skipped without them and does
    // not fail.
    if (dunst.isEmpty() || xdotool.isEmpty()) {
        QSKIP("dunst or xdotool is not installed");
    }
    QProcess xvfb;
    const QString display = privatedisplay::start(xvfb, QStringLiteral("800x600x24"));
    if (display.isEmpty()) {
        QSKIP("Xvfb is not installed or did not start");
    }
    // A configuration of the test's own: a click on the notification is its default action.
    QTemporaryDir config;
    // dunst looks for dunst/dunstrc below XDG_CONFIG_HOME, which is pointed at this folder further
    // down.
    QVERIFY(QDir().mkpath(config.filePath("dunst")));
    QFile rc(config.filePath("dunst/dunstrc"));
    QVERIFY(rc.open(QIODevice::WriteOnly));
    rc.write("[global]\nmouse_left_click = do_action, close_current\n");
    rc.close();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", display);
    // Puts dunst on the same private bus as m_client, so that it does not compete for the name
    // with the notification service of the user's session.
    environment.insert("DBUS_SESSION_BUS_ADDRESS", m_bus.address());
    environment.insert("XDG_CONFIG_HOME", config.path());
    // With this variable set, dunst could choose the Wayland session over the private X display.
    environment.remove("WAYLAND_DISPLAY");
    QProcess server;
    server.setProcessEnvironment(environment);
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(dunst, {});
    QVERIFY(server.waitForStarted());
    // Declared after both processes, so it runs before their destructors on every way out, a
    // failed check included. dunst goes first, then the display it draws on.
    const auto stop = qScopeGuard([&] {
        server.kill();
        server.waitForFinished();
        xvfb.kill();
        xvfb.waitForFinished();
    });
    // A started process does not yet own its bus name, and a nudge sent before that would fail and
    // bring the card.
    QTRY_VERIFY_WITH_TIMEOUT(m_client.interface()->isServiceRegistered(notificationsService),
                             10000);
    QDBusMessage info = QDBusMessage::createMethodCall(
        notificationsService, notificationsPath, notificationsService, "GetServerInformation");
    // Makes sure that the name belongs to dunst itself before its behaviour is judged.
    QCOMPARE(m_client.call(info).arguments().value(0).toString(), QStringLiteral("dunst"));

    Listener listener;
    QVERIFY(m_client.connect(notificationsService, notificationsPath, notificationsService,
                             "NotificationClosed", &listener, SLOT(onClosed(uint, uint))));
    Fixture fixture(m_client);
    QSignalSpy opened(&fixture.notification, &NudgeNotification::openRequested);

    // Clicked on screen: the popover is asked for, the nudge stays open.
    fixture.nudge();
    QTRY_VERIFY(fixture.notification.shownId());
    QProcess click;
    click.setProcessEnvironment(environment);
    // The "%1" is xdotool's own sign for the first window its search found, not a Qt placeholder.
    // --sync makes it wait until such a window exists; the pointer then goes to 20, 10 inside that
    // window and clicks.
    click.start(xdotool, {"search", "--sync", "--onlyvisible", "--class", "Dunst", "mousemove",
                          "--window", "%1", "20", "10", "click", "1"});
    QVERIFY(click.waitForFinished(10000));
    QTRY_COMPARE(opened.count(), 1);
    QCOMPARE(fixture.engine.phase(), Phase::pending);
    QVERIFY(!fixture.cardVisible());

    // Answered elsewhere: the server is told to take it away.
    fixture.engine.validate();
    // validate() has closed the first nudge, so this one posts a notification of its own with an
    // id of its own.
    fixture.nudge();
    QTRY_VERIFY(fixture.notification.shownId());
    const uint id = *fixture.notification.shownId();
    fixture.engine.snooze(SnoozeOption::thirtyMinutes);
    // In the desktop notification specification reason 3 means closed by a CloseNotification call.
    // An expired notification or one dismissed by the user has another reason, so this shows that
    // the withdrawal took it away.
    QTRY_VERIFY(listener.closed.contains(std::pair<uint, uint>(id, 3u)));
}

QTEST_MAIN(NudgeNotificationTest)
#include "tst_ui_nudgenotification.moc"
