/*
 * Gives SettingsFileAgent the folder, event keys and file format for Claude Code; the path of the
 * settings file is built on configFolder().
 */
#include "agents/ClaudeCodeAgent.h"

#include <QCoreApplication>

ClaudeCodeAgent::ClaudeCodeAgent(const AgentPlaces &places)
    : SettingsFileAgent(AgentId::claudeCode, places.underHome(QStringLiteral(".claude")),
                        {QStringLiteral("UserPromptSubmit"), QStringLiteral("Stop")}, Format::json)
{}

QString ClaudeCodeAgent::name() const
{
    return QCoreApplication::translate("Agents", "Claude Code");
}

QString ClaudeCodeAgent::configPath() const
{
    return configFolder() + QStringLiteral("/settings.json");
}
