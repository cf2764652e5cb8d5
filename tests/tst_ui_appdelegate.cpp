#include "FakeClock.h"
#include "FileBytes.h"
#include "LoopbackClient.h"
#include "PortHolder.h"
#include "SilentOutput.h"
#include "agents/HookEndpoint.h"
#include "app/AppDelegate.h"
#include "app/OverlayController.h"
#include "app/OverlayPanel.h"
#include "app/SettingsWindowController.h"
#include "app/StatusItemController.h"
#include "engine/FeedbackCenter.h"
#include "engine/TriggerEngine.h"
#include "model/LaunchAtLogin.h"
#include "model/Store.h"
#include "views/GeneralSettingsView.h"
#include "views/LaunchAtLoginSwitch.h"
#include "views/MenuContentView.h"
#include "views/MessageRowsView.h"

#include <QAction>
#include <QFile>
#include <QMainWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

// The delegate on a temporary folder, a clock the test moves and no sound: the launch order, the
// hand-over of agent events to the engine, and the termination sequence.

namespace {

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

const QTimeZone utc(QByteArrayLiteral("UTC"));

struct Fixture
{
    QTemporaryDir dir;
    FakeClock clock{QDateTime(QDate(2025, 3, 4), QTime(12, 0), Qt::UTC)};
    SilentOutput sound;
    AppState written;

    QString folder() const { return dir.filePath(QStringLiteral("Brisklet")); }
    QString stateFile() const { return folder() + QStringLiteral("/state.json"); }

    /// A state file of yesterday with every goal met, on a port nobody uses.
    bool writeYesterday()
    {
        written = Store::defaultState(clock, DayFormatter(utc));
        written.settings.serverPort = freePort();
        written.progress.date = QStringLiteral("2025-03-03");
        for (const Exercise &exercise : written.exercises) {
            written.progress.completed.insert(exercise.id, exercise.dailyGoal);
        }
        QDir().mkpath(folder());
        QFile file(stateFile());
        return file.open(QIODevice::WriteOnly) && file.write(written.encode()) > 0;
    }

    AppDelegate::Environment environment()
    {
        return {folder(), dir.filePath(QStringLiteral("home")), clock, utc, sound};
    }
};

} // namespace

class AppDelegateTest : public QObject
{
    Q_OBJECT

private slots:
    void launchBuildsEverythingOnTodaysState();
    void agentEventsReachTheEngineLaterAndInOrder();
    void terminationStopsTheServerAndSavesOnce();
    void eventsAfterTheDelegateIsGoneAreDropped();
    void desktopQuietHoldsTheNudgeCue();
    void busesAreAskedForOnceTheServerListens();
    void launchAtLoginBelowTheSounds();
    void popoverTellsWhatWentWrong();
    void heldPortMovesAndIsToldOnce_data();
    void heldPortMovesAndIsToldOnce();
    void nudgeBringsTheCardUpWithoutNotifications();
};

void AppDelegateTest::launchBuildsEverythingOnTodaysState()
{
    Fixture fixture;
    QVERIFY(fixture.writeYesterday());
    AppDelegate delegate(fixture.environment());
    QVERIFY(!delegate.store() && !delegate.engine() && !delegate.feedback() && !delegate.server());

    delegate.applicationDidFinishLaunching();
    QVERIFY(delegate.store() && delegate.engine() && delegate.feedback() && delegate.server());
    // The windows carry the application's own icon.
    QVERIFY(!QGuiApplication::windowIcon().pixmap(QSize(32, 32)).isNull());
    QVERIFY(QFile::exists(QStringLiteral(":/app-icon/brisklet.svg")));
    // The store rolled yesterday over before anyone else looked.
    QCOMPARE(delegate.store()->state().progress.date, QStringLiteral("2025-03-04"));
    QCOMPARE(delegate.store()->state().streak.current, 1);
    QCOMPARE(delegate.engine()->phase(), TriggerEngine::Phase::idle);
    // The server runs on the stored port and token.
    QVERIFY(delegate.server()->isListening());
    QCOMPARE(delegate.server()->port(), fixture.written.settings.serverPort);
    QCOMPARE(delegate.server()->token(), fixture.written.settings.serverToken);

    // A second call builds nothing anew.
    Store *store = delegate.store();
    delegate.applicationDidFinishLaunching();
    QCOMPARE(delegate.store(), store);
}

