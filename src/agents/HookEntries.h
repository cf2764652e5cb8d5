#pragma once

#include "agents/Agent.h"
#include "agents/AgentStatus.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

/// The application's entries in an agent's "hooks" object, in the layout Claude Code set and
/// Codex, Gemini CLI and Qwen Code share: under each event's key a list of groups, each group a
/// "hooks" list of {"type": "command", "command": ...}.
namespace HookEntries {

/// The text every command of ours contains: the companion script's file name. Entries are
/// recognised by it alone; no other record of what was installed is kept.
extern const QString ownershipMarker;

/// An agent's own names for the two moments Brisklet listens for.
struct EventKeys
{
    QString start; ///< the user submitted a prompt
    QString stop;  ///< the agent finished its turn
};

bool isArrayOfObjects(const QJsonValue &value);
/// True when `entry` is one of the application's groups (its "hooks" array holds an object
/// whose "command" string names the companion script).
bool isApplicationEntry(const QJsonValue &entry);
/// The group an install adds for one event.
QJsonObject entry(const QString &command);

/// The top-level object with the application's group under both events: in the place of the
/// first one of ours (later ones go), at the end of a list that held none.
QJsonObject adding(QJsonObject top, const EventKeys &keys, const HookCommand &command);
/// The top-level object with every group of ours removed, under any key; lists stay, even empty.
QJsonObject removing(QJsonObject top);
/// Fills `installed` and `current` of `status` from an agent's "hooks" object.
void compare(const QJsonObject &hooks, const EventKeys &keys, const HookCommand &command,
             AgentStatus &status);

} // namespace HookEntries
