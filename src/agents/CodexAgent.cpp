/*
 * Connects to Codex through hooks.json and works out whether Codex trusts the entries found there.
 * addToStatus() walks the parsed hooks, builds a key and a hash for each of the application's
 * handlers and compares them with the record CodexTrust reads from config.toml. install() leaves
 * the writing to the base class and then uses that result to tell whether the user still has to
 * grant trust.
 */
#include "agents/CodexAgent.h"

#include "agents/CodexTrust.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>

CodexAgent::CodexAgent(const AgentPlaces &places)
    : SettingsFileAgent(AgentId::codex,
                        places.fromEnvironment(QStringLiteral("CODEX_HOME"),
                                               places.underHome(QStringLiteral(".codex"))),
                        {QStringLiteral("UserPromptSubmit"), QStringLiteral("Stop")}, Format::json)
{}

QString CodexAgent::name() const
{
    return QCoreApplication::translate("Agents", "Codex");
}

QString CodexAgent::configPath() const
{
    return configFolder() + QStringLiteral("/hooks.json");
}

QString CodexAgent::trustPath() const
{
    return configFolder() + QStringLiteral("/config.toml");
}

Agent::Outcome CodexAgent::install(const HookCommand &command) const
{
    Outcome outcome = SettingsFileAgent::install(command);
    // The status is read after the install, so it judges the command the file holds now. An
    // outcome that was not handled skips this second read.
    outcome.trustRequired = outcome.handled && status(command).trust != AgentStatus::Trust::trusted;
    return outcome;
}

void CodexAgent::addToStatus(const QJsonObject &top, AgentStatus &status) const
{
    using Trust = AgentStatus::Trust;
    const QJsonObject hooks = top.value(QStringLiteral("hooks")).toObject();
    // Codex names a handler after the absolute path of the file it came from.
    const QString hooksPath = QDir::cleanPath(QFileInfo(configPath()).absoluteFilePath());
    for (const QString &key : {eventKeys().start, eventKeys().stop}) {
        const QJsonValue value = hooks.value(key);
        if (!HookEntries::isArrayOfObjects(value)) {
            continue;
        }
        const QJsonArray groups = value.toArray();
        // Both indexes count every group and handler, other programs' included, because they
        // become part of the key: our first handler behind one foreign group ends in ":1:0".
        // Filtering the arrays beforehand would shift the numbers.
        for (qsizetype group = 0; group < groups.size(); ++group) {
            if (!HookEntries::isApplicationEntry(groups.at(group))) {
                continue;
            }
            const QJsonArray handlers =
                groups.at(group).toObject().value(QStringLiteral("hooks")).toArray();
            for (qsizetype handler = 0; handler < handlers.size(); ++handler) {
                const QJsonObject object = handlers.at(handler).toObject();
                // A group can mix handlers, so ownership is tested again on each one.
                if (!object.value(QStringLiteral("command"))
                         .toString()
                         .contains(HookEntries::ownershipMarker)) {
                    continue;
                }
                status.entries.append({key, CodexTrust::handlerKey(hooksPath, key, group, handler),
                                       Trust::untrusted, CodexTrust::handlerHash(key, object)});
            }
        }
    }
    if (status.entries.isEmpty()) {
        return;
    }
    const std::optional<QHash<QString, QString>> trusted = CodexTrust::trustedHashes(trustPath());
    if (!trusted) {
        for (AgentStatus::EntryTrust &entry : status.entries) {
            entry.trust = Trust::unknown;
        }
        status.trust = Trust::unknown;
        return;
    }
    // From the weakest up: not trusted at all, trusted for another command, trusted.
    const auto strength = [](Trust trust) {
        return trust == Trust::trusted ? 2 : trust == Trust::trustedForOlderCommand ? 1 : 0;
    };
    // Starts at the strongest value and is only lowered from there: one untrusted entry beside a
    // trusted one makes the whole status untrusted.
    status.trust = Trust::trusted;
    for (AgentStatus::EntryTrust &entry : status.entries) {
        // A key without a record gives an empty string, which the next line takes as untrusted.
        const QString hash = trusted->value(entry.key);
        entry.trust = hash.isEmpty()       ? Trust::untrusted
                      : hash == entry.hash ? Trust::trusted
                                           : Trust::trustedForOlderCommand;
        if (strength(entry.trust) < strength(status.trust)) {
            status.trust = entry.trust;
        }
    }
}
