/*
 * Decides whether the reconnect action is shown, and keeps that decision current. File and folder
 * changes restart a settle timer, whose timeout compares the disk with the last decision, renews
 * the watches and signals only a real change. Triggering the action installs the hooks and then
 * takes the same path.
 */
#include "app/AgentReconnectOffer.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <algorithm>

AgentReconnectOffer::AgentReconnectOffer(const HookInstaller &installer, QObject *parent)
    : QObject(parent), m_installer(installer)
{
    m_action = new QAction(tr("Reconnect agents"), this);
    m_action->setVisible(false);
    connect(m_action, &QAction::triggered, this, &AgentReconnectOffer::reconnect);

    m_settle.setSingleShot(true);
    m_settle.setInterval(settleMs);
    connect(&m_settle, &QTimer::timeout, this, &AgentReconnectOffer::reevaluate);
    // Each change restarts the timer: changes at 0, 200 and 400 ms give one reading, at 900 ms.
    const auto changed = [this] { m_settle.start(); };
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, changed);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, changed);

    // Sets the first state and the first watches; nobody can be connected to offeredChanged yet,
    // so creators read isOffered() or the action.
    reevaluate();
}

AgentReconnectOffer::~AgentReconnectOffer() = default;

bool AgentReconnectOffer::shouldOffer(bool installedOnce, const HookInstaller::Status &status)
{
    using Connection = AgentStatus::Connection;
    // Agents not detected are passed over: one connected and one not detected give no offer.
    return installedOnce &&
           std::any_of(status.agents.begin(), status.agents.end(), [](const AgentStatus &agent) {
               const Connection connection = agent.connection();
               return connection != Connection::notDetected && connection != Connection::connected;
           });
}

void AgentReconnectOffer::reevaluate()
{
    const bool offered =
        shouldOffer(QFileInfo::exists(m_installer.scriptPath()), m_installer.status());
    // A file replaced by renaming a new one over it is no longer watched: watch afresh.
    watch();
    if (offered == m_offered) {
        return;
    }
    m_offered = offered;
    m_action->setVisible(offered);
    emit offeredChanged(offered);
}

void AgentReconnectOffer::watch()
{
    // The agents' files, their folders (a file written by rename, an agent installed later) and
    // the home folder that holds those folders.
    QStringList paths;
    const QStringList files = m_installer.watchedFiles();
    for (const QString &file : files) {
        const QFileInfo info(file);
        // For /home/u/.agent/settings.json this adds the file, /home/u/.agent and /home/u.
        paths << file << info.absolutePath() << QFileInfo(info.absolutePath()).absolutePath();
    }
    paths << QFileInfo(m_installer.scriptPath()).absolutePath();
    paths.removeDuplicates();
    QStringList missing;
    for (const QString &path : std::as_const(paths)) {
        // Only existing paths can be watched; one created later is picked up when a change in a
        // watched parent folder leads back here.
        if (QFileInfo::exists(path) && !m_watcher.files().contains(path) &&
            !m_watcher.directories().contains(path)) {
            missing << path;
        }
    }
    if (!missing.isEmpty()) {
        m_watcher.addPaths(missing);
    }
}

void AgentReconnectOffer::reconnect()
{
    m_installer.install();
    // Read again at once, without the settle delay, so the offer follows what the install left on
    // disk.
    reevaluate();
}
