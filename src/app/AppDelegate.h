#pragma once

#include "agents/HookInstaller.h"
#include "agents/LocalHTTPServer.h"
#include "app/DoNotDisturb.h"
#include "model/DayFormatter.h"

#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QTimeZone>
#include <functional>
#include <memory>
#include <optional>

class AgentActivityLog;
class AgentReconnectOffer;
class ApplicationMode;
class Clock;
class Dialogs;
class EnterKey;
class LaunchAtLogin;
class MenuContentView;
class MessageRowsSource;
class NudgeNotification;
class OnboardingMarker;
class OnboardingWindowController;
class OverlayController;
class PluginModule;
class SettingsWindowController;
class StatisticsWindowController;
class FeedbackCenter;
class SoundOutput;
class SoundPlayer;
class ReadablePalette;
class ReducedMotion;
class DesktopPalette;
class StatusItemController;
class Store;
class TriggerEngine;

/// The composition root: builds every long-lived object of the application once, in a fixed
/// order, owns them for the life of the process, and saves on the way out.
///
/// Everything it needs from the outside world is handed in, so that a test can build one on a
/// temporary folder, a clock it moves and a silent sound output.
class AppDelegate : public QObject
{
    Q_OBJECT

public:
    struct Environment
    {
        /// The data folder ("Brisklet" under the data location) holding the state file
        /// and the companion script; empty when there is no data location (the store then runs
        /// in memory).
        QString dataFolder;
        /// The user's home folder, where the agents keep their configuration.
        QString homeFolder;
        const Clock &clock;
        /// The zone day keys are computed in, captured once at launch.
        QTimeZone timeZone;
        /// Must outlive the delegate.
        SoundOutput &soundOutput;
        /// Where the desktop's do-not-disturb and screen lock are read from; none holds nothing.
        /// Asked for once the server listens: connecting to the buses takes milliseconds.
        std::function<std::optional<DoNotDisturb::Sources>()> quietSources = {};
        /// The bus of the desktop's notification service, where discreet nudges are posted;
        /// none: the card shows for every nudge. Asked for once the server listens.
        std::function<std::optional<QDBusConnection>()> notificationBus = {};
        /// The statistics module, loaded when the statistics window first opens; none (or one
        /// that cannot be loaded) leaves the window with a placeholder. Must outlive the delegate.
        PluginModule *statisticsModule = nullptr;
        /// The environment the agents' own variables are read from (CODEX_HOME and the like):
        /// the program's own; tests leave it empty.
        QProcessEnvironment agentEnvironment = QProcessEnvironment();
        /// The folder of the Unix socket the hooks reach the server through (RuntimeFolder);
        /// empty: the server listens on TCP only and the hooks are not told where it is (tests).
        QString socketFolder = QString();
        /// Where the server moves when another program holds the stored port.
        LocalHTTPServer::PortRange serverPorts = LocalHTTPServer::applicationPorts;
    };

    explicit AppDelegate(Environment environment, QObject *parent = nullptr);
    ~AppDelegate() override;

    AppDelegate(const AppDelegate &) = delete;
    AppDelegate &operator=(const AppDelegate &) = delete;

    /// The launch sequence; runs once, later calls do nothing.
    void applicationDidFinishLaunching();
    /// The termination sequence: stops the server, then saves the state. Runs once however many
    /// ways out are taken (the quit path and a signal may both arrive).
    void applicationWillTerminate();

    /// Another start of the application asked this one to show itself.
    void showApplication();

    /// The open-settings and open-statistics callbacks of the tray and the popover.
    void openSettings();
    void openStatistics();
    /// Opens the onboarding window, or brings it back when it is already in use.
    void showOnboarding();

