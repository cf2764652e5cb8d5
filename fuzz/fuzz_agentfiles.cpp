// Any bytes as Claude Code's settings file, then install, install again and uninstall, in a
// scratch home. Checks that a file that does not parse (or would not survive a rewrite) is never
// written, that one that parses keeps every member that is not the application's hook entry with
// an equal value through both steps, and that installing twice equals installing once.
// The same bytes as Qwen Code's settings, a file that may hold comments and is changed by
// splicing our entries in and out of its text: what it parses to afterwards must be exactly what
// the JSON transforms make of what it parsed to before.

#include "agents/HookInstaller.h"
#include "agents/JsonFidelity.h"
#include "agents/JsoncText.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

const QStringList eventKeys{QStringLiteral("UserPromptSubmit"), QStringLiteral("Stop")};

void require(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "agentfiles: %s\n", what);
        std::abort();
    }
}

// The scratch home, in tmpfs when there is one: every input writes several files. libFuzzer ends
// with _Exit, so no destructor removes the folder; each run removes what runs of processes that
// are gone left behind.
struct Scratch
{
    QString root =
        QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    QString path = root + QStringLiteral("/agentfiles-") + QString::number(getpid());
    QString home = path + QStringLiteral("/home");
    HookInstaller installer{home, path + QStringLiteral("/Brisklet")};

    Scratch()
    {
        const QStringList entries = QDir(root).entryList({QStringLiteral("agentfiles-*")},
                                                         QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &entry : entries) {
            bool ok = false;
            const pid_t owner = entry.mid(11).toInt(&ok);
            if (ok && owner == getpid()) {
                QDir(root + QLatin1Char('/') + entry).removeRecursively();
            } else if (ok && ::kill(owner, 0) != 0 && errno == ESRCH) {
                QDir(root + QLatin1Char('/') + entry).removeRecursively();
            }
        }
        QDir().mkpath(home + QStringLiteral("/.claude"));
        QDir().mkpath(home + QStringLiteral("/.qwen"));
    }
};

QByteArray readAll(const QString &path)
{
    QFile file(path);
    require(file.open(QIODevice::ReadOnly), "cannot read back the settings file");
    return file.readAll();
}

bool isArrayOfObjects(const QJsonValue &value)
{
    if (!value.isArray()) {
        return false;
    }
    for (const QJsonValue &element : value.toArray()) {
        if (!element.isObject()) {
            return false;
        }
    }
    return true;
}

QJsonArray userEntries(const QJsonArray &entries)
{
    QJsonArray kept;
    for (const QJsonValue &entry : entries) {
        if (!HookInstaller::isApplicationEntry(entry)) {
            kept.append(entry);
        }
    }
    return kept;
}

// Every member but "hooks" is carried over as it was.
void requireSameOutsideHooks(const QJsonObject &before, const QJsonObject &after)
{
    for (auto it = before.begin(); it != before.end(); ++it) {
        if (it.key() != QLatin1String("hooks")) {
            require(after.value(it.key()) == it.value(), "a member outside hooks changed");
        }
    }
    for (auto it = after.begin(); it != after.end(); ++it) {
        require(it.key() == QLatin1String("hooks") || before.contains(it.key()),
                "a member appeared outside hooks");
    }
}

void checkInstalled(const QJsonObject &before, const QJsonObject &after, const QString &script)
{
    requireSameOutsideHooks(before, after);
    const QJsonValue hooksBefore = before.value(QStringLiteral("hooks"));
    const QJsonObject hooks = after.value(QStringLiteral("hooks")).toObject();
    require(after.value(QStringLiteral("hooks")).isObject(), "no hooks object after install");
    const QJsonObject userHooks = hooksBefore.toObject();
    for (auto it = userHooks.begin(); it != userHooks.end(); ++it) {
        if (!eventKeys.contains(it.key())) {
            require(hooks.value(it.key()) == it.value(), "an unrelated hook list changed");
        }
    }
    for (const QString &key : eventKeys) {
        const QJsonValue list = userHooks.value(key);
        const QString event =
            key == eventKeys[0] ? QStringLiteral("start") : QStringLiteral("stop");
        QJsonObject hook{{QStringLiteral("type"), QStringLiteral("command")},
                         {QStringLiteral("command"), HookInstaller::commandLine(event, script)}};
        const QJsonObject ours{{QStringLiteral("hooks"), QJsonArray{hook}}};
        // Ours takes the place of the first earlier entry of ours, or goes last.
        QJsonArray expected;
        bool placed = false;
        for (const QJsonValue &entry : isArrayOfObjects(list) ? list.toArray() : QJsonArray{}) {
            if (!HookInstaller::isApplicationEntry(entry)) {
                expected.append(entry);
            } else if (!placed) {
                expected.append(ours);
                placed = true;
            }
        }
        if (!placed) {
            expected.append(ours);
        }
        require(hooks.value(key) == expected,
                "an event list is not the user's entries with ours in place");
    }
    for (auto it = hooks.begin(); it != hooks.end(); ++it) {
        require(eventKeys.contains(it.key()) || userHooks.contains(it.key()),
                "a hook list appeared");
    }
}

void checkUninstalled(const QJsonObject &before, const QJsonObject &after)
{
    requireSameOutsideHooks(before, after);
    const QJsonObject hooksBefore = before.value(QStringLiteral("hooks")).toObject();
    const QJsonObject hooks = after.value(QStringLiteral("hooks")).toObject();
    require(hooks.size() == hooksBefore.size(), "uninstall changed the set of hook lists");
    for (auto it = hooksBefore.begin(); it != hooksBefore.end(); ++it) {
        const QJsonValue expected = isArrayOfObjects(it.value())
                                        ? QJsonValue(userEntries(it.value().toArray()))
                                        : it.value();
        require(hooks.value(it.key()) == expected, "uninstall changed a user entry");
    }
}

} // namespace

