#pragma once

#include "agents/SettingsFileAgent.h"

/// Codex: "UserPromptSubmit" and "Stop" in hooks.json of its home ($CODEX_HOME, by default
/// ~/.codex). Codex runs a hook only once the user trusted it; config.toml records that trust.
class CodexAgent : public SettingsFileAgent
{
public:
    explicit CodexAgent(const AgentPlaces &places);

    QString name() const override;
    QString configPath() const override;
    QStringList otherWatchedFiles() const override { return {trustPath()}; }
    /// Where Codex keeps the user's trust in hooks, among its other settings.
    QString trustPath() const;

    Outcome install(const HookCommand &command) const override;

protected:
    void addToStatus(const QJsonObject &top, AgentStatus &status) const override;
};
