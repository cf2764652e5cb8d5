#include "app/AppDelegate.h"

#include "agents/HookEndpoint.h"
#include "app/AgentReconnectOffer.h"
#include "app/ApplicationMode.h"
#include "app/FreeMemory.h"
#include "app/MenuPopover.h"
#include "app/NudgeNotification.h"
#include "app/OnboardingWindowController.h"
#include "app/OverlayController.h"
#include "app/PluginModule.h"
#include "app/SettingsWindowController.h"
#include "app/StatisticsModule.h"
#include "app/StatisticsWindowController.h"
#include "app/StatusItemController.h"
#include "engine/FeedbackCenter.h"
#include "engine/SoundPlayer.h"
#include "engine/TriggerEngine.h"
#include "model/AgentActivityLog.h"
#include "model/LaunchAtLogin.h"
#include "model/OnboardingMarker.h"
#include "model/Store.h"
#include "views/Dialogs.h"
#include "views/GeneralSettingsView.h"
#include "views/LaunchAtLoginSwitch.h"
#include "views/MenuContentView.h"
#include "views/MessageRowsSource.h"
#include "views/MessageRowsView.h"
#include "views/OnboardingView.h"
#include "views/components/DesktopPalette.h"
#include "views/components/EnterKey.h"
#include "views/components/ReadablePalette.h"
#include "views/components/ReducedMotion.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QPointer>

namespace {

Q_LOGGING_CATEGORY(lcApp, "brisklet.app", QtInfoMsg)

} // namespace

AppDelegate::AppDelegate(Environment environment, QObject *parent)
    : QObject(parent), m_environment(std::move(environment)),
      m_dayFormatter(m_environment.timeZone),
      m_hookInstaller(m_environment.homeFolder, m_environment.dataFolder,
                      m_environment.agentEnvironment)
{}

AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationDidFinishLaunching()
{
    if (m_launched) {
        return;
    }
    m_launched = true;

    // 1. Tray-only: no window of ours keeps the application alive or ends it when it
    //    closes; it runs until the user quits. The window controllers switch the application
    //    mode while their windows are open.
    QGuiApplication::setQuitOnLastWindowClosed(false);

    // 2. The store loads or creates the state file, rolls the day over and saves, before any
    //    other object exists: nothing after it ever sees yesterday's progress.
    const bool stateFileFound =
        !m_environment.dataFolder.isEmpty() &&
        QFileInfo::exists(QDir(m_environment.dataFolder).filePath(QStringLiteral("state.json")));
    m_store =
        std::make_unique<Store>(m_environment.dataFolder, m_environment.clock, m_dayFormatter);
    m_portFromEarlierRun = stateFileFound && !m_store->unreadableFileBackup();
    //    The event server, listening from here on: the hooks are answered while the rest is
    //    built (the tray icon alone takes longer than the store). What they send waits in the
    //    event loop, which runs once everything below exists.
    createAndStartServer();

    //    Our windows carry the application's icon, also where the desktop cannot match them to
    //    the installed desktop entry.
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/app-icon/brisklet.svg")));
    //    Enter and Return press the focused button, or the window's primary one.
    m_enterKey = std::make_unique<EnterKey>();
    QCoreApplication::instance()->installEventFilter(m_enterKey.get());
    //    Placeholders that read on the desktop's text fields, dark ones included.
    m_readablePalette = std::make_unique<ReadablePalette>();
    //    The desktop's dark style where Qt does not read it; read once the server listens.
    m_desktopPalette = DesktopPalette::deferred();

    // 3. The engine evaluates its phase once and starts its 15-second timer.
    createEngine();
    countAgentActivity();

    // 4. The feedback centre, on the one sound player of the process.
    m_soundPlayer = std::make_unique<SoundPlayer>(m_environment.soundOutput);
    m_feedback = std::make_unique<FeedbackCenter>(*m_store, *m_engine, *m_soundPlayer);

    // 5. The settings and statistics window controllers; neither creates its window yet.
    createWindowControllers();
    //    The desktop's reduce-motion switch, one for every view that animates; read once the
    //    server listens.
    m_reducedMotion = ReducedMotion::deferred();
    // 6. The tray icon, its menu and (built when first opened) its popover.
    createStatusItem();
    //    Its menu offers "Reconnect agents" while an agent lost the hooks installed once.
    m_reconnectOffer = std::make_unique<AgentReconnectOffer>(m_hookInstaller);
    m_statusItemController->addMenuAction(m_reconnectOffer->action());
    // 7. The floating card, built hidden; it comes up for nudges.
    createOverlay();

    // 8. What the desktop says (quiet, less motion) is asked from the event loop, after the
    //    launch: the answers come in milliseconds, and until then nothing is held and motion is
    //    on, as on a desktop that says nothing.
    QMetaObject::invokeMethod(
        this,
        [this] {
            holdWhileQuiet();
            m_reducedMotion->followDesktop();
            m_desktopPalette->followDesktop();
            // The launch's passing allocations (the state file's text, the icons' renderings)
            // are free by now.
            FreeMemory::giveBack();
        },
        Qt::QueuedConnection);

    //    What is mapped from files by now is what the idle program uses; what a window maps
    //    later, the onboarding's included, goes again once it closes.
    FreeMemory::rememberIdlePages();

    // 9. The onboarding window, until the user has finished it once. The tray icon is up by
    //    now, so the window never comes before the icon it introduces.
    m_onboardingMarker = std::make_unique<OnboardingMarker>(*m_store);
    if (!m_onboardingMarker->isFinished()) {
        showOnboarding();
    }
}

