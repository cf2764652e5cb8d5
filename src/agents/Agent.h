#pragma once

#include "agents/AgentId.h"
#include "agents/AgentStatus.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>

/// Where the agents keep their configuration for this user: the home folder, and the
/// environment the application was started with, in which an agent's own variable
/// (CODEX_HOME, GEMINI_CLI_HOME, ...) moves its folder just as it does for the agent.
struct AgentPlaces
{
    QString home;
    QProcessEnvironment environment;

    /// The value of `variable` when it is set and not empty, otherwise `fallback`.
    QString fromEnvironment(const QString &variable, const QString &fallback) const;
    /// The home folder joined with `relative`.
    QString underHome(const QString &relative) const;
};

/// What the application's entries run: the companion script with the event as its argument.
struct HookCommand
{
    QString scriptPath;
    /// The line an agent hands to a shell for `event` ("start" or "stop").
    std::function<QString(const QString &event)> commandLine;
};

/// One coding agent that Brisklet connects to: where it keeps its hooks, how to add and remove
/// the application's entries there, and what its files hold of them. Each agent is one subclass;
/// the installer loops over them and knows none of their file formats.
class Agent
{
public:
    /// What one install or uninstall did.
    struct Outcome
    {
        /// Install: the entries are in place. Uninstall: there was a file, and it holds none
        /// of ours now.
        bool handled = false;
        /// Install: the agent will not run the entries until the user trusts them in it.
        bool trustRequired = false;
        /// Why it failed; empty on success.
        QString error;
    };

    /// Called with a file's path right before it is replaced (after its new content has been
    /// prepared, before the check that nobody changed it meanwhile). Tests use it to race.
    using BeforeReplaceHook = std::function<void(const QString &filePath)>;

    /// `configFolder` is the folder whose presence says the agent is set up for this user.
    Agent(AgentId id, QString configFolder) : m_id(id), m_configFolder(std::move(configFolder)) {}
    virtual ~Agent() = default;
    Agent(const Agent &) = delete;
    Agent &operator=(const Agent &) = delete;

    AgentId id() const { return m_id; }
    /// The agent's name as users know it ("Claude Code").
    virtual QString name() const = 0;
    QString configFolder() const { return m_configFolder; }
    /// The file that holds the application's entries.
    virtual QString configPath() const = 0;
    /// Other files whose change changes what status() says (Codex's record of trust).
    virtual QStringList otherWatchedFiles() const { return {}; }

    bool isDetected() const;

    /// Adds the application's entries (called only while the agent is detected).
    virtual Outcome install(const HookCommand &command) const = 0;
    /// Removes them, whether or not the agent is still detected.
    virtual Outcome uninstall() const = 0;
    /// Read-only: what the agent's files hold compared with an install of `command`.
    virtual AgentStatus status(const HookCommand &command) const = 0;

    void setBeforeReplaceHook(BeforeReplaceHook hook) { m_beforeReplace = std::move(hook); }

protected:
    const BeforeReplaceHook &beforeReplace() const { return m_beforeReplace; }
    /// A status with the agent's id and detection filled in.
    AgentStatus freshStatus() const;

private:
    AgentId m_id;
    QString m_configFolder;
    BeforeReplaceHook m_beforeReplace;
};
