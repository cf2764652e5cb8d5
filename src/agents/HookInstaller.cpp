#include "agents/HookInstaller.h"

#include "agents/CodexTrust.h"
#include "agents/JsonFidelity.h"
#include "model/AtomicWriter.h"
#include "model/DataFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QList>
#include <QStringDecoder>
#include <array>
#include <optional>
#include <utility>

namespace {

const QString ownershipMarker = QStringLiteral("brisklet-hook.sh");
const QString claudePrefix = QStringLiteral("Claude Code: ");
const QString codexPrefix = QStringLiteral("Codex: ");
const QString scriptPrefix = QStringLiteral("companion script: ");

const QFileDevice::Permissions scriptMode =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
    QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser | QFileDevice::ReadGroup |
    QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
const QFileDevice::Permissions privateFileMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ReadUser | QFileDevice::WriteUser;

struct AgentEvent
{
    const char *key;
    const char *event;
};
constexpr std::array<AgentEvent, 2> agentEvents{{{"UserPromptSubmit", "start"}, {"Stop", "stop"}}};

// The script both agents run, as '<script>' start or stop. It reads the token and the address
// from the endpoint file beside it (owner only), so neither is ever on a command line; -q keeps
// the user's ~/.curlrc out and --noproxy any proxy the agent's environment names. It drains its
// standard input before it exits: the agents write the event's JSON there, and a hook that exits
// without reading makes that write fail as soon as the prompt is larger than a pipe holds.
constexpr char builtInScriptText[] =
    "#!/bin/sh\n"
    "case \"$1\" in start | stop) ;; *) exit 0 ;; esac\n"
    "curl -q --noproxy '*' -K \"${0%/*}/hook-endpoint.conf\" -sX POST \\\n"
    "  --connect-timeout 1 --max-time 2 \"http://127.0.0.1/event/$1\" >/dev/null 2>&1\n"
    "[ -t 0 ] || cat >/dev/null\n"
    "exit 0";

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

QJsonArray withoutApplicationEntries(const QJsonArray &entries)
{
    QJsonArray kept;
    for (const QJsonValue &entry : entries) {
        if (!HookInstaller::isApplicationEntry(entry)) {
            kept.append(entry);
        }
    }
    return kept;
}

QJsonObject hookEntry(const QString &command)
{
    QJsonObject hook;
    hook.insert(QStringLiteral("type"), QStringLiteral("command"));
    hook.insert(QStringLiteral("command"), command);
    return QJsonObject{{QStringLiteral("hooks"), QJsonArray{hook}}};
}

// Characters that some shell an agent may run the command with (sh, dash, bash, zsh, fish,
// tcsh) would not read literally even inside single quotes: the quote itself, the backslash
// (fish), the history mark (tcsh), and line breaks or other control characters.
QChar unsafeInHookCommand(const QString &text)
{
    for (const QChar c : text) {
        if (c == QLatin1Char('\'') || c == QLatin1Char('\\') || c == QLatin1Char('!') ||
            c.unicode() < 0x20 || c.unicode() == 0x7f) {
            return c;
        }
    }
    return {};
}

struct Snapshot
{
    bool exists = false;
    QByteArray bytes;
};

// Reads the file as it is now. A missing file (a dangling link included) is a snapshot too.
std::optional<Snapshot> takeSnapshot(const QString &path, QString *error)
{
    if (!QFileInfo::exists(path)) {
        return Snapshot{};
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    Snapshot snapshot{true, file.readAll()};
    if (file.error() != QFileDevice::NoError) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    return snapshot;
}

bool sameSnapshot(const Snapshot &a, const QString &path)
{
    QString ignored;
    const std::optional<Snapshot> now = takeSnapshot(path, &ignored);
    return now && now->exists == a.exists && now->bytes == a.bytes;
}

// Parses an agent's file. On failure `error` says why; a file that is not a JSON object is never
// replaced, whatever it holds.
std::optional<QJsonObject> parseTopLevel(const QString &path, const QByteArray &bytes,
                                         QString *error)
{
    if (bytes.trimmed().isEmpty()) {
        *error = QStringLiteral("%1 is empty").arg(path);
        return std::nullopt;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        // One arg() call: a "%" in the path must not be taken for a placeholder.
        *error = QStringLiteral("%1 is not valid JSON: %2 at offset %3")
                     .arg(path, parseError.errorString(), QString::number(parseError.offset));
        return std::nullopt;
    }
    if (!document.isObject()) {
        *error = QStringLiteral("%1 does not hold a JSON object").arg(path);
        return std::nullopt;
    }
    const QString change = JsonFidelity::unrepresentableValue(bytes);
    if (!change.isEmpty()) {
        *error =
            QStringLiteral("%1 was left unchanged because rewriting it would change a value: %2")
                .arg(path, change);
        return std::nullopt;
    }
    return JsonFidelity::normalized(document.object());
}

} // namespace

HookInstaller::AgentStatus::Connection HookInstaller::AgentStatus::connection() const
{
    if (!detected) {
        return Connection::notDetected;
    }
    if (!installed) {
        return Connection::disconnected;
    }
    return current ? Connection::connected : Connection::outdated;
}

HookInstaller::HookInstaller(QString homePath, QString appFolderPath)
    : m_homePath(std::move(homePath)), m_appFolderPath(std::move(appFolderPath))
{}

bool HookInstaller::isClaudeCodeDetected() const
{
    return QFileInfo::exists(m_homePath + QStringLiteral("/.claude"));
}

bool HookInstaller::isCodexDetected() const
{
    return QFileInfo::exists(m_homePath + QStringLiteral("/.codex"));
}

QString HookInstaller::scriptPath() const
{
    return m_appFolderPath + QLatin1Char('/') + ownershipMarker;
}

QString HookInstaller::claudeSettingsPath() const
{
    return m_homePath + QStringLiteral("/.claude/settings.json");
}

QString HookInstaller::codexHooksPath() const
{
    return m_homePath + QStringLiteral("/.codex/hooks.json");
}

QString HookInstaller::codexConfigPath() const
{
    return m_homePath + QStringLiteral("/.codex/config.toml");
}

void HookInstaller::setBeforeReplaceHook(BeforeReplaceHook hook)
{
    m_beforeReplace = std::move(hook);
}

QString HookInstaller::commandLine(const QString &event) const
{
    return commandLine(event, scriptPath());
}

QString HookInstaller::commandLine(const QString &event, const QString &scriptPath)
{
    // The same words in every shell: the path in single quotes (scriptPathProblem() refuses
    // what would not stay literal there) and the event as a plain word.
    return QLatin1Char('\'') + scriptPath + QStringLiteral("' ") + event;
}

QString HookInstaller::scriptPathProblem(const QString &scriptPath)
{
    const QChar bad = unsafeInHookCommand(scriptPath);
    if (bad.isNull()) {
        return {};
    }
    const QString shown = bad.unicode() < 0x20 || bad.unicode() == 0x7f
                              ? QStringLiteral("a control character")
                              : QStringLiteral("\u201C%1\u201D").arg(bad);
    return QStringLiteral("the path %1 holds %2, which not every shell an agent may use reads "
                          "literally; the hooks were not installed")
        .arg(QDir::toNativeSeparators(scriptPath), shown);
}

QByteArray HookInstaller::builtInScript()
{
    return QByteArray(builtInScriptText);
}

QByteArray HookInstaller::scriptText()
{
    QFile resource(QStringLiteral(":/scripts/brisklet-hook.sh"));
    if (!resource.open(QIODevice::ReadOnly)) {
        return builtInScript();
    }
    const QByteArray bytes = resource.readAll();
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    if (resource.error() != QFileDevice::NoError || decoder.hasError()) {
        return builtInScript();
    }
    return text.toUtf8();
}

bool HookInstaller::isApplicationEntry(const QJsonValue &entry)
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

QJsonObject HookInstaller::addingTransform(QJsonObject top, const QString &scriptPath)
{
    const QJsonValue hooksValue = top.value(QStringLiteral("hooks"));
    QJsonObject hooks = hooksValue.isObject() ? hooksValue.toObject() : QJsonObject{};
    for (const AgentEvent &row : agentEvents) {
        const QString key = QString::fromLatin1(row.key);
        const QJsonValue current = hooks.value(key);
        const QJsonObject ours = hookEntry(commandLine(QString::fromLatin1(row.event), scriptPath));
        // Codex keys the user's trust by position: our entry keeps the place of the first one
        // of ours, later ones go, and only a list without one gets ours at its end.
        QJsonArray entries;
        bool placed = false;
        const QJsonArray existing = isArrayOfObjects(current) ? current.toArray() : QJsonArray{};
        for (const QJsonValue &entry : existing) {
            if (!isApplicationEntry(entry)) {
                entries.append(entry);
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

QJsonObject HookInstaller::removingTransform(QJsonObject top)
{
    const QJsonValue hooksValue = top.value(QStringLiteral("hooks"));
    if (!hooksValue.isObject()) {
        return top;
    }
    QJsonObject hooks = hooksValue.toObject();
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

QString HookInstaller::updateFile(const QString &path, WhenMissing whenMissing,
                                  const Transform &transform) const
{
    for (int attempt = 0; attempt < maxUpdateAttempts; ++attempt) {
        QString error;
        const std::optional<Snapshot> before = takeSnapshot(path, &error);
        if (!before) {
            return error;
        }
        QJsonObject top;
        if (!before->exists) {
            if (whenMissing == WhenMissing::skip) {
                return {};
            }
        } else {
            const std::optional<QJsonObject> parsed = parseTopLevel(path, before->bytes, &error);
            if (!parsed) {
                return error;
            }
            top = *parsed;
        }

        const QJsonObject updated = transform(top);
        if (before->exists && updated == top) {
            // Already what we would write: leave bytes and time stamp alone (Codex keys the
            // user's approval of a hook by its position and command).
            return {};
        }

        const QString folder = QFileInfo(path).absolutePath();
        if (!QDir().mkpath(folder)) {
            return QStringLiteral("cannot create the folder %1").arg(folder);
        }
        const QByteArray bytes = QJsonDocument(updated).toJson(QJsonDocument::Indented);
        if (JsonFidelity::normalized(QJsonDocument::fromJson(bytes).object()) != updated) {
            return QStringLiteral("%1 was left unchanged because its content cannot be written "
                                  "back as JSON without a change")
                .arg(path);
        }

        if (m_beforeReplace) {
            m_beforeReplace(path);
        }
        // The agent may have rewritten its file since we read it: start over rather than
        // replace its write with one made from stale content.
        if (!sameSnapshot(*before, path)) {
            continue;
        }
        // A file we create is for the user's eyes only. One that exists keeps its mode (that of
        // a link's target).
        const QFileDevice::Permissions mode =
            before->exists ? QFileInfo(path).permissions() : privateFileMode;
        return AtomicWriter::write(path, bytes, mode);
    }
    return QStringLiteral("%1 kept changing while it was being updated (another program is "
                          "writing it); it was left as that program wrote it")
        .arg(path);
}

void HookInstaller::writeScript(Result &result) const
{
    QDir().mkpath(m_appFolderPath); // a failure shows in the write that follows
    const QByteArray text = scriptText();
    {
        // Already in place, byte for byte and with its mode: nothing to replace.
        QFile existing(scriptPath());
        const QFileInfo info(scriptPath());
        if (info.isFile() && !info.isSymLink() && info.permissions() == scriptMode &&
            existing.open(QIODevice::ReadOnly) && existing.readAll() == text) {
            return;
        }
    }
    // The mode goes on the temporary file: an agent may run the script the moment it is in
    // place, and must never find it without its execute bits.
    const QString error = AtomicWriter::write(scriptPath(), text, scriptMode);
    if (!error.isEmpty()) {
        result.errors.append(scriptPrefix + error);
    }
}

HookInstaller::Result HookInstaller::install() const
{
    Result result;
    // The agents run whatever stands at the script's path: never point them into a folder that
    // another user controls, nor at a path that would depend on where the agent happens to run.
    if (m_appFolderPath.isEmpty()) {
        result.errors.append(scriptPrefix +
                             QStringLiteral("there is no data folder to keep it in; the hooks "
                                            "were not installed"));
        return result;
    }
    const QString unsafe = scriptPathProblem(scriptPath());
    if (!unsafe.isEmpty()) {
        result.errors.append(scriptPrefix + unsafe);
        return result;
    }
    if (DataFolder::prepare(m_appFolderPath) == DataFolder::Status::foreign) {
        result.errors.append(
            scriptPrefix +
            QStringLiteral("%1 belongs to another user; the hooks were not installed")
                .arg(QDir::toNativeSeparators(m_appFolderPath)));
        return result;
    }
    writeScript(result);
    const QString script = scriptPath();
    const Transform adding = [&](const QJsonObject &top) { return addingTransform(top, script); };
    // A settings file the agent has not made yet is made here: on its first run Claude Code
    // leaves its folder without one, and without the file no hook would ever run.
    if (isClaudeCodeDetected()) {
        const QString error = updateFile(claudeSettingsPath(), WhenMissing::create, adding);
        if (error.isEmpty()) {
            result.claudeUpdated = true;
        } else {
            result.errors.append(claudePrefix + error);
        }
    }
    if (isCodexDetected()) {
        const QString error = updateFile(codexHooksPath(), WhenMissing::create, adding);
        if (error.isEmpty()) {
            result.codexUpdated = true;
            result.codexTrustRequired = codexStatus().trust != AgentStatus::Trust::trusted;
        } else {
            result.errors.append(codexPrefix + error);
        }
    }
    return result;
}

HookInstaller::Result HookInstaller::uninstall() const
{
    Result result;
    const std::array<std::pair<QString, bool *>, 2> files{
        {{claudeSettingsPath(), &result.claudeUpdated}, {codexHooksPath(), &result.codexUpdated}}};
    for (const auto &[path, flag] : files) {
        if (!QFileInfo::exists(path)) {
            continue;
        }
        const QString error =
            updateFile(path, WhenMissing::skip, &HookInstaller::removingTransform);
        if (error.isEmpty()) {
            *flag = true;
        } else {
            result.errors.append(QFileInfo(path).fileName() + QStringLiteral(": ") + error);
        }
    }
    return result;
}

std::optional<QJsonObject> HookInstaller::readHooks(bool detected, const QString &path,
                                                    AgentStatus &status)
{
    status.detected = detected;
    if (!detected) {
        return std::nullopt;
    }
    QString error;
    const std::optional<Snapshot> snapshot = takeSnapshot(path, &error);
    if (!snapshot) {
        status.error = error;
        return std::nullopt;
    }
    if (!snapshot->exists) {
        return QJsonObject{};
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(snapshot->bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        parseTopLevel(path, snapshot->bytes, &status.error);
        return std::nullopt;
    }
    return JsonFidelity::normalized(document.object()).value(QStringLiteral("hooks")).toObject();
}

void HookInstaller::compareEntries(const QJsonObject &hooks, AgentStatus &status) const
{
    bool installed = true;
    bool current = true;
    for (const AgentEvent &row : agentEvents) {
        const QJsonValue value = hooks.value(QString::fromLatin1(row.key));
        const QJsonObject expected = hookEntry(commandLine(QString::fromLatin1(row.event)));
        bool found = false;
        if (isArrayOfObjects(value)) {
            const QJsonArray entries = value.toArray();
            for (const QJsonValue &entry : entries) {
                if (isApplicationEntry(entry)) {
                    found = true;
                    current = current && entry.toObject() == expected;
                }
            }
        }
        installed = installed && found;
    }
    status.installed = installed;
    status.current = installed && current;
}

void HookInstaller::readTrust(const QJsonObject &hooks, AgentStatus &status) const
{
    using Trust = AgentStatus::Trust;
    // Codex names a handler after the absolute path of the file it came from.
    const QString hooksPath = QDir::cleanPath(QFileInfo(codexHooksPath()).absoluteFilePath());
    for (const AgentEvent &row : agentEvents) {
        const QString key = QString::fromLatin1(row.key);
        const QJsonValue value = hooks.value(key);
        if (!isArrayOfObjects(value)) {
            continue;
        }
        const QJsonArray groups = value.toArray();
        for (qsizetype group = 0; group < groups.size(); ++group) {
            if (!isApplicationEntry(groups.at(group))) {
                continue;
            }
            const QJsonArray handlers =
                groups.at(group).toObject().value(QStringLiteral("hooks")).toArray();
            for (qsizetype handler = 0; handler < handlers.size(); ++handler) {
                const QJsonObject object = handlers.at(handler).toObject();
                if (!object.value(QStringLiteral("command")).toString().contains(ownershipMarker)) {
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
    const std::optional<QHash<QString, QString>> trusted =
        CodexTrust::trustedHashes(codexConfigPath());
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
    status.trust = Trust::trusted;
    for (AgentStatus::EntryTrust &entry : status.entries) {
        const QString hash = trusted->value(entry.key);
        entry.trust = hash.isEmpty()       ? Trust::untrusted
                      : hash == entry.hash ? Trust::trusted
                                           : Trust::trustedForOlderCommand;
        if (strength(entry.trust) < strength(status.trust)) {
            status.trust = entry.trust;
        }
    }
}

HookInstaller::AgentStatus HookInstaller::claudeStatus() const
{
    AgentStatus status;
    const std::optional<QJsonObject> hooks =
        readHooks(isClaudeCodeDetected(), claudeSettingsPath(), status);
    if (hooks) {
        compareEntries(*hooks, status);
    }
    return status;
}

HookInstaller::AgentStatus HookInstaller::codexStatus() const
{
    AgentStatus status;
    const std::optional<QJsonObject> hooks = readHooks(isCodexDetected(), codexHooksPath(), status);
    if (hooks) {
        compareEntries(*hooks, status);
        readTrust(*hooks, status);
    }
    return status;
}

HookInstaller::Status HookInstaller::status() const
{
    return Status{claudeStatus(), codexStatus()};
}