void AppDelegate::createEngine()
{
    m_engine = std::make_unique<TriggerEngine>(*m_store);
}

void AppDelegate::countAgentActivity()
{
    // The per-day agent figures of the statistics window, in a file of their own beside the
    // state file: turns are counted in handleAgentEvent(), nudges and answers here.
    m_activityLog = std::make_unique<AgentActivityLog>(*m_store);
    connect(m_engine.get(), &TriggerEngine::phaseChanged, m_activityLog.get(),
            [log = m_activityLog.get()](TriggerEngine::Phase phase) {
                if (phase == TriggerEngine::Phase::pending) {
                    log->recordNudge();
                }
            });
    connect(m_engine.get(), &TriggerEngine::validationEvents, m_activityLog.get(),
            [log = m_activityLog.get()] { log->recordAnswered(); });
}

void AppDelegate::createWindowControllers()
{
    m_applicationMode = std::make_unique<ApplicationMode>();
    m_dialogs = std::make_unique<Dialogs>();
    m_settingsWindowController =
        std::make_unique<SettingsWindowController>(SettingsWindowController::Dependencies{
            *m_store, *m_engine, m_hookInstaller, [this] { return serverProblem(); }, *m_dialogs,
            *m_applicationMode});
    m_statisticsWindowController = std::make_unique<StatisticsWindowController>(*m_applicationMode);
    // The window looks at the last 30 days (and 30 records).
    m_statisticsWindowController->setContentFactory([this](QWidget *window) -> QWidget * {
        PluginModule *module = m_environment.statisticsModule;
        auto *statistics = module ? qobject_cast<StatisticsModule *>(module->instance()) : nullptr;
        return statistics ? statistics->createView(*m_store, m_activityLog.get(), 30, window)
                          : nullptr;
    });
}

QString AppDelegate::serverProblem() const
{
    // Before the launch (and in tests that build no server) there is none.
    if (!m_server) {
        return tr("not started");
    }
    return m_server->isListening() ? QString() : m_server->lastError();
}

void AppDelegate::createOverlay()
{
    const std::optional<QDBusConnection> bus =
        m_environment.notificationBus ? m_environment.notificationBus() : std::nullopt;
    if (bus) {
        m_nudgeNotification = std::make_unique<NudgeNotification>(*bus, *m_store, *m_engine);
        // A click on the notification: the nudge in the popover, where it is answered.
        connect(m_nudgeNotification.get(), &NudgeNotification::openRequested, this,
                [this] { showApplication(); });
    }
    m_overlayController = std::make_unique<OverlayController>(
        *m_store, *m_engine, *m_feedback, *m_reducedMotion, m_nudgeNotification.get());
    // The desktop may already be quiet; the card then waits like the sound.
    m_overlayController->setHeld(m_doNotDisturb && m_doNotDisturb->isOn());
}

