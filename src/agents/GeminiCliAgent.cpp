/*
 * Describes Gemini CLI to SettingsFileAgent and adds a note about folder trust to the status,
 * based on the parsed settings alone.
 */
#include "agents/GeminiCliAgent.h"

#include <QCoreApplication>

// The variable stands for the home folder, not for ".gemini" itself, so the suffix follows in both
// cases: "/data" leads to "/data/.gemini".
GeminiCliAgent::GeminiCliAgent(const AgentPlaces &places)
    : SettingsFileAgent(AgentId::geminiCli,
                        places.fromEnvironment(QStringLiteral("GEMINI_CLI_HOME"), places.home) +
                            QStringLiteral("/.gemini"),
                        {QStringLiteral("BeforeAgent"), QStringLiteral("AfterAgent")},
                        Format::jsonWithComments)
{}

QString GeminiCliAgent::name() const
{
    return QCoreApplication::translate("Agents", "Gemini CLI");
}

QString GeminiCliAgent::configPath() const
{
    return configFolder() + QStringLiteral("/settings.json");
}

void GeminiCliAgent::addToStatus(const QJsonObject &top, AgentStatus &status) const
{
    const QJsonValue enabled = top.value(QStringLiteral("security"))
                                   .toObject()
                                   .value(QStringLiteral("folderTrust"))
                                   .toObject()
                                   .value(QStringLiteral("enabled"));
    // Only an explicit false drops the note. A missing level on the way turns into an empty
    // object, so an absent setting ends up undefined here and keeps it.
    if (enabled.isBool() && !enabled.toBool()) {
        return;
    }
    status.trustNote = QCoreApplication::translate(
        "Agents", "Gemini CLI asks once per folder whether to trust it; gemini -p runs only "
                  "in folders you trusted");
}
