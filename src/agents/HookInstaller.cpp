#include "agents/HookInstaller.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QList>
#include <QSaveFile>
#include <QSet>
#include <QStringDecoder>
#include <array>
#include <cstring>
#include <optional>
#include <utility>

namespace {

const QString ownershipMarker = QStringLiteral("brisklet-hook.sh");
const QString claudePrefix = QStringLiteral("Claude Code: ");
const QString codexPrefix = QStringLiteral("Codex: ");
const QString scriptPrefix = QStringLiteral("companion script: ");

struct AgentEvent
{
    const char *key;
    const char *event;
};
constexpr std::array<AgentEvent, 2> agentEvents{{{"UserPromptSubmit", "start"}, {"Stop", "stop"}}};

// The script both agents run. It drains its standard input before it exits: the agents write the
// event's JSON there, and a hook that exits without reading makes that write fail as soon as the
// prompt is larger than a pipe holds.
constexpr char builtInScriptText[] = "#!/bin/bash\n"
                                     "[ -z \"$BRISKLET_EVENT\" ] && exit 0\n"
                                     "PORT=\"${BRISKLET_PORT:-51888}\"\n"
                                     "curl -sX POST "
                                     "\"http://127.0.0.1:${PORT}/event/${BRISKLET_EVENT}\" \\\n"
                                     "  -H \"X-Brisklet-Token: ${BRISKLET_TOKEN}\" \\\n"
                                     "  --connect-timeout 1 --max-time 2 >/dev/null 2>&1\n"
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

// The shell's single-quote form, in which no character but the quote itself means anything.
QString singleQuoted(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

bool onlyMadeOf(const QString &text, bool allowLettersAndHyphens)
{
    if (text.isEmpty()) {
        return false;
    }
    for (const QChar c : text) {
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        const bool letter = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                            (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
        if (!digit && !(allowLettersAndHyphens && (letter || c == QLatin1Char('-')))) {
            return false;
        }
    }
    return true;
}

// Inside double quotes the shell still expands $, backticks and backslashes; a line break would
// end the agent's command line.
bool safeInDoubleQuotes(const QString &text)
{
    for (const QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\') || c == QLatin1Char('$') ||
            c == QLatin1Char('`') || c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            return false;
        }
    }
    return true;
}

QJsonValue normalizedValue(const QJsonValue &value)
{
    if (value.isObject()) {
        return HookInstaller::normalized(value.toObject());
    }
    if (value.isArray()) {
        QJsonArray rebuilt;
        const QJsonArray array = value.toArray();
        for (const QJsonValue &element : array) {
            rebuilt.append(normalizedValue(element));
        }
        return rebuilt;
    }
    return value;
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
    const QString change = HookInstaller::unrepresentableValue(bytes);
    if (!change.isEmpty()) {
        *error =
            QStringLiteral("%1 was left unchanged because rewriting it would change a value: %2")
                .arg(path, change);
        return std::nullopt;
    }
    return HookInstaller::normalized(document.object());
}

QString numberChange(const QByteArray &token)
{
    QByteArray written = QJsonDocument::fromJson("[" + token + "]").toJson(QJsonDocument::Compact);
    if (written.size() < 2) {
        return QStringLiteral("the number %1 cannot be read").arg(QString::fromLatin1(token));
    }
    written = written.mid(1, written.size() - 2);
    const bool integerSyntax = !token.contains('.') && !token.contains('e') && !token.contains('E');
    bool kept = false;
    if (integerSyntax) {
        // An integer beyond 64 bits, or -0, comes back as another number.
        kept = written == token;
    } else {
        // A fraction or exponent denotes a double; any text for the same double keeps the value,
        // the sign of zero included.
        bool readOk = false;
        bool writtenOk = false;
        const double before = token.toDouble(&readOk);
        const double after = written.toDouble(&writtenOk);
        kept = readOk && writtenOk && std::memcmp(&before, &after, sizeof before) == 0;
    }
    if (kept) {
        return {};
    }
    return QStringLiteral("the number %1 would be written as %2")
        .arg(QString::fromLatin1(token), QString::fromLatin1(written));
}

// Qt drops a byte order mark at the start of a string it reads, and writes U+FEFF unescaped, so
// such a text cannot pass through a rewrite in either spelling.
bool beginsWithByteOrderMark(const QByteArray &content)
{
    return content.startsWith("\xEF\xBB\xBF") || content.left(6).toLower() == "\\ufeff";
}

QString decodedKey(const QByteArray &token)
{
    if (!token.contains('\\')) {
        return QString::fromUtf8(token.mid(1, token.size() - 2));
    }
    return QJsonDocument::fromJson("[" + token + "]").array().at(0).toString();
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

QString HookInstaller::commandLine(const QString &event, qint64 port, const QString &token) const
{
    return commandLine(event, port, token, scriptPath());
}

QString HookInstaller::commandLine(const QString &event, qint64 port, const QString &token,
                                   const QString &scriptPath)
{
    // The agents hand this line to a shell: anything in the token or the path that the shell
    // would interpret is quoted so that it stays literal text.
    const QString portText = QString::number(port);
    const QString portWord = onlyMadeOf(portText, false) ? portText : singleQuoted(portText);
    const QString tokenWord = onlyMadeOf(token, true) ? token : singleQuoted(token);
    const QString pathWord = safeInDoubleQuotes(scriptPath)
                                 ? QLatin1Char('"') + scriptPath + QLatin1Char('"')
                                 : singleQuoted(scriptPath);
    return QStringLiteral("BRISKLET_EVENT=") + event + QStringLiteral(" BRISKLET_PORT=") +
           portWord + QStringLiteral(" BRISKLET_TOKEN=") + tokenWord + QLatin1Char(' ') + pathWord;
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

QJsonObject HookInstaller::addingTransform(QJsonObject top, qint64 port, const QString &token,
                                           const QString &scriptPath)
{
    const QJsonValue hooksValue = top.value(QStringLiteral("hooks"));
    QJsonObject hooks = hooksValue.isObject() ? hooksValue.toObject() : QJsonObject{};
    for (const AgentEvent &row : agentEvents) {
        const QString key = QString::fromLatin1(row.key);
        const QJsonValue current = hooks.value(key);
        QJsonArray entries =
            withoutApplicationEntries(isArrayOfObjects(current) ? current.toArray() : QJsonArray{});
        entries.append(
            hookEntry(commandLine(QString::fromLatin1(row.event), port, token, scriptPath)));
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

QJsonObject HookInstaller::normalized(const QJsonObject &object)
{
    QJsonObject rebuilt;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        rebuilt.insert(it.key(), normalizedValue(it.value()));
    }
    return rebuilt;
}

QString HookInstaller::unrepresentableValue(const QByteArray &json)
{
    // Qt has accepted the text already; this walk only looks for what its value model cannot
    // hold: integers beyond 64 bits, a negative zero, a key given twice in one object (Qt keeps
    // the last) and a text that begins with U+FEFF. Keys are tracked per open object on an
    // explicit stack.
    struct Container
    {
        bool isObject = false;
        bool expectKey = false;
        QSet<QString> keys;
    };
    QList<Container> open;
    const qsizetype size = json.size();
    qsizetype i = 0;
    while (i < size) {
        const char c = json.at(i);
        if (c == '"') {
            qsizetype end = i + 1;
            while (end < size && json.at(end) != '"') {
                end += json.at(end) == '\\' ? 2 : 1;
            }
            if (end >= size) {
                return QStringLiteral("a string is not terminated");
            }
            if (beginsWithByteOrderMark(json.mid(i + 1, end - i - 1))) {
                return QStringLiteral("a text that begins with U+FEFF (a byte order mark) would "
                                      "lose that character");
            }
            if (!open.isEmpty() && open.last().isObject && open.last().expectKey) {
                const QString key = decodedKey(json.mid(i, end - i + 1));
                if (open.last().keys.contains(key)) {
                    return QStringLiteral("the key \"%1\" appears more than once in one object")
                        .arg(key);
                }
                open.last().keys.insert(key);
                open.last().expectKey = false;
            }
            i = end + 1;
        } else if (c == '{' || c == '[') {
            open.append(Container{c == '{', c == '{', {}});
            ++i;
        } else if (c == '}' || c == ']') {
            if (!open.isEmpty()) {
                open.removeLast();
            }
            ++i;
        } else if (c == ',') {
            if (!open.isEmpty() && open.last().isObject) {
                open.last().expectKey = true;
            }
            ++i;
        } else if (c == '-' || c == '.' || (c >= '0' && c <= '9')) {
            qsizetype end = i + 1;
            while (end < size && (std::strchr("0123456789.eE+-", json.at(end)) != nullptr) &&
                   json.at(end) != '\0') {
                ++end;
            }
            const QString change = numberChange(json.mid(i, end - i));
            if (!change.isEmpty()) {
                return change;
            }
            i = end;
        } else {
            ++i; // blanks, colons and the letters of true, false and null
        }
    }
    return {};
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
        if (normalized(QJsonDocument::fromJson(bytes).object()) != updated) {
            return QStringLiteral("%1 was left unchanged because its content cannot be written "
                                  "back as JSON without a change")
                .arg(path);
        }

        // QSaveFile replaces the file by renaming a temporary one into place; it writes through
        // a symbolic link to its target and gives the new file the old one's permissions.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            return QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        }
        if (file.write(bytes) != bytes.size()) {
            const QString description = file.errorString();
            file.cancelWriting();
            return QStringLiteral("cannot write %1: %2").arg(path, description);
        }
        if (m_beforeReplace) {
            m_beforeReplace(path);
        }
        // The agent may have rewritten its file since we read it: start over rather than
        // replace its write with one made from stale content.
        if (!sameSnapshot(*before, path)) {
            file.cancelWriting();
            continue;
        }
        // QSaveFile::commit() misses a short write in its final flush (a full disk) and would
        // put a truncated file in place of the user's; flushing first catches it.
        if (!file.flush() || !file.commit()) {
            const QString description = file.errorString();
            file.cancelWriting();
            return QStringLiteral("cannot write %1: %2").arg(path, description);
        }
        return {};
    }
    return QStringLiteral("%1 kept changing while it was being updated (another program is "
                          "writing it); it was left as that program wrote it")
        .arg(path);
}

void HookInstaller::writeScript(Result &result) const
{
    QDir().mkpath(m_appFolderPath); // a failure shows in the write that follows
    const QByteArray text = scriptText();
    const QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                    QFile::ReadUser | QFile::WriteUser | QFile::ExeUser |
                                    QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                    QFile::ExeOther;
    {
        // Already in place, byte for byte and with its mode: nothing to replace.
        QFile existing(scriptPath());
        const QFileInfo info(scriptPath());
        if (info.isFile() && !info.isSymLink() && info.permissions() == mode &&
            existing.open(QIODevice::ReadOnly) && existing.readAll() == text) {
            return;
        }
    }
    QSaveFile file(scriptPath());
    if (!file.open(QIODevice::WriteOnly)) {
        result.errors.append(scriptPrefix + file.errorString());
        return;
    }
    if (file.write(text) != text.size()) {
        result.errors.append(scriptPrefix + file.errorString());
        file.cancelWriting();
        return;
    }
    if (!file.flush() || !file.commit()) {
        result.errors.append(scriptPrefix + file.errorString());
        file.cancelWriting();
        return;
    }
    QFile script(scriptPath());
    if (!script.setPermissions(mode)) {
        result.errors.append(scriptPrefix + script.errorString());
    }
}

HookInstaller::Result HookInstaller::install(qint64 port, const QString &token) const
{
    Result result;
    writeScript(result);
    const QString script = scriptPath();
    const Transform adding = [&](const QJsonObject &top) {
        return addingTransform(top, port, token, script);
    };
    if (isClaudeCodeDetected()) {
        const QString error = updateFile(claudeSettingsPath(), WhenMissing::skip, adding);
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
            result.codexTrustRequired = true;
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

HookInstaller::AgentStatus HookInstaller::agentStatus(bool detected, const QString &path,
                                                      qint64 port, const QString &token) const
{
    AgentStatus status;
    status.detected = detected;
    if (!detected) {
        return status;
    }
    QString error;
    const std::optional<Snapshot> snapshot = takeSnapshot(path, &error);
    if (!snapshot) {
        status.error = error;
        return status;
    }
    if (!snapshot->exists) {
        return status;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(snapshot->bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        parseTopLevel(path, snapshot->bytes, &status.error);
        return status;
    }
    const QJsonObject hooks =
        normalized(document.object()).value(QStringLiteral("hooks")).toObject();
    bool installed = true;
    bool current = true;
    for (const AgentEvent &row : agentEvents) {
        const QJsonValue value = hooks.value(QString::fromLatin1(row.key));
        const QJsonObject expected =
            hookEntry(commandLine(QString::fromLatin1(row.event), port, token));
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
    return status;
}

HookInstaller::Status HookInstaller::status(qint64 port, const QString &token) const
{
    return Status{agentStatus(isClaudeCodeDetected(), claudeSettingsPath(), port, token),
                  agentStatus(isCodexDetected(), codexHooksPath(), port, token)};
}
