#include "agents/OpenCodeAgent.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

// OpenCode awaits every handler of a plugin, and a handler that throws fails the turn: the
// script is started on its own and never waited for, and nothing here can throw.
constexpr char pluginText[] =
    "// Written by Brisklet: tells Brisklet when OpenCode starts on a prompt and when it is\n"
    "// done, through Brisklet's companion script. Brisklet rewrites or removes this file.\n"
    "import { spawn } from \"node:child_process\";\n"
    "\n"
    "const script = @SCRIPT@;\n"
    "\n"
    "function signal(event) {\n"
    "  try {\n"
    "    const child = spawn(script, [event], { detached: true, stdio: \"ignore\" });\n"
    "    child.on(\"error\", () => {});\n"
    "    child.unref();\n"
    "  } catch {}\n"
    "}\n"
    "\n"
    "export const Brisklet = async () => ({\n"
    "  \"chat.message\": async () => {\n"
    "    signal(\"start\");\n"
    "  },\n"
    "  event: async ({ event }) => {\n"
    "    if (event && event.type === \"session.idle\") signal(\"stop\");\n"
    "  },\n"
    "});\n";

} // namespace

OpenCodeAgent::OpenCodeAgent(const AgentPlaces &places)
    : OwnFileAgent(AgentId::openCode,
                   places.fromEnvironment(
                       QStringLiteral("OPENCODE_CONFIG_DIR"),
                       places.fromEnvironment(QStringLiteral("XDG_CONFIG_HOME"),
                                              places.underHome(QStringLiteral(".config"))) +
                           QStringLiteral("/opencode")))
{}

QString OpenCodeAgent::name() const
{
    return QCoreApplication::translate("Agents", "OpenCode");
}

QString OpenCodeAgent::configPath() const
{
    return configFolder() + QStringLiteral("/plugin/brisklet.js");
}

QByteArray OpenCodeAgent::content(const HookCommand &command) const
{
    // A JSON string is a JavaScript string literal: the path goes in whatever it holds.
    const QByteArray array =
        QJsonDocument(QJsonArray{command.scriptPath}).toJson(QJsonDocument::Compact);
    QByteArray text(pluginText);
    text.replace("@SCRIPT@", array.mid(1, array.size() - 2));
    return text;
}
