#pragma once

#include "agents/OwnFileAgent.h"

/// GitHub Copilot CLI: "userPromptSubmitted" and "agentStop" in a hooks file of our own,
/// hooks/brisklet.json in its home ($COPILOT_HOME, by default ~/.copilot).
class CopilotCliAgent : public OwnFileAgent
{
public:
    explicit CopilotCliAgent(const AgentPlaces &places);

    QString name() const override;
    QString configPath() const override;

protected:
    QByteArray content(const HookCommand &command) const override;
};