void AppDelegateTest::agentEventsReachTheEngineLaterAndInOrder()
{
    Fixture fixture;
    QVERIFY(fixture.writeYesterday());
    AppDelegate delegate(fixture.environment());
    delegate.applicationDidFinishLaunching();
    TriggerEngine &engine = *delegate.engine();
    QSignalSpy phases(&engine, &TriggerEngine::phaseChanged);
    QSignalSpy lastEvents(&engine, &TriggerEngine::lastEventAtChanged);
    // Time moves on once the start has raised its nudge, so a stop handled after it notes a
    // later time than the start did.
    const QDateTime startedAt = fixture.clock.now();
    connect(&engine, &TriggerEngine::phaseChanged, this, [&] { fixture.clock.advance(60); });

    // Delivered the way the server delivers: on the main thread, start right before stop.
    emit delegate.server()->eventReceived(LocalHTTPServer::Event::start);
    emit delegate.server()->eventReceived(LocalHTTPServer::Event::stop);
    // Not acted on inside the server's call.
    QCOMPARE(engine.phase(), TriggerEngine::Phase::idle);
    QVERIFY(!engine.lastEventAt());

    QTRY_COMPARE(lastEvents.size(), 2);
    QCOMPARE(lastEvents.at(0).at(0).value<std::optional<QDateTime>>(),
             std::optional<QDateTime>(startedAt));
    QCOMPARE(lastEvents.at(1).at(0).value<std::optional<QDateTime>>(),
             std::optional<QDateTime>(startedAt.addSecs(60)));
    // The start raised a nudge; the stop after it left the nudge alone.
    QCOMPARE(engine.phase(), TriggerEngine::Phase::pending);
    QCOMPARE(phases.size(), 1);
    QVERIFY(engine.pendingExercise().has_value());

    // And through the real socket, with the stored token.
    const QByteArray answer = loopback::exchange(
        quint16(fixture.written.settings.serverPort),
        loopback::eventRequest("stop", fixture.written.settings.serverToken.toUtf8()));
    QVERIFY(answer.startsWith("HTTP/1.1 200 OK"));
    fixture.clock.advance(60);
    QTRY_COMPARE(lastEvents.size(), 3);
    QCOMPARE(engine.phase(), TriggerEngine::Phase::pending);
}

