#include "agents/ClaudeCodeAgent.h"

#include <QCoreApplication>

ClaudeCodeAgent::ClaudeCodeAgent(const AgentPlaces &places)
    : SettingsFileAgent(AgentId::claudeCode,
                        {QStringLiteral("UserPromptSubmit"), QStringLiteral("Stop")}, Format::json),
      m_folder(places.underHome(QStringLiteral(".claude")))
{}

QString ClaudeCodeAgent::name() const
{
    return QCoreApplication::translate("Agents", "Claude Code");
}

QString ClaudeCodeAgent::configPath() const
{
    return m_folder + QStringLiteral("/settings.json");
}
