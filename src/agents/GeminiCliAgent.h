#pragma once

#include "agents/SettingsFileAgent.h"

/// Gemini CLI: "BeforeAgent" and "AfterAgent" in .gemini/settings.json of its home
/// ($GEMINI_CLI_HOME stands for the home folder), a file that may hold comments.
class GeminiCliAgent : public SettingsFileAgent
{
public:
    explicit GeminiCliAgent(const AgentPlaces &places);

    QString name() const override;
    QString configPath() const override;

protected:
    /// Its folder trust: user hooks run in any folder, but `gemini -p` refuses to run at all in
    /// a folder the user has not trusted.
    void addToStatus(const QJsonObject &top, AgentStatus &status) const override;
};
