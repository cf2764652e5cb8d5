/*
 * Edits and inspects the "hooks" part of an agent's JSON purely in memory; reading and writing the
 * file is left to the caller. Adding, removing and comparing all rest on the same test for which
 * groups are ours, and adding and comparing build the expected group with the same function, so
 * what one writes the other accepts as current. Groups that fail the test keep their content and
 * relative order.
 */
#include "agents/HookEntries.h"

#include <array>

namespace HookEntries {

// HookInstaller also names the script file with this text. After a change, entries written under
// the former name would no longer be recognised, so neither an install nor an uninstall would
// touch them.
const QString ownershipMarker = QStringLiteral("brisklet-hook.sh");

namespace {

QJsonArray withoutApplicationEntries(const QJsonArray &entries)
{
    QJsonArray kept;
    for (const QJsonValue &group : entries) {
        if (!isApplicationEntry(group)) {
            kept.append(group);
        }
    }
    return kept;
}

} // namespace

// An empty array passes; a missing key, which reads as an undefined value, does not.
bool isArrayOfObjects(const QJsonValue &value)
{
    if (!value.isArray()) {
        return false;
    }
    const QJsonArray array = value.toArray();
    for (const QJsonValue &element : array) {
        if (!element.isObject()) {
            return false;
        }
    }
    return true;
}

// One matching command makes the whole group ours, whatever else it lists. A value that is no
// object reads as an empty one and so ends as false.
bool isApplicationEntry(const QJsonValue &entry)
{
    const QJsonValue hooks = entry.toObject().value(QStringLiteral("hooks"));
    if (!isArrayOfObjects(hooks)) {
        return false;
    }
    const QJsonArray array = hooks.toArray();
    for (const QJsonValue &hook : array) {
        const QJsonValue command = hook.toObject().value(QStringLiteral("command"));
        if (command.isString() && command.toString().contains(ownershipMarker)) {
            return true;
        }
    }
    return false;
}

QJsonObject entry(const QString &command)
{
    QJsonObject hook;
    hook.insert(QStringLiteral("type"), QStringLiteral("command"));
    hook.insert(QStringLiteral("command"), command);
    return QJsonObject{{QStringLiteral("hooks"), QJsonArray{hook}}};
}

QJsonObject adding(QJsonObject top, const EventKeys &keys, const HookCommand &command)
{
    const QJsonValue hooksValue = top.value(QStringLiteral("hooks"));
    QJsonObject hooks = hooksValue.isObject() ? hooksValue.toObject() : QJsonObject{};
    const std::array<std::pair<QString, QString>, 2> rows{
        {{keys.start, QStringLiteral("start")}, {keys.stop, QStringLiteral("stop")}}};
    for (const auto &[key, event] : rows) {
        const QJsonValue current = hooks.value(key);
        const QJsonObject ours = entry(command.commandLine(event));
        // Codex keys the user's trust by position: our entry keeps the place of the first one
        // of ours, later ones go, and only a list without one gets ours at its end.
        QJsonArray entries;
        // Given the groups user, ours, other, ours, the result is user, new, other. A repeated
        // install therefore leaves the list as it is.
        bool placed = false;
        const QJsonArray existing = isArrayOfObjects(current) ? current.toArray() : QJsonArray{};
        for (const QJsonValue &group : existing) {
            if (!isApplicationEntry(group)) {
                entries.append(group);
            } else if (!placed) {
                entries.append(ours);
                placed = true;
            }
        }
        if (!placed) {
            entries.append(ours);
        }
        hooks.insert(key, entries);
    }
    top.insert(QStringLiteral("hooks"), hooks);
    return top;
}

QJsonObject removing(QJsonObject top)
{
    const QJsonValue hooksValue = top.value(QStringLiteral("hooks"));
    if (!hooksValue.isObject()) {
        return top;
    }
    QJsonObject hooks = hooksValue.toObject();
    // Every key is visited, not just the two events of an install, so entries under another event
    // go too. Values that are not lists of objects stay untouched.
    const QStringList keys = hooks.keys();
    for (const QString &key : keys) {
        const QJsonValue value = hooks.value(key);
        if (isArrayOfObjects(value)) {
            hooks.insert(key, withoutApplicationEntries(value.toArray()));
        }
    }
    top.insert(QStringLiteral("hooks"), hooks);
    return top;
}

void compare(const QJsonObject &hooks, const EventKeys &keys, const HookCommand &command,
             AgentStatus &status)
{
    bool installed = true;
    bool current = true;
    const std::array<std::pair<QString, QString>, 2> rows{
        {{keys.start, QStringLiteral("start")}, {keys.stop, QStringLiteral("stop")}}};
    for (const auto &[key, event] : rows) {
        const QJsonValue value = hooks.value(key);
        const QJsonObject expected = entry(command.commandLine(event));
        bool found = false;
        if (isArrayOfObjects(value)) {
            const QJsonArray entries = value.toArray();
            for (const QJsonValue &group : entries) {
                if (isApplicationEntry(group)) {
                    found = true;
                    // The whole group must match: one of ours that holds another script path or an
                    // extra field still counts as found, but no longer as current.
                    current = current && group.toObject() == expected;
                }
            }
        }
        installed = installed && found;
    }
    status.installed = installed;
    // With ours under the start key alone, both flags end false, even if that one group matches
    // exactly.
    status.current = installed && current;
}

} // namespace HookEntries
