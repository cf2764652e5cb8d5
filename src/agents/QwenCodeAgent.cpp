/*
 * Gives SettingsFileAgent what is particular to Qwen Code: the folder, worked out in the
 * constructor, the two hook events and a format that admits comments; configPath() then builds on
 * that folder.
 */
#include "agents/QwenCodeAgent.h"

#include <QCoreApplication>

QwenCodeAgent::QwenCodeAgent(const AgentPlaces &places)
    : SettingsFileAgent(AgentId::qwenCode,
                        places.fromEnvironment(QStringLiteral("QWEN_HOME"),
                                               places.underHome(QStringLiteral(".qwen"))),
                        {QStringLiteral("UserPromptSubmit"), QStringLiteral("Stop")},
                        Format::jsonWithComments)
{}

QString QwenCodeAgent::name() const
{
    return QCoreApplication::translate("Agents", "Qwen Code");
}

QString QwenCodeAgent::configPath() const
{
    return configFolder() + QStringLiteral("/settings.json");
}
