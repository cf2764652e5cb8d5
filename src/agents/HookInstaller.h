#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

/// Connects Claude Code and Codex to the application: writes the companion script into the
/// application's data folder and adds (or removes) the application's two hook entries in each
/// detected agent's JSON configuration. Holds no state of its own; every call looks at the disk
/// afresh and runs synchronously on the calling thread.
class HookInstaller
{
public:
    struct Result
    {
        bool claudeUpdated = false;
        bool codexUpdated = false;
        /// After the install, one of the application's Codex entries is not trusted for the
        /// command it now holds (or its trust cannot be read): Codex will skip it until the user
        /// trusts it in Codex (its review dialog at start, or "/hooks").
        bool codexTrustRequired = false;
        QStringList errors;

        bool operator==(const Result &other) const = default;
    };

    /// What one agent's configuration holds of the application's entries.
    struct AgentStatus
    {
        enum class Connection
        {
            notDetected,
            disconnected, ///< no application entry for at least one of the two events
            outdated,     ///< entries for both events, but some in another form or path
            connected     ///< both events carry exactly the entry an install would write now
        };

        /// Whether Codex will run the application's entries: it runs a hook only after the user
        /// trusted exactly that handler, at that place in hooks.json, in Codex itself.
        enum class Trust
        {
            notApplicable,         ///< not Codex, Codex not detected, or no entry of ours
            unknown,               ///< Codex's config.toml cannot be read or parsed
            trusted,               ///< trusted for the command the entry holds now
            untrusted,             ///< never trusted (Codex skips it without a word)
            trustedForOlderCommand ///< trusted once, but the command changed since
        };

        /// One application entry of Codex's hooks.json and its trust.
        struct EntryTrust
        {
            QString event; ///< "UserPromptSubmit" or "Stop"
            /// Codex's name for the handler: "<hooks.json path>:<event>:<group>:<handler>".
            QString key;
            Trust trust = Trust::untrusted;
            /// The fingerprint Codex would trust the handler by as it is now.
            QString hash;

            bool operator==(const EntryTrust &other) const = default;
        };

        bool detected = false;
        /// The file holds application entries for both "UserPromptSubmit" and "Stop".
        bool installed = false;
        /// Every application entry under both events is the one an install would write now.
        bool current = false;
        /// Why the file could not be inspected (unreadable, not JSON, ...); empty otherwise.
        QString error;
        /// Codex only: the weakest trust across the application's entries (untrusted, then
        /// trusted for an older command, then trusted); unknown when config.toml cannot be read
        /// or parsed; notApplicable when there is no entry of ours.
        Trust trust = Trust::notApplicable;
        /// Codex only: every application entry in file order, with its own trust.
        QList<EntryTrust> entries;

        Connection connection() const;
        bool operator==(const AgentStatus &other) const = default;
    };

    struct Status
    {
        AgentStatus claudeCode;
        AgentStatus codex;
    };

    /// Called with a configuration file's path after its new content has been prepared and right
    /// before the installer checks that nobody changed the file meanwhile. Tests use it to race.
    using BeforeReplaceHook = std::function<void(const QString &filePath)>;

    /// How often an update starts over when the agent rewrites its file under our feet.
    static constexpr int maxUpdateAttempts = 5;

    /// `homePath` is the user's home folder, `appFolderPath` the application's data folder (the
    /// one that also holds the state file).
    HookInstaller(QString homePath, QString appFolderPath);

    bool isClaudeCodeDetected() const;
    bool isCodexDetected() const;
    QString scriptPath() const;
    QString claudeSettingsPath() const;
    QString codexHooksPath() const;
    /// Where Codex keeps the user's trust in hooks, among its other settings.
    QString codexConfigPath() const;

    /// Writes the companion script and each detected agent's two entries. The token and the
    /// port are not part of them: the script reads both from the endpoint file (HookEndpoint).
    Result install() const;
    Result uninstall() const;
    /// Read-only: what each agent's file holds compared with what an install would write.
    Status status() const;

    void setBeforeReplaceHook(BeforeReplaceHook hook);

    /// The command line an agent runs for `event` ("start" or "stop"): the script's path in
    /// single quotes and the event, read alike by sh, dash, bash, zsh, fish and tcsh.
    QString commandLine(const QString &event) const;
    static QString commandLine(const QString &event, const QString &scriptPath);
    /// Why `scriptPath` cannot go into a hook command (a character that some shell would not
    /// read literally in single quotes); empty when it can. install() refuses such a path.
    static QString scriptPathProblem(const QString &scriptPath);

    /// The companion script as built into the program.
    static QByteArray builtInScript();
    /// The companion script that an install writes: the shipped resource when it reads as UTF-8,
    /// the built-in text otherwise.
    static QByteArray scriptText();

    /// True when `entry` is one of the application's hook entries (its "hooks" array holds an
    /// object whose "command" string names the companion script).
    static bool isApplicationEntry(const QJsonValue &entry);
    static QJsonObject addingTransform(QJsonObject top, const QString &scriptPath);
    static QJsonObject removingTransform(QJsonObject top);

private:
    enum class WhenMissing
    {
        skip,
        create
    };
    using Transform = std::function<QJsonObject(const QJsonObject &)>;

    /// Empty on success, otherwise the description of the failure.
    QString updateFile(const QString &path, WhenMissing whenMissing,
                       const Transform &transform) const;
    void writeScript(Result &result) const;
    /// The "hooks" object of an agent's file (empty when there is no file), or nullopt when the
    /// agent is not detected or its file cannot be read, with the reason in `status`.
    static std::optional<QJsonObject> readHooks(bool detected, const QString &path,
                                                AgentStatus &status);
    void compareEntries(const QJsonObject &hooks, AgentStatus &status) const;
    void readTrust(const QJsonObject &hooks, AgentStatus &status) const;
    AgentStatus claudeStatus() const;
    AgentStatus codexStatus() const;

    QString m_homePath;
    QString m_appFolderPath;
    BeforeReplaceHook m_beforeReplace;
};