void AppDelegate::createStatusItem()
{
    // The callbacks hold the delegate weakly: once it is gone they do nothing.
    const QPointer<AppDelegate> self(this);
    m_statusItemController = std::make_unique<StatusItemController>(
        *m_store, *m_engine, *m_feedback, *m_reducedMotion,
        [self] {
            if (self) {
                self->openSettings();
            }
        },
        [self] {
            if (self) {
                self->openStatistics();
            }
        });
    m_messageRows = std::make_unique<MessageRowsSource>(
        *m_store,
        [this] {
            const QString failure = MessageRowsSource::serverFailure(m_server.get());
            return failure.isEmpty() ? m_endpointError : failure;
        },
        [this] {
            m_statusItemController->closePopover();
            openSettings();
            m_settingsWindowController->selectTab(SettingsWindowController::Tab::hooks);
        });
    tellOfAMovedPort();
    m_statusItemController->showMessages(*m_messageRows);
    connect(m_statusItemController.get(), &StatusItemController::contentCreated, this,
            [this](MenuContentView *content) { tellWhatWentWrong(*content); });
}

void AppDelegate::tellWhatWentWrong(MenuContentView &content)
{
    auto *rows = new MessageRowsView(*m_messageRows);
    content.addMessageRow(rows);
    connect(rows, &MessageRowsView::rowsChanged, this, [this] {
        MenuPopover *popover = m_statusItemController->popover();
        if (popover && popover->isVisible()) {
            popover->fitContent();
        }
    });
}

void AppDelegate::holdWhileQuiet()
{
    std::optional<DoNotDisturb::Sources> sources =
        m_environment.quietSources ? m_environment.quietSources() : std::nullopt;
    if (!sources) {
        return;
    }
    // While the desktop asks for quiet a nudge still reaches the tray; its sound waits.
    m_doNotDisturb = std::make_unique<DoNotDisturb>(std::move(*sources));
    connect(m_doNotDisturb.get(), &DoNotDisturb::changed, this, [this](bool on) {
        m_feedback->setNudgeCueHeld(on);
        if (m_overlayController) {
            m_overlayController->setHeld(on);
        }
    });
}

void AppDelegate::openSettings()
{
    if (m_settingsWindowController) {
        m_settingsWindowController->show();
        offerLaunchAtLogin();
    }
}

void AppDelegate::offerLaunchAtLogin()
{
    // The General page exists from the window's first show on; the row is added once.
    auto *general = qobject_cast<GeneralSettingsView *>(
        m_settingsWindowController->page(SettingsWindowController::Tab::general));
    if (!general || general->findChild<LaunchAtLoginSwitch *>()) {
        return;
    }
    if (!m_launchAtLogin) {
        m_launchAtLogin = std::make_unique<LaunchAtLogin>(LaunchAtLogin::defaultConfigFolder(),
                                                          LaunchAtLogin::runningProgram());
    }
    LaunchAtLoginSwitch::addRow(*general, *m_launchAtLogin);
}

void AppDelegate::openStatistics()
{
    if (m_statisticsWindowController) {
        m_statisticsWindowController->show();
    }
}

void AppDelegate::showOnboarding()
{
    if (!m_store || !m_applicationMode) {
        return;
    }
    if (!m_onboardingWindowController) {
        // The controller calls back from the event loop, after its window has closed, so
        // releasing it here destroys nothing that is still running.
        m_onboardingWindowController =
            std::make_unique<OnboardingWindowController>(*m_applicationMode, [this] {
                // Recorded only here, at the flow's final button: quitting from inside the
                // flow leaves it unfinished, so it opens again at the next launch.
                m_onboardingMarker->markFinished();
                m_onboardingWindowController.reset();
            });
        m_onboardingWindowController->setContentFactory(
            [this](QWidget *window, const std::function<void()> &finish) {
                return new OnboardingView(*m_store, m_hookInstaller, *m_feedback, *m_reducedMotion,
                                          {finish, [] { QCoreApplication::quit(); }}, window);
            });
    }
    m_onboardingWindowController->show();
}