    // Empty until launching has finished.
    Store *store() const { return m_store.get(); }
    TriggerEngine *engine() const { return m_engine.get(); }
    FeedbackCenter *feedback() const { return m_feedback.get(); }
    AgentActivityLog *activityLog() const { return m_activityLog.get(); }
    LocalHTTPServer *server() const { return m_server.get(); }
    ApplicationMode *applicationMode() const { return m_applicationMode.get(); }
    Dialogs *dialogs() const { return m_dialogs.get(); }
    AgentReconnectOffer *reconnectOffer() const { return m_reconnectOffer.get(); }
    const HookInstaller &hookInstaller() const { return m_hookInstaller; }
    SettingsWindowController *settingsWindowController() const
    {
        return m_settingsWindowController.get();
    }
    StatisticsWindowController *statisticsWindowController() const
    {
        return m_statisticsWindowController.get();
    }
    /// Set only while the onboarding window is in use.
    OnboardingWindowController *onboardingWindowController() const
    {
        return m_onboardingWindowController.get();
    }
    StatusItemController *statusItemController() const { return m_statusItemController.get(); }
    OverlayController *overlayController() const { return m_overlayController.get(); }
    /// Set when the environment names a notification bus.
    NudgeNotification *nudgeNotification() const { return m_nudgeNotification.get(); }
    /// Set when the environment names where the desktop's quiet is read from.
    DoNotDisturb *doNotDisturb() const { return m_doNotDisturb.get(); }
    LaunchAtLogin *launchAtLogin() const { return m_launchAtLogin.get(); }
    OnboardingMarker *onboardingMarker() const { return m_onboardingMarker.get(); }
    ReducedMotion *reducedMotion() const { return m_reducedMotion.get(); }

    const Environment &environment() const { return m_environment; }

private:
    void createEngine();
    void countAgentActivity();
    void createWindowControllers();
    /// Why the event server is not listening right now; empty while it listens.
    QString serverProblem() const;
    void createAndStartServer();
    void followAMovedPort();
    void tellOfAMovedPort();
    void tellHooksTheEndpoint();
    void handleAgentEvent(LocalHTTPServer::Event event);
    void createStatusItem();
    void createOverlay();
    void holdWhileQuiet();
    void offerLaunchAtLogin();
    void tellWhatWentWrong(MenuContentView &content);

    Environment m_environment;
    DayFormatter m_dayFormatter;
    // What every window of ours does the desktop's way: Enter on buttons, readable placeholders.
    std::unique_ptr<EnterKey> m_enterKey;
    std::unique_ptr<ReadablePalette> m_readablePalette;
    std::unique_ptr<DesktopPalette> m_desktopPalette;
    HookInstaller m_hookInstaller;
    bool m_launched = false;
    bool m_terminated = false;
    // Why the companion script's endpoint file could not be written; empty when it was.
    QString m_endpointError;
    // Whether the stored port is one an earlier run listened on (so a move away from it is
    // worth telling), rather than one drawn for this first launch.
    bool m_portFromEarlierRun = false;

    // Declared in launch order, so that they are destroyed in the reverse one: the server (and
    // its thread) goes first, the store last.
    std::unique_ptr<Store> m_store;
    std::unique_ptr<TriggerEngine> m_engine;
    std::unique_ptr<AgentActivityLog> m_activityLog;
    std::unique_ptr<SoundPlayer> m_soundPlayer;
    std::unique_ptr<FeedbackCenter> m_feedback;
    // Shared by the views that animate; made by the first that needs it, kept until they are gone.
    std::unique_ptr<ReducedMotion> m_reducedMotion;
    std::unique_ptr<DoNotDisturb> m_doNotDisturb;
    std::unique_ptr<LaunchAtLogin> m_launchAtLogin;
    std::unique_ptr<ApplicationMode> m_applicationMode;
    std::unique_ptr<Dialogs> m_dialogs;
    std::unique_ptr<SettingsWindowController> m_settingsWindowController;
    std::unique_ptr<StatisticsWindowController> m_statisticsWindowController;
    // What went wrong, told by the popover and the tray menu; outlives both.
    std::unique_ptr<MessageRowsSource> m_messageRows;
    std::unique_ptr<StatusItemController> m_statusItemController;
    std::unique_ptr<NudgeNotification> m_nudgeNotification;
    std::unique_ptr<OverlayController> m_overlayController;
    std::unique_ptr<AgentReconnectOffer> m_reconnectOffer;
    std::unique_ptr<LocalHTTPServer> m_server;
    std::unique_ptr<OnboardingMarker> m_onboardingMarker;
    std::unique_ptr<OnboardingWindowController> m_onboardingWindowController;
};
