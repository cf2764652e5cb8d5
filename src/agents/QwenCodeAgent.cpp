#include "agents/QwenCodeAgent.h"

#include <QCoreApplication>

QwenCodeAgent::QwenCodeAgent(const AgentPlaces &places)
    : SettingsFileAgent(AgentId::qwenCode,
                        {QStringLiteral("UserPromptSubmit"), QStringLiteral("Stop")},
                        Format::jsonWithComments),
      m_folder(places.fromEnvironment(QStringLiteral("QWEN_HOME"),
                                      places.underHome(QStringLiteral(".qwen"))))
{}

QString QwenCodeAgent::name() const
{
    return QCoreApplication::translate("Agents", "Qwen Code");
}

QString QwenCodeAgent::configPath() const
{
    return m_folder + QStringLiteral("/settings.json");
}
