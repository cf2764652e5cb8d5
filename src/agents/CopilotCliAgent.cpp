/*
 * Generates the complete hooks file for Copilot CLI from a HookCommand. content() takes nothing
 * from an existing file: the command alone decides the document, with one command hook for each of
 * the two events.
 */
#include "agents/CopilotCliAgent.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Our script ends within a second; the limit only bounds a hook gone wrong.
constexpr int timeoutSeconds = 30;

} // namespace

CopilotCliAgent::CopilotCliAgent(const AgentPlaces &places)
    : OwnFileAgent(AgentId::copilotCli,
                   places.fromEnvironment(QStringLiteral("COPILOT_HOME"),
                                          places.underHome(QStringLiteral(".copilot"))))
{}

QString CopilotCliAgent::name() const
{
    return QCoreApplication::translate("Agents", "Copilot CLI");
}

QString CopilotCliAgent::configPath() const
{
    return configFolder() + QStringLiteral("/hooks/brisklet.json");
}

QByteArray CopilotCliAgent::content(const HookCommand &command) const
{
    const auto hook = [&](const QString &event) {
        return QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("command")},
                                      {QStringLiteral("bash"), command.commandLine(event)},
                                      {QStringLiteral("timeoutSec"), timeoutSeconds}}};
    };
    // Pairs Copilot CLI's event names with the application's own words, the same two that
    // AgentEvent::rawValue() gives.
    const QJsonObject hooks{{QStringLiteral("userPromptSubmitted"), hook(QStringLiteral("start"))},
                            {QStringLiteral("agentStop"), hook(QStringLiteral("stop"))}};
    // QJsonObject keeps its keys sorted, so the same command lines give the same bytes on each
    // call, whatever the order they are listed in here.
    return QJsonDocument(
               QJsonObject{{QStringLiteral("version"), 1}, {QStringLiteral("hooks"), hooks}})
        .toJson(QJsonDocument::Indented);
}
