#pragma once

#include "agents/Agent.h"
#include "agents/AgentConfigFile.h"
#include "agents/AgentId.h"
#include "agents/AgentStatus.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

/// Connects the coding agents to the application: writes the companion script into the
/// application's data folder, then, for each agent found on this machine, has the agent add (or
/// remove) the application's two hook entries in its configuration. Holds no state of its own;
/// every call looks at the disk afresh and runs synchronously on the calling thread.
class HookInstaller
{
public:
    using AgentStatus = ::AgentStatus;

    struct Result
    {
        /// The agents whose configuration was handled without error, in the agents' order.
        QList<AgentId> updated;
        /// After the install, the agent will not run one of the application's entries until the
        /// user trusts it in the agent (Codex: its review dialog at start, or "/hooks").
        QList<AgentId> trustRequired;
        QStringList errors;

        bool isUpdated(AgentId agent) const { return updated.contains(agent); }
        bool needsTrust(AgentId agent) const { return trustRequired.contains(agent); }
        bool operator==(const Result &other) const = default;
    };

    /// Every agent's status, in the agents' order.
    struct Status
    {
        QList<AgentStatus> agents;

        /// A copy: callers often ask a temporary status for one agent.
        AgentStatus of(AgentId agent) const;
    };

    using BeforeReplaceHook = Agent::BeforeReplaceHook;

    /// How often an update starts over when the agent rewrites its file under our feet.
    static constexpr int maxUpdateAttempts = AgentConfigFile::maxUpdateAttempts;

    /// `homePath` is the user's home folder, `appFolderPath` the application's data folder (the
    /// one that also holds the state file), `environment` the one the application was started
    /// with: an agent's own variable in it moves that agent's folder.
    HookInstaller(QString homePath, QString appFolderPath,
                  QProcessEnvironment environment = QProcessEnvironment());
    ~HookInstaller();

    /// Every agent Brisklet knows, found here or not, in the order they are listed.
    const std::vector<std::unique_ptr<Agent>> &agents() const { return m_agents; }
    const Agent &agent(AgentId id) const;
    bool isDetected(AgentId id) const { return agent(id).isDetected(); }
    bool isAnyAgentDetected() const;
    /// The file that holds the application's entries for `id`.
    QString configPath(AgentId id) const { return agent(id).configPath(); }
    /// Every file whose change may change what status() says.
    QStringList watchedFiles() const;

    QString scriptPath() const;

    /// Writes the companion script and each detected agent's two entries. The token and the
    /// port are not part of them: the script reads both from the endpoint file (HookEndpoint).
    Result install() const;
    Result uninstall() const;
    /// Read-only: what each agent's file holds compared with what an install would write.
    Status status() const;

    void setBeforeReplaceHook(BeforeReplaceHook hook);

    /// The command line an agent runs for `event` ("start" or "stop"): the script's path in
    /// single quotes and the event, read alike by sh, dash, bash, zsh, fish and tcsh.
    QString commandLine(const QString &event) const;
    static QString commandLine(const QString &event, const QString &scriptPath);
    /// Why `scriptPath` cannot go into a hook command (a character that some shell would not
    /// read literally in single quotes); empty when it can. install() refuses such a path.
    static QString scriptPathProblem(const QString &scriptPath);

    /// The companion script as built into the program.
    static QByteArray builtInScript();
    /// The companion script that an install writes: the shipped resource when it reads as UTF-8,
    /// the built-in text otherwise.
    static QByteArray scriptText();

    /// True when `entry` is one of the application's hook entries (its "hooks" array holds an
    /// object whose "command" string names the companion script).
    static bool isApplicationEntry(const QJsonValue &entry);
    /// Claude Code's and Codex's edits of their top-level object.
    static QJsonObject addingTransform(QJsonObject top, const QString &scriptPath);
    static QJsonObject removingTransform(QJsonObject top);

private:
    HookCommand hookCommand() const;
    void writeScript(Result &result) const;

    QString m_homePath;
    QString m_appFolderPath;
    std::vector<std::unique_ptr<Agent>> m_agents;
};
