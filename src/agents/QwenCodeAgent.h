#pragma once

#include "agents/SettingsFileAgent.h"

/// Qwen Code: "UserPromptSubmit" and "Stop" in settings.json of its home ($QWEN_HOME, by default
/// ~/.qwen), a file that may hold comments and that Qwen Code stamps with "$version".
class QwenCodeAgent : public SettingsFileAgent
{
public:
    explicit QwenCodeAgent(const AgentPlaces &places);

    QString name() const override;
    QString configPath() const override;
};
