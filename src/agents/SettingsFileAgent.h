#pragma once

#include "agents/Agent.h"
#include "agents/HookEntries.h"

#include <QJsonObject>
#include <optional>

/// An agent whose hooks live in a "hooks" object of a JSON settings file of its own, in the
/// layout of HookEntries (Claude Code, Codex, Gemini CLI, Qwen Code). Subclasses name the
/// places and the events and choose the file's format.
class SettingsFileAgent : public Agent
{
public:
    enum class Format
    {
        /// Strict JSON, rewritten whole with sorted keys.
        json,
        /// JSON with comments, changed only where our groups are.
        jsonWithComments
    };

    SettingsFileAgent(AgentId id, QString configFolder, HookEntries::EventKeys keys, Format format)
        : Agent(id, std::move(configFolder)), m_keys(std::move(keys)), m_format(format)
    {}

    const HookEntries::EventKeys &eventKeys() const { return m_keys; }

    Outcome install(const HookCommand &command) const override;
    Outcome uninstall() const override;
    AgentStatus status(const HookCommand &command) const override;

protected:
    /// The settings file's top-level object (empty when there is none), or nullopt when the
    /// agent is not detected or the file cannot be read, with the reason in `status`.
    std::optional<QJsonObject> readTop(AgentStatus &status) const;
    /// Agent-specific parts of the status, from the file's top-level object.
    virtual void addToStatus(const QJsonObject &top, AgentStatus &status) const;

private:
    HookEntries::EventKeys m_keys;
    Format m_format;
};
