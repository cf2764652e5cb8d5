#pragma once

#include "agents/Agent.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <functional>
#include <optional>

/// Reading and replacing an agent's configuration file without ever losing what the user or the
/// agent put there: a file that cannot be read or parsed is never replaced, a file the agent
/// rewrites meanwhile is read again, and the new bytes replace the old ones atomically.
class AgentConfigFile
{
public:
    enum class WhenMissing
    {
        skip,
        create
    };

    /// How often an update starts over when the agent rewrites its file under our feet.
    static constexpr int maxUpdateAttempts = 5;

    /// The new bytes for a file, given what it holds now (nullopt when it does not exist), or
    /// nullopt with the reason in `error` when it must stay as it is.
    using Edit = std::function<std::optional<QByteArray>(const std::optional<QByteArray> &current,
                                                         QString *error)>;
    /// The new top-level object of a JSON file.
    using Transform = std::function<QJsonObject(const QJsonObject &)>;

    /// Replaces `path` with what `edit` makes of it. Bytes equal to what the file holds leave it
    /// untouched, time stamp included. Empty on success, otherwise the reason.
    static QString update(const QString &path, WhenMissing whenMissing, const Edit &edit,
                          const Agent::BeforeReplaceHook &beforeReplace);

    /// A strict JSON file, rewritten whole (pretty-printed, keys sorted): refused when a value
    /// would not survive the rewrite.
    static QString updateJson(const QString &path, WhenMissing whenMissing,
                              const Transform &transform,
                              const Agent::BeforeReplaceHook &beforeReplace);

    /// Reads `path`: nullopt with the reason in `error` when it exists but cannot be read,
    /// otherwise its bytes (nullopt inside when it does not exist).
    static std::optional<std::optional<QByteArray>> read(const QString &path, QString *error);

    /// Parses a strict JSON file's bytes: the top-level object, or nullopt with the reason.
    static std::optional<QJsonObject> parseObject(const QString &path, const QByteArray &bytes,
                                                  QString *error);
};
