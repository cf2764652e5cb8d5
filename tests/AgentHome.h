#pragma once

#include "agents/CodexAgent.h"
#include "agents/HookInstaller.h"

#include <QDir>
#include <QFile>
#include <QString>

/// Puts a temporary home folder into the states the Hooks tab tells apart: an agent present or
/// absent, connected, stale (our entries in an earlier version's form), stripped (the agent
/// dropped them),
/// and Codex trusting our entries or not.
namespace AgentHome {

/// Where Codex keeps the user's trust in hooks (its config.toml).
inline QString codexTrustPath(const HookInstaller &installer)
{
    return static_cast<const CodexAgent &>(installer.agent(AgentId::codex)).trustPath();
}

inline void addAgent(const QString &home, const QString &folder)
{
    QDir(home).mkpath(folder);
}

/// Replaces the agent's file with one that holds nothing of ours (and nothing else).
inline bool strip(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write("{\n    \"hooks\": {}\n}\n") > 0;
}

/// Replaces the agent's file with our two entries as an earlier version wrote them, with the port
/// and the token in the command.
inline bool writeEarlierForm(const HookInstaller &installer, const QString &path)
{
    QByteArray json = "{\"hooks\": {";
    for (const char *row : {"\"UserPromptSubmit\": [@start]", ", \"Stop\": [@stop]}}"}) {
        QByteArray entries = row;
        for (const char *event : {"start", "stop"}) {
            entries.replace(QByteArray("@") + event,
                            "{\"hooks\": [{\"type\": \"command\", \"command\": \"BRISKLET_EVENT=" +
                                QByteArray(event) +
                                " BRISKLET_PORT=51907 BRISKLET_TOKEN=old-token \\\"" +
                                installer.scriptPath().toUtf8() + "\\\"\"}]}");
        }
        json += entries;
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(json) > 0;
}

/// Records in Codex's config.toml that the user trusted each of our entries as they are now.
inline bool trustCodex(const HookInstaller &installer)
{
    QByteArray toml;
    for (const auto &entry : installer.status().of(AgentId::codex).entries) {
        toml += "[hooks.state.\"" + entry.key.toUtf8() + "\"]\ntrusted_hash = \"" +
                entry.hash.toUtf8() + "\"\n\n";
    }
    QFile file(codexTrustPath(installer));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(toml) >= 0;
}

} // namespace AgentHome
