/*
 * Edits and inspects the hook entries in an agent's settings file. Installing and uninstalling
 * hand AgentConfigFile an edit to run on the current content: on the parsed object for strict
 * JSON, on the raw text where comments must survive. Status goes the other way, reading the
 * top-level object and letting HookEntries compare its hooks with the wanted command, after which
 * a subclass may add details of its own.
 */
#include "agents/SettingsFileAgent.h"

#include "agents/AgentConfigFile.h"
#include "agents/JsoncText.h"

#include <QFileInfo>
#include <QJsonDocument>

Agent::Outcome SettingsFileAgent::install(const HookCommand &command) const
{
    Outcome outcome;
    const QString path = configPath();
    // A settings file the agent has not made yet is made here: on its first run Claude Code
    // leaves its folder without one, and without the file no hook would ever run.
    if (m_format == Format::json) {
        outcome.error = AgentConfigFile::updateJson(
            path, AgentConfigFile::WhenMissing::create,
            [&](const QJsonObject &top) { return HookEntries::adding(top, m_keys, command); },
            beforeReplace());
    } else {
        outcome.error = AgentConfigFile::update(
            path, AgentConfigFile::WhenMissing::create,
            [&](const std::optional<QByteArray> &current, QString *error) {
                // With no current bytes the text edit starts from an empty object, so there is
                // something to add the groups to.
                return JsoncText::adding(path, current.value_or(QByteArrayLiteral("{}\n")), m_keys,
                                         command, error);
            },
            beforeReplace());
    }
    outcome.handled = outcome.error.isEmpty();
    return outcome;
}

Agent::Outcome SettingsFileAgent::uninstall() const
{
    Outcome outcome;
    const QString path = configPath();
    // Without a file there is nothing to remove: the outcome goes back with no error and `handled`
    // left as constructed.
    if (!QFileInfo::exists(path)) {
        return outcome;
    }
    if (m_format == Format::json) {
        outcome.error = AgentConfigFile::updateJson(path, AgentConfigFile::WhenMissing::skip,
                                                    &HookEntries::removing, beforeReplace());
    } else {
        outcome.error = AgentConfigFile::update(
            path, AgentConfigFile::WhenMissing::skip,
            [&](const std::optional<QByteArray> &current, QString *error) {
                return JsoncText::removing(path, current.value_or(QByteArray()), error);
            },
            beforeReplace());
    }
    outcome.handled = outcome.error.isEmpty();
    return outcome;
}

std::optional<QJsonObject> SettingsFileAgent::readTop(AgentStatus &status) const
{
    if (!status.detected) {
        return std::nullopt;
    }
    const QString path = configPath();
    const auto bytes = AgentConfigFile::read(path, &status.error);
    if (!bytes) {
        return std::nullopt;
    }
    // Two levels of optional: an empty outer one is a failed read, an empty inner one means no
    // file, which counts as an object without hooks so that status() still compares.
    if (!bytes->has_value()) {
        return QJsonObject{};
    }
    return m_format == Format::json ? AgentConfigFile::parseObject(path, **bytes, &status.error)
                                    : JsoncText::parseObject(path, **bytes, &status.error);
}

void SettingsFileAgent::addToStatus(const QJsonObject &, AgentStatus &) const {}

AgentStatus SettingsFileAgent::status(const HookCommand &command) const
{
    AgentStatus status = freshStatus();
    const std::optional<QJsonObject> top = readTop(status);
    if (top) {
        // A "hooks" value that is missing or not an object becomes an empty object here.
        HookEntries::compare(top->value(QStringLiteral("hooks")).toObject(), m_keys, command,
                             status);
        addToStatus(*top, status);
    }
    return status;
}
