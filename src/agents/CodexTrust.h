#pragma once

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <optional>

/// What Codex records of the user's trust in hooks, and the names and fingerprints it records
/// them under. Codex runs a hook from hooks.json only when its config.toml holds, for that
/// handler's place, the fingerprint of the handler as it is now; the user grants that in Codex
/// (its review dialog at start, or "/hooks"). This class only reads: the choice stays the user's.
class CodexTrust
{
public:
    /// The trusted fingerprints in `configPath` ("hooks.state" keyed by handler name). Empty when
    /// the file does not exist (nothing trusted yet); nullopt when it exists but cannot be read
    /// or is not valid TOML, with the reason in `error` when given.
    static std::optional<QHash<QString, QString>> trustedHashes(const QString &configPath,
                                                                QString *error = nullptr);

    /// Codex's name for one handler: "<absolute hooks.json path>:<event in snake case>:<index of
    /// the group in the event's list>:<index of the handler in the group>".
    static QString handlerKey(const QString &hooksPath, const QString &eventKey, qsizetype group,
                              qsizetype handler);

    /// "user_prompt_submit" for "UserPromptSubmit": the event as Codex writes it in names and
    /// fingerprints.
    static QString eventLabel(const QString &eventKey);

    /// The fingerprint Codex trusts a command handler of a "UserPromptSubmit" or "Stop" group
    /// by: "sha256:" and the hex SHA-256 of the compact JSON, keys sorted, of {"event_name",
    /// "hooks": [{"async", "command", "statusMessage" (when set), "timeout", "type"}]}, with the
    /// defaults Codex applies (no async, 600 seconds, at least one). These two events take no
    /// matcher, so none enters the fingerprint.
    static QString handlerHash(const QString &eventKey, const QJsonObject &handler);
};
