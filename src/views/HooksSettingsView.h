#pragma once

#include "agents/HookInstaller.h"
#include "views/AgentStatusRow.h"

#include <QDateTime>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class SettingsGroup;
class Store;
class TriggerEngine;

/// The "Hooks" tab: whether each agent Brisklet knows is on this machine and connected to it,
/// the buttons that connect and disconnect them and fire a test nudge, and two diagnostics (the
/// event server's port and the time of the last agent signal).
///
/// What the agents' files hold is read afresh whenever the tab comes on screen, the window is
/// activated, and after each action, so entries an agent dropped or rewrote meanwhile show as
/// such.
class HooksSettingsView : public QWidget
{
    Q_OBJECT

public:
    /// Why the event server is not listening; empty while it listens.
    using ServerProblem = std::function<QString()>;

    static constexpr int width = 520;
    /// How often the agents' files are read while the tab is on screen: an agent may rewrite
    /// them while the user looks.
    static constexpr int defaultPollMs = 2000;

    HooksSettingsView(Store &store, TriggerEngine &engine, const HookInstaller &installer,
                      ServerProblem serverProblem, QWidget *parent = nullptr);

    /// The outcome of the last install or uninstall pressed here; none before the first.
    const std::optional<QString> &status() const { return m_status; }

    /// Reads the agents' files again and redraws the rows and the diagnostics.
    void refresh();
    /// Tests poll faster.
    void setPollInterval(int ms) { m_poll.setInterval(ms); }

    /// An agent's name by its id.
    using AgentNames = std::function<QString(AgentId)>;

    /// The status text after an install: a line per updated agent, "No agent detected" when
    /// `anyAgentDetected` is false, then the errors, joined by line feeds.
    static QString installText(const HookInstaller::Result &result, const AgentNames &names,
                               bool anyAgentDetected);
    /// The status text after an uninstall: the errors, or "Brisklet hooks removed.".
    static QString uninstallText(const HookInstaller::Result &result);
    /// "No signal yet", or the time of `at` as "HH:mm:ss" in `zone`.
    static QString lastSignalText(const std::optional<QDateTime> &at, const QTimeZone &zone);

    /// The row of `agent`.
    AgentStatusRow *row(AgentId agent) const;
    QPushButton *installButton() const { return m_install; }
    QPushButton *uninstallButton() const { return m_uninstall; }
    QPushButton *testAlertButton() const { return m_testAlert; }
    QLabel *statusLabel() const { return m_statusLabel; }
    QLabel *portLabel() const { return m_port; }
    QLabel *lastSignalLabel() const { return m_lastSignal; }
    QLabel *serverProblemLabel() const { return m_serverProblemLabel; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    void install();
    void uninstall();
    void setStatus(const QString &status);
    void refreshDiagnostics();

    Store &m_store;
    TriggerEngine &m_engine;
    const HookInstaller &m_installer;
    ServerProblem m_serverProblem;
    std::optional<QString> m_status;
    QTimer m_poll;

    QList<std::pair<AgentId, AgentStatusRow *>> m_rows;
    QPushButton *m_install = nullptr;
    QPushButton *m_uninstall = nullptr;
    QPushButton *m_testAlert = nullptr;
    QLabel *m_statusLabel = nullptr;
    QWidget *m_statusRow = nullptr;
    QLabel *m_port = nullptr;
    QLabel *m_lastSignal = nullptr;
    QWidget *m_serverProblemRow = nullptr;
    QLabel *m_serverProblemLabel = nullptr;
};
