#pragma once

#include "agents/Agent.h"

#include <QByteArray>

/// An agent that reads hooks from a file of our own among its files (Copilot CLI's hooks
/// folder, OpenCode's plugin folder): an install writes that file whole, an uninstall removes
/// it, and the user's own settings are never edited.
class OwnFileAgent : public Agent
{
public:
    using Agent::Agent;

    Outcome install(const HookCommand &command) const override;
    Outcome uninstall() const override;
    AgentStatus status(const HookCommand &command) const override;

protected:
    /// What the file holds after an install of `command`.
    virtual QByteArray content(const HookCommand &command) const = 0;
};
