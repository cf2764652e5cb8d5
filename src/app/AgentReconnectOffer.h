#pragma once

#include "agents/HookInstaller.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

class QAction;

/// The tray menu's "Reconnect agents": offered while an agent on this machine is not connected
/// to Brisklet (our entries missing, or in an earlier form or for another script) although
/// hooks were installed once. Agents rewrite their own settings files (Claude Code may drop hooks
/// it did not write itself), so the offer watches those files and looks again when they change.
///
/// "Installed once" is read from the disk: an install writes the companion script into the
/// application folder, and nothing removes it again.
class AgentReconnectOffer : public QObject
{
    Q_OBJECT

public:
    /// How long the files must stand still before they are read again: agents write in bursts.
    static constexpr int settleMs = 500;

    /// `installer` must outlive the offer.
    explicit AgentReconnectOffer(const HookInstaller &installer, QObject *parent = nullptr);
    ~AgentReconnectOffer() override;

    /// Visible only while the reconnect is offered; triggering it installs the hooks again.
    QAction *action() const { return m_action; }
    bool isOffered() const { return m_offered; }

    /// Reads the agents' files now.
    void reevaluate();

    /// Whether to offer the reconnect, for these facts.
    static bool shouldOffer(bool installedOnce, const HookInstaller::Status &status);

signals:
    void offeredChanged(bool offered);

private:
    void watch();
    void reconnect();

    const HookInstaller &m_installer;
    QAction *m_action = nullptr;
    bool m_offered = false;
    QFileSystemWatcher m_watcher;
    QTimer m_settle;
};