// ASan holds freed memory in a quarantine of 256 MB and keeps the call stack of every allocation
// with 30 frames; across millions of inputs of every size the freed chunks of every size class
// add up, and the process passes libFuzzer's 2 GB limit after about two million inputs (without
// ASan, or without the quarantine, the target's memory stays flat). A smaller quarantine and
// short allocation stacks keep a run of ten million inputs within the limit, and faster. Crash
// reports still show the full stack of the failure; rerun an artifact with
// ASAN_OPTIONS=malloc_context_size=30 to see deeper allocation stacks as well.
extern "C" const char *__asan_default_options()
{
    return "malloc_context_size=4:quarantine_size_mb=32";
}

void writeInput(const QString &path, const QByteArray &input)
{
    QFile file(path);
    require(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "cannot write the input");
    file.write(input);
}

/// The input as Qwen Code's settings.json.
void commentedSettings(const Scratch &scratch, const QByteArray &input)
{
    // Claude Code's file, from the run before, has no say here.
    QFile::remove(scratch.installer.configPath(AgentId::claudeCode));
    const QString path = scratch.installer.configPath(AgentId::qwenCode);
    writeInput(path, input);
    QString error;
    const std::optional<QJsonObject> before = JsoncText::parseObject(path, input, &error);
    const HookInstaller::Result installed = scratch.installer.install();
    const QByteArray afterInstall = readAll(path);
    if (!before) {
        require(afterInstall == input, "a commented file that does not parse was written");
        require(!installed.isUpdated(AgentId::qwenCode) && installed.errors.size() == 1 &&
                    installed.errors.first().startsWith(QStringLiteral("Qwen Code: ")),
                "a refused commented file gave no error line");
        scratch.installer.uninstall();
        require(readAll(path) == input, "uninstall wrote a commented file that does not parse");
        return;
    }
    require(installed.errors.isEmpty() && installed.isUpdated(AgentId::qwenCode),
            "install of a commented file that parses failed");
    const QString script = scratch.installer.scriptPath();
    const HookCommand command{
        script, [&](const QString &event) { return HookInstaller::commandLine(event, script); }};
    const HookEntries::EventKeys keys{QStringLiteral("UserPromptSubmit"), QStringLiteral("Stop")};
    const std::optional<QJsonObject> installedObject =
        JsoncText::parseObject(path, afterInstall, &error);
    require(installedObject.has_value(), "the spliced file does not parse");
    require(JsonFidelity::normalized(*installedObject) ==
                JsonFidelity::normalized(HookEntries::adding(*before, keys, command)),
            "splicing our entries in differs from adding them");
    scratch.installer.install();
    require(readAll(path) == afterInstall, "splicing twice differs from splicing once");
    const HookInstaller::Result removed = scratch.installer.uninstall();
    require(removed.errors.isEmpty() && removed.isUpdated(AgentId::qwenCode),
            "uninstall of a spliced file failed");
    const std::optional<QJsonObject> removedObject =
        JsoncText::parseObject(path, readAll(path), &error);
    require(removedObject.has_value() &&
                JsonFidelity::normalized(*removedObject) ==
                    JsonFidelity::normalized(HookEntries::removing(*installedObject)),
            "splicing our entries out differs from removing them");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Scratch scratch;
    const QString path = scratch.installer.configPath(AgentId::claudeCode);
    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    commentedSettings(scratch, input);
    QFile::remove(scratch.installer.configPath(AgentId::qwenCode));
    writeInput(path, input);

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(input, &error);
    const bool usable = error.error == QJsonParseError::NoError && document.isObject() &&
                        !input.trimmed().isEmpty() &&
                        JsonFidelity::unrepresentableValue(input).isEmpty();

    const HookInstaller::Result installed = scratch.installer.install();
    const QByteArray afterInstall = readAll(path);
    if (!usable) {
        require(afterInstall == input, "a file that cannot be carried over was written");
        require(!installed.isUpdated(AgentId::claudeCode) && installed.errors.size() == 1 &&
                    installed.errors.first().startsWith(QStringLiteral("Claude Code: ")),
                "a refused file gave no error line");
        const HookInstaller::Result removed = scratch.installer.uninstall();
        require(readAll(path) == input, "uninstall wrote a file that cannot be carried over");
        require(!removed.isUpdated(AgentId::claudeCode) && removed.errors.size() == 1 &&
                    removed.errors.first().startsWith(QStringLiteral("settings.json: ")),
                "a refused uninstall gave no error line");
        return 0;
    }
    require(installed.errors.isEmpty() && installed.isUpdated(AgentId::claudeCode),
            "install of a usable file failed");
    const QJsonObject before = JsonFidelity::normalized(document.object());
    const QJsonObject afterInstallObject =
        JsonFidelity::normalized(QJsonDocument::fromJson(afterInstall).object());
    checkInstalled(before, afterInstallObject, scratch.installer.scriptPath());

    const HookInstaller::Result again = scratch.installer.install();
    require(again.errors.isEmpty() && again.isUpdated(AgentId::claudeCode),
            "second install failed");
    require(readAll(path) == afterInstall, "installing twice differs from installing once");

    const HookInstaller::Result removed = scratch.installer.uninstall();
    require(removed.errors.isEmpty() && removed.isUpdated(AgentId::claudeCode), "uninstall failed");
    const QJsonObject afterUninstall =
        JsonFidelity::normalized(QJsonDocument::fromJson(readAll(path)).object());
    checkUninstalled(afterInstallObject, afterUninstall);
    // Against the original too: everything the user had, minus our entries.
    requireSameOutsideHooks(before, afterUninstall);
    return 0;
}