void AppDelegateTest::terminationStopsTheServerAndSavesOnce()
{
    Fixture fixture;
    QVERIFY(fixture.writeYesterday());
    AppDelegate delegate(fixture.environment());
    delegate.applicationDidFinishLaunching();

    // A rollover by the engine's timer is not saved until termination.
    fixture.clock.advance(24 * 3600);
    delegate.engine()->tick();
    QVERIFY(QFile::remove(fixture.stateFile()));

    delegate.applicationWillTerminate();
    QVERIFY(!delegate.server()->isListening());
    QFile file(fixture.stateFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const std::optional<AppState> saved = AppState::decode(file.readAll());
    QVERIFY(saved.has_value());
    QCOMPARE(saved->progress.date, QStringLiteral("2025-03-05"));

    // Every further way out finds the work done.
    QVERIFY(QFile::remove(fixture.stateFile()));
    delegate.applicationWillTerminate();
    QVERIFY(!QFile::exists(fixture.stateFile()));
}

void AppDelegateTest::eventsAfterTheDelegateIsGoneAreDropped()
{
    Fixture fixture;
    QVERIFY(fixture.writeYesterday());
    {
        AppDelegate delegate(fixture.environment());
        delegate.applicationDidFinishLaunching();
        emit delegate.server()->eventReceived(LocalHTTPServer::Event::start);
    }
    // The task posted for the event must find nothing to run on (ASan tells otherwise).
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();

    // Never launched: nothing to stop, nothing to save.
    AppDelegate idle(fixture.environment());
    QVERIFY(QFile::remove(fixture.stateFile()));
    idle.applicationWillTerminate();
    QVERIFY(!QFile::exists(fixture.stateFile()));
}

void AppDelegateTest::desktopQuietHoldsTheNudgeCue()
{
    Fixture fixture;
    QVERIFY(fixture.writeYesterday());
    {
        // Without a place to read it from, nothing is held.
        AppDelegate delegate(fixture.environment());
        delegate.applicationDidFinishLaunching();
        QVERIFY(!delegate.doNotDisturb());
        QVERIFY(!delegate.feedback()->isNudgeCueHeld());
        delegate.applicationWillTerminate();
    }
    AppDelegate::Environment environment = fixture.environment();
    const QDBusConnection none(QStringLiteral("no bus"));
    environment.quietSources = [none] {
        return DoNotDisturb::Sources{none, none, QStringLiteral("auto"), {}};
    };
    AppDelegate delegate(environment);
    delegate.applicationDidFinishLaunching();
    // Asked after the launch, from the event loop.
    QVERIFY(!delegate.doNotDisturb());
    QTRY_VERIFY(delegate.doNotDisturb());
    // As the desktop would report it (DoNotDisturb's own test reads the real services).
    emit delegate.doNotDisturb()->changed(true);
    QVERIFY(delegate.feedback()->isNudgeCueHeld());
    QVERIFY(delegate.overlayController()->isHeld());
    emit delegate.doNotDisturb()->changed(false);
    QVERIFY(!delegate.feedback()->isNudgeCueHeld());
    QVERIFY(!delegate.overlayController()->isHeld());
}

void AppDelegateTest::busesAreAskedForOnceTheServerListens()
{
    Fixture fixture;
    QVERIFY(fixture.writeYesterday());
    AppDelegate::Environment environment = fixture.environment();
    // Connecting to a bus takes milliseconds: the hooks must not wait for it.
    const AppDelegate *launching = nullptr;
    QStringList asked;
    const auto ask = [&](const QString &what) {
        const bool listening =
            launching && launching->server() && launching->server()->isListening();
        asked.append(what +
                     (listening ? QStringLiteral(" after listening") : QStringLiteral(" before")));
    };
    environment.notificationBus = [&]() -> std::optional<QDBusConnection> {
        ask(QStringLiteral("notifications"));
        return std::nullopt;
    };
    environment.quietSources = [&]() -> std::optional<DoNotDisturb::Sources> {
        ask(QStringLiteral("quiet"));
        return std::nullopt;
    };
    AppDelegate delegate(environment);
    launching = &delegate;
    delegate.applicationDidFinishLaunching();
    QTRY_COMPARE(asked.size(), 2);
    QCOMPARE(asked, QStringList({QStringLiteral("notifications after listening"),
                                 QStringLiteral("quiet after listening")}));
    delegate.applicationWillTerminate();
}

void AppDelegateTest::launchAtLoginBelowTheSounds()
{
    Fixture fixture;
    QVERIFY(fixture.writeYesterday());
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    AppDelegate delegate(fixture.environment());
    delegate.applicationDidFinishLaunching();
    delegate.openSettings();
    auto *general = qobject_cast<GeneralSettingsView *>(
        delegate.settingsWindowController()->page(SettingsWindowController::Tab::general));
    QVERIFY(general);
    const QList<LaunchAtLoginSwitch *> switches = general->findChildren<LaunchAtLoginSwitch *>();
    QCOMPARE(switches.size(), 1);
    LaunchAtLoginSwitch *toggle = switches.first();
    QCOMPARE(toggle->accessibleName(), QStringLiteral("Launch at login"));
    QTRY_VERIFY(toggle->isVisible());
    const QPoint below = toggle->mapTo(general, QPoint());
    const QPoint sounds = general->soundsSwitch()->mapTo(general, QPoint());
    QVERIFY2(below.y() > sounds.y(), "the switch sits below the Sounds row");

    // It starts the program that runs, and reopening the window adds no second switch.
    QTest::mouseClick(toggle, Qt::LeftButton);
    QVERIFY(delegate.launchAtLogin()->isEnabled());
    QCOMPARE(delegate.launchAtLogin()->entryPath(),
             config.filePath(QStringLiteral("autostart/brisklet.desktop")));
    QFile entry(delegate.launchAtLogin()->entryPath());
    QVERIFY(entry.open(QIODevice::ReadOnly));
    QVERIFY(entry.readAll().contains(QCoreApplication::applicationFilePath().toUtf8()));
    delegate.settingsWindowController()->window()->close();
    delegate.openSettings();
    QCOMPARE(general->findChildren<LaunchAtLoginSwitch *>().size(), 1);
    QVERIFY(toggle->isChecked());
    delegate.settingsWindowController()->window()->close();
    qunsetenv("XDG_CONFIG_HOME");
}

void AppDelegateTest::popoverTellsWhatWentWrong()
{
    Fixture fixture;
    QVERIFY(fixture.writeYesterday());
    // Another program holds the stored port, and the only one the server could move to.
    QTcpServer squatter;
    const quint16 port = quint16(fixture.written.settings.serverPort);
    QVERIFY(squatter.listen(QHostAddress::LocalHost, port));
    AppDelegate::Environment environment = fixture.environment();
    environment.serverPorts = {port, port};
    AppDelegate delegate(environment);
    delegate.applicationDidFinishLaunching();
    QVERIFY(!delegate.server()->isListening());

    // The tray menu tells at once, before the popover was ever opened (a host may show only the
    // menu).
    QAction *menuHooks = nullptr;
    QStringList menuTexts;
    for (QAction *action : delegate.statusItemController()->menu().actions()) {
        if (action->isVisible()) {
            menuTexts << action->text();
        }
        if (action->isVisible() && action->text() == QStringLiteral("Open Hooks Settings")) {
            menuHooks = action;
        }
    }
    QVERIFY2(menuTexts.join('|').contains(QStringLiteral("Agents can't reach Brisklet: ") +
                                          delegate.server()->lastError()),
             qPrintable(menuTexts.join('|')));
    QVERIFY(menuHooks);

    delegate.statusItemController()->showPopover();
    MenuContentView *content = delegate.statusItemController()->content();
    QVERIFY(content);
    auto *rows = content->findChild<MessageRowsView *>();
    QVERIFY(rows);
    QCOMPARE(rows->rows().size(), 1);
    QCOMPARE(rows->rows().first().kind, MessageRows::Kind::serverNotListening);
    QVERIFY(rows->rows().first().text.contains(delegate.server()->lastError()));

    // Its button leads to the Hooks tab.
    QPushButton *hooks = nullptr;
    for (QPushButton *button : rows->findChildren<QPushButton *>()) {
        if (button->text() == QStringLiteral("Open Hooks Settings")) {
            hooks = button;
        }
    }
    QVERIFY(hooks);
    hooks->click();
    QVERIFY(!delegate.statusItemController()->isPopoverShown());
    QVERIFY(delegate.settingsWindowController()->window());
    QCOMPARE(delegate.settingsWindowController()->selectedTab(),
             SettingsWindowController::Tab::hooks);
    delegate.settingsWindowController()->window()->close();

    // Listening again once the port is free: the row is gone the next time the popover opens.
    squatter.close();
    delegate.server()->start();
    QVERIFY(delegate.server()->isListening());
    delegate.statusItemController()->showPopover();
    QVERIFY(rows->rows().isEmpty());
    QVERIFY(!menuHooks->isVisible());
    delegate.statusItemController()->closePopover();
}

void AppDelegateTest::heldPortMovesAndIsToldOnce_data()
{
    QTest::addColumn<bool>("earlierRun");
    QTest::addColumn<qint64>("storedPort"); // 0: the first port of the range, held
    QTest::newRow("the port of an earlier run") << true << qint64(0);
    QTest::newRow("a first launch") << false << qint64(0);
    QTest::newRow("a hand-edited port no listener can have") << true << qint64(70000);
}

void AppDelegateTest::heldPortMovesAndIsToldOnce()
{
    QFETCH(bool, earlierRun);
    QFETCH(qint64, storedPort);
    Fixture fixture;
    // Three ports, two of them held: the one free is where the server must end up.
    std::vector<std::unique_ptr<QTcpServer>> held;
    const quint16 first = ports::freeRange(3, &held);
    QVERIFY(first != 0);
    const quint16 freeOne = quint16(first + 1);
    held[1].reset();
    if (earlierRun) {
        QVERIFY(fixture.writeYesterday());
        fixture.written.settings.serverPort = storedPort != 0 ? storedPort : first;
        QVERIFY(writeBytes(fixture.stateFile(), fixture.written.encode()));
    }
    AppDelegate::Environment environment = fixture.environment();
    environment.serverPorts = {first, quint16(first + 2)};
    environment.socketFolder = fixture.dir.filePath(QStringLiteral("run/brisklet"));
    AppDelegate delegate(environment);
    delegate.applicationDidFinishLaunching();

    QVERIFY2(delegate.server()->isListening(), qPrintable(delegate.server()->lastError()));
    QCOMPARE(delegate.server()->listeningPort(), freeOne);
    QCOMPARE(loopback::exchange(freeOne, loopback::healthRequest),
             loopback::answerBytes("200 OK", "ok"));
    // Stored, so the next launch starts there.
    QCOMPARE(delegate.store()->state().settings.serverPort, qint64(freeOne));
    const std::optional<AppState> saved = AppState::decode(readBytes(fixture.stateFile()));
    QVERIFY(saved.has_value());
    QCOMPARE(saved->settings.serverPort, qint64(freeOne));
    // The hooks are told the socket, never a port.
    const QByteArray endpoint = readBytes(HookEndpoint::path(fixture.folder()));
    QVERIFY2(endpoint.contains("unix-socket = \"" + QFile::encodeName(environment.socketFolder) +
                               "/events.sock\""),
             endpoint.constData());
    QVERIFY(!endpoint.contains(QByteArray::number(freeOne)));

    // Said once in the popover and the tray menu, when there was a port of the user's to move
    // from; a first launch has none.
    delegate.statusItemController()->showPopover();
    auto *rows = delegate.statusItemController()->content()->findChild<MessageRowsView *>();
    QVERIFY(rows);
    QStringList menuTexts;
    for (QAction *action : delegate.statusItemController()->menu().actions()) {
        if (action->isVisible()) {
            menuTexts << action->text();
        }
    }
    // Only a move away from a port of the user's is news.
    if (!earlierRun || storedPort != 0) {
        QVERIFY(rows->rows().isEmpty());
        QVERIFY(!menuTexts.join('|').contains(QStringLiteral("listening on port")));
        return;
    }
    QCOMPARE(rows->rows().size(), 1);
    QCOMPARE(rows->rows().first().kind, MessageRows::Kind::serverPortMoved);
    QCOMPARE(rows->rows().first().text, QStringLiteral("Port %1 was in use; Brisklet now listens "
                                                       "on %2")
                                            .arg(first)
                                            .arg(freeOne));
    QVERIFY2(menuTexts.contains(QStringLiteral("Now listening on port %1").arg(freeOne)),
             qPrintable(menuTexts.join('|')));
    // Read and dismissed, it is gone for good.
    QPushButton *dismiss = nullptr;
    for (QPushButton *button : rows->findChildren<QPushButton *>()) {
        if (button->text() == QStringLiteral("Dismiss")) {
            dismiss = button;
        }
    }
    QVERIFY(dismiss);
    dismiss->click();
    QTRY_VERIFY(rows->rows().isEmpty());
    delegate.statusItemController()->closePopover();
}

void AppDelegateTest::nudgeBringsTheCardUpWithoutNotifications()
{
    Fixture fixture;
    QVERIFY(fixture.writeYesterday());
    AppDelegate delegate(fixture.environment());
    delegate.applicationDidFinishLaunching();
    OverlayController *overlay = delegate.overlayController();
    QVERIFY(overlay);
    // Built for the first nudge, not at launch.
    QCoreApplication::processEvents();
    QVERIFY(!overlay->isBuilt());
    // The stored mode is "discreet", but no notification bus is named: the card is the sign.
    QCOMPARE(delegate.store()->state().settings.alertIntensity, Settings::AlertIntensity::discreet);
    QVERIFY(!delegate.nudgeNotification());
    delegate.engine()->handleAgentStart();
    QTRY_VERIFY(overlay->isBuilt());
    QTRY_VERIFY(overlay->panel()->isVisible());
    delegate.engine()->snooze(SnoozeOption::thirtyMinutes);
    QTRY_VERIFY(!overlay->panel()->isVisible());
}

QTEST_MAIN(AppDelegateTest)
#include "tst_ui_appdelegate.moc"
