#pragma once

#include "agents/HookInstaller.h"

#include <QCoreApplication>
#include <QString>

/// What the Hooks tab does, from the command line (--install-hooks, --uninstall-hooks,
/// --hook-status): it needs neither a display nor a running Brisklet, and a running one notices
/// the change in the agents' files on its own.
class HookCommands
{
    Q_DECLARE_TR_FUNCTIONS(HookCommands)

public:
    enum class Action
    {
        install,
        uninstall,
        status
    };

    struct Outcome
    {
        /// 0 when every agent found here ended as asked: connected after an install or a status,
        /// without our entries after an uninstall.
        int exitStatus = 0;
        /// One line per agent: its name, found or not, connected or not, the agent's own rule
        /// for running hooks, and the file it keeps them in.
        QString output;
        /// The failures, one line each.
        QString error;
    };

    static Outcome run(Action action, const HookInstaller &installer);

    /// The status line of one agent, without its line end.
    static QString statusLine(const Agent &agent, const AgentStatus &status);
};
