#pragma once

#include "agents/SettingsFileAgent.h"

/// Claude Code: "UserPromptSubmit" and "Stop" in ~/.claude/settings.json.
class ClaudeCodeAgent : public SettingsFileAgent
{
public:
    explicit ClaudeCodeAgent(const AgentPlaces &places);

    QString name() const override;
    QString configPath() const override;
};