void AppDelegate::createAndStartServer()
{
    // Read once: the running server keeps these; a change in the state file takes effect at the
    // next launch.
    const Settings &settings = m_store->state().settings;
    m_server = std::make_unique<LocalHTTPServer>(settings.serverPort, settings.serverToken);
    //    A port another program holds would take every event (or lose it): the server moves to
    //    a free one. A first launch draws its port among those free right now.
    m_server->setFallbackPorts(m_environment.serverPorts,
                               m_portFromEarlierRun ? LocalHTTPServer::FirstPort::configured
                                                    : LocalHTTPServer::FirstPort::drawn);
    if (!m_environment.socketFolder.isEmpty()) {
        m_server->setLocalSocketPath(QDir(m_environment.socketFolder)
                                         .filePath(QLatin1String(LocalHTTPServer::socketFileName)));
    }
    connect(m_server.get(), &LocalHTTPServer::eventReceived, this,
            [this](LocalHTTPServer::Event event) {
                // Not inside the server's delivery: the engine's work (and whatever reacts to
                // it) runs as a task of its own. Posted events keep their order, and the
                // delegate as context drops the task when the delegate is gone.
                QMetaObject::invokeMethod(
                    this, [this, event] { handleAgentEvent(event); }, Qt::QueuedConnection);
            });
    m_server->start();
    followAMovedPort();
    tellHooksTheEndpoint();
    // Whether it listens is known now; the menu tells at once if it does not.
    if (m_messageRows) {
        m_messageRows->refresh();
    }
}

void AppDelegate::followAMovedPort()
{
    // Moved away from the stored port, drawn for a first launch, or in place of a port no
    // listener can have.
    const quint16 to = m_server->listeningPort();
    if (to == 0 || to == m_server->port()) {
        return;
    }
    // Stored, so the next launch starts where this one listens and the Hooks tab shows it.
    m_store->update([to](AppState &state) { state.settings.serverPort = to; });
    m_store->save();
    tellOfAMovedPort();
}

void AppDelegate::tellOfAMovedPort()
{
    // Whichever of the server and the message rows comes second tells. A port drawn for a first
    // launch was never the user's: only a move away from a port an earlier run listened on is
    // news.
    if (m_server && m_server->hasMoved() && m_messageRows) {
        m_messageRows->setPortMove(quint16(m_server->port()), m_server->listeningPort());
    }
}

void AppDelegate::tellHooksTheEndpoint()
{
    // The companion script reads the token and the socket from this file: rewritten whenever
    // they change, while the agents' commands stay as they are (and Codex's trust in them). It
    // names the socket only, never the TCP port: a hook run while Brisklet is not running
    // reaches nobody, rather than another user who holds the port meanwhile.
    m_endpointError.clear();
    if (m_environment.dataFolder.isEmpty() || m_server->localSocketPath().isEmpty()) {
        return;
    }
    const QString error = HookEndpoint::writeSocket(m_environment.dataFolder, m_server->token(),
                                                    m_server->localSocketPath());
    if (!error.isEmpty()) {
        m_endpointError = tr("The hooks cannot be told where Brisklet listens: %1").arg(error);
    }
}

void AppDelegate::handleAgentEvent(LocalHTTPServer::Event event)
{
    if (!m_engine) {
        return;
    }
    switch (event) {
    case LocalHTTPServer::Event::start:
        m_activityLog->recordTurn();
        m_engine->handleAgentStart();
        break;
    case LocalHTTPServer::Event::stop:
        m_engine->recordAgentStop();
        break;
    }
}

void AppDelegate::applicationWillTerminate()
{
    if (m_terminated) {
        return;
    }
    m_terminated = true;
    if (m_server) {
        m_server->stop();
    }
    // Also writes a day rollover the engine's timer made since the last save.
    if (m_store) {
        m_store->save();
    }
}

void AppDelegate::showApplication()
{
    qCDebug(lcApp) << "asked to show the application";
    // Where no tray shows the icon this is the only way in: the popover then opens in the
    // top-right corner of the screen.
    if (m_statusItemController) {
        m_statusItemController->showPopover();
    }
}
