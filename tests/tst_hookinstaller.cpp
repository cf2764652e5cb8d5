#include "FullDisk.h"
#include "agents/HookInstaller.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

namespace {

const QString fixtures = QStringLiteral(BRISKLET_TEST_DATA "/hooks/");
constexpr qint64 testPort = 51999;
const QString testToken = QStringLiteral("tok-123");

const QFile::Permissions mode755 =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser | QFile::WriteUser |
    QFile::ExeUser | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

QJsonObject parseObject(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    [&] { QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString())); }();
    return document.object();
}

/// A home folder and an application folder in a temporary directory.
struct Sandbox
{
    QTemporaryDir dir;
    QString home = dir.path() + QStringLiteral("/home");
    QString appFolder = dir.path() + QStringLiteral("/support/Brisklet");
    HookInstaller installer{home, appFolder};

    Sandbox() { QDir().mkpath(home); }
    void detect(bool claude, bool codex) const
    {
        if (claude) {
            QDir().mkpath(home + QStringLiteral("/.claude"));
        }
        if (codex) {
            QDir().mkpath(home + QStringLiteral("/.codex"));
        }
    }
    QString claudeFile() const { return installer.claudeSettingsPath(); }
    QString codexFile() const { return installer.codexHooksPath(); }
    QJsonObject expected(const QString &fixture) const
    {
        QByteArray text = readBytes(fixtures + fixture);
        text.replace("@SCRIPT@", installer.scriptPath().toUtf8());
        return parseObject(text);
    }
};

void setOld(const QString &path, const QDateTime &when)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
}

QDateTime modified(const QString &path)
{
    return QFileInfo(path).fileTime(QFileDevice::FileModificationTime);
}

} // namespace

class TestHookInstaller : public QObject
{
    Q_OBJECT

private slots:
    void transforms_data();
    void transforms();
    void neitherAgentDetected();
    void claudeWithoutSettingsFileIsNotCreated();
    void codexFileIsCreated();
    void installTwiceAndAfterTokenChange();
    void idempotentInstallLeavesFileUntouched();
    void uninstallWithoutFiles();
    void errorTextKeepsTheFolderName();
    void companionScript();
    void companionScriptFailureStillProcessesAgents();
    void symlinkIsKept();
    void permissionsAreKept();
    void fullDiskNeverTruncatesAFile();
    void unreadableFileIsNeverReplaced_data();
    void unreadableFileIsNeverReplaced();
    void status_data();
    void status();
    void concurrentWriterWinsOnce();
    void concurrentWriterThatNeverStops();
    void commandLineQuoting_data();
    void commandLineQuoting();
    void commandLineRunsNothingElse_data();
    void commandLineRunsNothingElse();
    void valuesThatWouldChange_data();
    void valuesThatWouldChange();
};

// Each row: a fixture installed into one agent's file, what the file holds after an install, and
// after an uninstall of that. Rows without expectations are files that must never be written.
void TestHookInstaller::transforms_data()
{
    QTest::addColumn<bool>("codex");
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<bool>("written");
    QTest::addColumn<QString>("errorPart");

    QTest::newRow("user hooks on the same events") << false << "user_hooks" << true << "";
    QTest::newRow("stale entry of ours, user entry after it")
        << false << "stale_entry" << true << "";
    QTest::newRow("mixed group and a mention of the marker")
        << false << "mixed_group" << true << "";
    QTest::newRow("unicode keys and strings") << false << "unicode" << true << "";
    // Qt orders keys read with escapes differently from the same keys written plainly.
    QTest::newRow("escaped keys around the surrogates") << true << "escaped_keys" << true << "";
    QTest::newRow("codex file with a description") << true << "codex_description" << true << "";
    QTest::newRow("hooks of another type") << false << "hooks_not_object" << true << "";
    QTest::newRow("event lists of another type") << true << "malformed_lists" << true << "";
    QTest::newRow("floats and the smallest integer") << false << "numbers" << true << "";
    QTest::newRow("invalid json") << false << "invalid" << false << "is not valid JSON";
    QTest::newRow("invalid json, codex") << true << "invalid" << false << "is not valid JSON";
    QTest::newRow("empty file") << false << "empty" << false << "is empty";
    QTest::newRow("top level is an array")
        << true << "top_array" << false << "does not hold a JSON object";
    QTest::newRow("integer beyond 64 bits")
        << false << "big_integer" << false << "18446744073709551615 would be written as";
    QTest::newRow("negative zero") << true << "negative_zero" << false << "-0.0 would be written";
    // Found by the fuzz target: Qt strips a byte order mark that starts a key.
    QTest::newRow("key beginning with a byte order mark")
        << false << "fuzz_bom_key" << false << "begins with U+FEFF";
    QTest::newRow("duplicate key") << false << "duplicate_key" << false
                                   << "key \"model\" appears more than once in one object";
}

void TestHookInstaller::transforms()
{
    QFETCH(bool, codex);
    QFETCH(QString, fixture);
    QFETCH(bool, written);
    QFETCH(QString, errorPart);

    Sandbox box;
    box.detect(!codex, codex);
    const QString path = codex ? box.codexFile() : box.claudeFile();
    const QByteArray original = readBytes(fixtures + fixture + QStringLiteral(".json"));
    QVERIFY(writeBytes(path, original));

    const HookInstaller::Result installed = box.installer.install(testPort, testToken);
    const bool updated = codex ? installed.codexUpdated : installed.claudeUpdated;
    if (!written) {
        QCOMPARE(installed.errors.size(), 1);
        const QString prefix = codex ? QStringLiteral("Codex: ") : QStringLiteral("Claude Code: ");
        QVERIFY2(installed.errors.first().startsWith(prefix + path),
                 qPrintable(installed.errors[0]));
        QVERIFY2(installed.errors.first().contains(errorPart), qPrintable(installed.errors[0]));
        QVERIFY(!updated);
        QVERIFY(!installed.codexTrustRequired);
        QCOMPARE(readBytes(path), original);

        const HookInstaller::Result removed = box.installer.uninstall();
        QCOMPARE(removed.errors.size(), 1);
        const QString name =
            codex ? QStringLiteral("hooks.json: ") : QStringLiteral("settings.json: ");
        QVERIFY2(removed.errors.first().startsWith(name), qPrintable(removed.errors[0]));
        QVERIFY(!removed.claudeUpdated && !removed.codexUpdated);
        QCOMPARE(readBytes(path), original);
        return;
    }

    QVERIFY2(installed.errors.isEmpty(), qPrintable(installed.errors.join('\n')));
    QVERIFY(updated);
    QCOMPARE(installed.codexTrustRequired, codex);
    const QByteArray afterInstall = readBytes(path);
    QCOMPARE(HookInstaller::normalized(parseObject(afterInstall)),
             HookInstaller::normalized(box.expected(fixture + QStringLiteral(".installed.json"))));
    // Pretty-printed with sorted keys (UTF-16 order): what the serializer makes of the content.
    QCOMPARE(afterInstall, QJsonDocument(HookInstaller::normalized(parseObject(afterInstall)))
                               .toJson(QJsonDocument::Indented));

    const HookInstaller::Result removed = box.installer.uninstall();
    QVERIFY2(removed.errors.isEmpty(), qPrintable(removed.errors.join('\n')));
    QCOMPARE(codex ? removed.codexUpdated : removed.claudeUpdated, true);
    QVERIFY(!removed.codexTrustRequired);
    QCOMPARE(
        HookInstaller::normalized(parseObject(readBytes(path))),
        HookInstaller::normalized(box.expected(fixture + QStringLiteral(".uninstalled.json"))));
}

void TestHookInstaller::neitherAgentDetected()
{
    Sandbox box;
    QVERIFY(!box.installer.isClaudeCodeDetected());
    QVERIFY(!box.installer.isCodexDetected());
    const HookInstaller::Result result = box.installer.install(testPort, testToken);
    QCOMPARE(result, HookInstaller::Result{});
    QVERIFY(QFileInfo::exists(box.installer.scriptPath()));
    QCOMPARE(QDir(box.home).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{});
    QCOMPARE(box.installer.uninstall(), HookInstaller::Result{});
}

void TestHookInstaller::claudeWithoutSettingsFileIsNotCreated()
{
    Sandbox box;
    // A plain file named .claude counts as detected as well.
    QVERIFY(writeBytes(box.home + QStringLiteral("/.claude"), "x"));
    QVERIFY(box.installer.isClaudeCodeDetected());
    const HookInstaller::Result result = box.installer.install(testPort, testToken);
    QVERIFY2(result.errors.isEmpty(), qPrintable(result.errors.join('\n')));
    QVERIFY(result.claudeUpdated);
    QVERIFY(!result.codexUpdated);
    QCOMPARE(readBytes(box.home + QStringLiteral("/.claude")), QByteArray("x"));
}

void TestHookInstaller::codexFileIsCreated()
{
    Sandbox box;
    box.detect(false, true);
    const HookInstaller::Result result = box.installer.install(testPort, testToken);
    QVERIFY2(result.errors.isEmpty(), qPrintable(result.errors.join('\n')));
    QVERIFY(!result.claudeUpdated);
    QVERIFY(result.codexUpdated);
    QVERIFY(result.codexTrustRequired);
    // Only the "hooks" member, with the two new entries.
    const QJsonValue hooks = box.expected(QStringLiteral("hooks_not_object.installed.json"))
                                 .value(QStringLiteral("hooks"));
    QCOMPARE(parseObject(readBytes(box.codexFile())),
             QJsonObject({{QStringLiteral("hooks"), hooks}}));
}

void TestHookInstaller::installTwiceAndAfterTokenChange()
{
    Sandbox box;
    box.detect(true, false);
    QVERIFY(writeBytes(box.claudeFile(), readBytes(fixtures + QStringLiteral("user_hooks.json"))));
    QVERIFY(box.installer.install(testPort, testToken).errors.isEmpty());
    const QByteArray once = readBytes(box.claudeFile());
    QVERIFY(box.installer.install(testPort, testToken).errors.isEmpty());
    QCOMPARE(readBytes(box.claudeFile()), once);

    // New port and token: the old command lines go, nothing stale remains.
    QVERIFY(box.installer.install(52111, QStringLiteral("new-token")).claudeUpdated);
    const QByteArray changed = readBytes(box.claudeFile());
    QVERIFY(!changed.contains("tok-123"));
    QCOMPARE(changed.count("brisklet-hook.sh"), 2);
    QVERIFY(changed.contains("BRISKLET_EVENT=start BRISKLET_PORT=52111 BRISKLET_TOKEN=new-token"));
    QVERIFY(changed.contains("BRISKLET_EVENT=stop BRISKLET_PORT=52111 BRISKLET_TOKEN=new-token"));
}

void TestHookInstaller::idempotentInstallLeavesFileUntouched()
{
    Sandbox box;
    box.detect(true, true);
    QVERIFY(writeBytes(box.claudeFile(), readBytes(fixtures + QStringLiteral("user_hooks.json"))));
    QVERIFY(box.installer.install(testPort, testToken).errors.isEmpty());

    // Reformat both files by hand (same content, other layout) and date them back: an install
    // that would write the same entries must leave bytes and time stamps alone.
    const QDateTime old = QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC);
    for (const QString &path : {box.claudeFile(), box.codexFile()}) {
        QVERIFY(writeBytes(
            path, QJsonDocument(parseObject(readBytes(path))).toJson(QJsonDocument::Compact)));
        setOld(path, old);
    }
    const QByteArray claudeBefore = readBytes(box.claudeFile());
    const QByteArray codexBefore = readBytes(box.codexFile());

    const HookInstaller::Result again = box.installer.install(testPort, testToken);
    QVERIFY2(again.errors.isEmpty(), qPrintable(again.errors.join('\n')));
    QVERIFY(again.claudeUpdated && again.codexUpdated);
    QCOMPARE(readBytes(box.claudeFile()), claudeBefore);
    QCOMPARE(readBytes(box.codexFile()), codexBefore);
    QCOMPARE(modified(box.claudeFile()), old);
    QCOMPARE(modified(box.codexFile()), old);

    // Another token is a real change.
    QVERIFY(box.installer.install(testPort, QStringLiteral("other")).errors.isEmpty());
    QVERIFY(modified(box.codexFile()) != old);
}

void TestHookInstaller::uninstallWithoutFiles()
{
    Sandbox box;
    box.detect(true, true);
    QCOMPARE(box.installer.uninstall(), HookInstaller::Result{});
    QVERIFY(!QFileInfo::exists(box.claudeFile()));
    QVERIFY(!QFileInfo::exists(box.codexFile()));
    QVERIFY(!QFileInfo::exists(box.installer.scriptPath()));
}

void TestHookInstaller::errorTextKeepsTheFolderName()
{
    QTemporaryDir dir;
    const QString home = dir.path() + QStringLiteral("/h%3 %1");
    QVERIFY(writeBytes(home + QStringLiteral("/.claude/settings.json"), "{oops"));
    const HookInstaller installer(home, dir.path() + QStringLiteral("/app"));
    const HookInstaller::Result result = installer.install(testPort, testToken);
    QCOMPARE(result.errors.size(), 1);
    QVERIFY2(
        result.errors.first().startsWith(QStringLiteral("Claude Code: ") + home +
                                         QStringLiteral("/.claude/settings.json is not valid")),
        qPrintable(result.errors.first()));
}

void TestHookInstaller::companionScript()
{
    // The text the agents run, written out independently of the installer's copy.
    const QByteArray expected =
        "#!/bin/bash\n"
        "[ -z \"$BRISKLET_EVENT\" ] && exit 0\n"
        "PORT=\"${BRISKLET_PORT:-51888}\"\n"
        "curl -sX POST \"http://127.0.0.1:${PORT}/event/${BRISKLET_EVENT}\" "
        "\\\n"
        "  -H \"X-Brisklet-Token: ${BRISKLET_TOKEN}\" \\\n"
        "  --connect-timeout 1 --max-time 2 >/dev/null 2>&1\n"
        "[ -t 0 ] || cat >/dev/null\n"
        "exit 0";
    QCOMPARE(expected.size(), 274);
    QCOMPARE(HookInstaller::builtInScript(), expected);
    QCOMPARE(readBytes(QStringLiteral(":/scripts/brisklet-hook.sh")), expected);
    QCOMPARE(readBytes(QStringLiteral(BRISKLET_SOURCE_DIR "/resources/scripts/brisklet-hook.sh")),
             expected);

    Sandbox box;
    // An earlier script with other content and mode is replaced.
    QVERIFY(writeBytes(box.installer.scriptPath(), "old"));
    QVERIFY(
        QFile::setPermissions(box.installer.scriptPath(), QFile::ReadOwner | QFile::WriteOwner));
    QCOMPARE(box.installer.install(testPort, testToken), HookInstaller::Result{});
    QCOMPARE(readBytes(box.installer.scriptPath()), expected);
    QCOMPARE(QFileInfo(box.installer.scriptPath()).permissions(), mode755);
    QCOMPARE(box.installer.scriptPath(), box.appFolder + QStringLiteral("/brisklet-hook.sh"));

    // Right bytes but another mode: the mode is put right.
    QVERIFY(
        QFile::setPermissions(box.installer.scriptPath(), QFile::ReadOwner | QFile::WriteOwner));
    QCOMPARE(box.installer.install(testPort, testToken), HookInstaller::Result{});
    QCOMPARE(QFileInfo(box.installer.scriptPath()).permissions(), mode755);

    // Uninstall leaves it in place.
    QCOMPARE(box.installer.uninstall(), HookInstaller::Result{});
    QVERIFY(QFileInfo::exists(box.installer.scriptPath()));
}

void TestHookInstaller::companionScriptFailureStillProcessesAgents()
{
    Sandbox box;
    box.detect(false, true);
    // A file where the application folder should be: neither folder nor script can be made.
    QVERIFY(writeBytes(box.appFolder, "in the way"));
    const HookInstaller::Result result = box.installer.install(testPort, testToken);
    QCOMPARE(result.errors.size(), 1);
    QVERIFY2(result.errors.first().startsWith(QStringLiteral("companion script: ")),
             qPrintable(result.errors.first()));
    QVERIFY(result.errors.first().size() > 18);
    QVERIFY(result.codexUpdated);
    QVERIFY(QFileInfo::exists(box.codexFile()));
}

void TestHookInstaller::symlinkIsKept()
{
    Sandbox box;
    box.detect(true, false);
    // Dotfiles repositories link the settings file from elsewhere.
    const QString target = box.dir.path() + QStringLiteral("/dotfiles/claude-settings.json");
    QVERIFY(writeBytes(target, readBytes(fixtures + QStringLiteral("user_hooks.json"))));
    QVERIFY(QFile::link(target, box.claudeFile()));

    QVERIFY(box.installer.install(testPort, testToken).claudeUpdated);
    QVERIFY(QFileInfo(box.claudeFile()).isSymLink());
    QCOMPARE(QFileInfo(box.claudeFile()).symLinkTarget(), target);
    QCOMPARE(parseObject(readBytes(target)),
             box.expected(QStringLiteral("user_hooks.installed.json")));
    QVERIFY(box.installer.uninstall().claudeUpdated);
    QVERIFY(QFileInfo(box.claudeFile()).isSymLink());
    QCOMPARE(parseObject(readBytes(target)),
             box.expected(QStringLiteral("user_hooks.uninstalled.json")));
}

void TestHookInstaller::permissionsAreKept()
{
    Sandbox box;
    box.detect(true, true);
    const QFile::Permissions privateMode =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
    const QFile::Permissions groupMode = privateMode | QFile::ReadGroup;
    QVERIFY(writeBytes(box.claudeFile(), "{}"));
    QVERIFY(writeBytes(box.codexFile(), "{}"));
    QVERIFY(QFile::setPermissions(box.claudeFile(), privateMode));
    QVERIFY(QFile::setPermissions(box.codexFile(), groupMode));

    const HookInstaller::Result result = box.installer.install(testPort, testToken);
    QVERIFY(result.claudeUpdated && result.codexUpdated);
    QVERIFY(readBytes(box.claudeFile()).contains("brisklet-hook.sh"));
    QCOMPARE(QFileInfo(box.claudeFile()).permissions(), privateMode);
    QCOMPARE(QFileInfo(box.codexFile()).permissions(), groupMode);
    QVERIFY(box.installer.uninstall().claudeUpdated);
    QCOMPARE(QFileInfo(box.claudeFile()).permissions(), privateMode);
}

void TestHookInstaller::fullDiskNeverTruncatesAFile()
{
    Sandbox box;
    box.detect(true, false);
    const QByteArray before = "{\n    \"theme\": \"" + QByteArray(4096, 'x') + "\"\n}\n";
    QVERIFY(writeBytes(box.claudeFile(), before));
    HookInstaller::Result result;
    {
        const FullDisk disk(1024);
        QVERIFY(disk.active());
        result = box.installer.install(testPort, testToken);
    }

    QVERIFY(!result.claudeUpdated);
    QCOMPARE(result.errors.size(), 1);
    QVERIFY2(result.errors.first().startsWith(QStringLiteral("Claude Code: ")),
             qPrintable(result.errors.first()));
    QCOMPARE(readBytes(box.claudeFile()), before);
}

void TestHookInstaller::unreadableFileIsNeverReplaced_data()
{
    QTest::addColumn<bool>("directory");
    QTest::newRow("directory in place of the file") << true;
    QTest::newRow("no read permission") << false;
}

void TestHookInstaller::unreadableFileIsNeverReplaced()
{
    QFETCH(bool, directory);
    if (!directory && geteuid() == 0) {
        QSKIP("root reads files whatever their mode");
    }
    Sandbox box;
    box.detect(true, true);
    for (const QString &path : {box.claudeFile(), box.codexFile()}) {
        if (directory) {
            QVERIFY(QDir().mkpath(path));
        } else {
            QVERIFY(writeBytes(path, "{}"));
            QVERIFY(QFile::setPermissions(path, QFile::Permissions{}));
        }
    }

    const HookInstaller::Result installed = box.installer.install(testPort, testToken);
    QCOMPARE(installed.errors.size(), 2);
    QVERIFY2(installed.errors[0].startsWith(QStringLiteral("Claude Code: cannot read ")),
             qPrintable(installed.errors[0]));
    QVERIFY2(installed.errors[1].startsWith(QStringLiteral("Codex: cannot read ")),
             qPrintable(installed.errors[1]));
    QVERIFY(!installed.claudeUpdated && !installed.codexUpdated && !installed.codexTrustRequired);

    const HookInstaller::Result removed = box.installer.uninstall();
    QCOMPARE(removed.errors.size(), 2);
    QVERIFY(removed.errors[0].startsWith(QStringLiteral("settings.json: cannot read ")));
    QVERIFY(removed.errors[1].startsWith(QStringLiteral("hooks.json: cannot read ")));

    for (const QString &path : {box.claudeFile(), box.codexFile()}) {
        QCOMPARE(QFileInfo(path).isDir(), directory);
        if (!directory) {
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
            QCOMPARE(readBytes(path), QByteArray("{}"));
        }
    }
}

void TestHookInstaller::status_data()
{
    using Connection = HookInstaller::AgentStatus::Connection;
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("claude");
    QTest::addColumn<int>("codex");

    QTest::newRow("nothing detected")
        << "none" << int(Connection::notDetected) << int(Connection::notDetected);
    QTest::newRow("detected, no files")
        << "detected" << int(Connection::disconnected) << int(Connection::disconnected);
    QTest::newRow("installed") << "installed" << int(Connection::connected)
                               << int(Connection::connected);
    QTest::newRow("installed with another token")
        << "other-token" << int(Connection::outdated) << int(Connection::outdated);
    QTest::newRow("stale entry next to the current one")
        << "extra-stale" << int(Connection::outdated) << int(Connection::connected);
    QTest::newRow("agent dropped the Stop entry")
        << "dropped" << int(Connection::disconnected) << int(Connection::connected);
    QTest::newRow("unreadable files")
        << "unreadable" << int(Connection::disconnected) << int(Connection::disconnected);
}

void TestHookInstaller::status()
{
    QFETCH(QString, setup);
    QFETCH(int, claude);
    QFETCH(int, codex);

    Sandbox box;
    if (setup != QLatin1String("none")) {
        box.detect(true, true);
    }
    if (setup == QLatin1String("unreadable")) {
        QVERIFY(writeBytes(box.claudeFile(), "not json"));
        QVERIFY(QDir().mkpath(box.codexFile()));
    } else if (setup != QLatin1String("none") && setup != QLatin1String("detected")) {
        QVERIFY(writeBytes(box.claudeFile(), "{}"));
        const QString token =
            setup == QLatin1String("other-token") ? QStringLiteral("old") : testToken;
        QVERIFY(box.installer.install(testPort, token).errors.isEmpty());
    }
    if (setup == QLatin1String("extra-stale") || setup == QLatin1String("dropped")) {
        QJsonObject top = parseObject(readBytes(box.claudeFile()));
        QJsonObject hooks = top.value(QStringLiteral("hooks")).toObject();
        if (setup == QLatin1String("dropped")) {
            hooks.insert(QStringLiteral("Stop"), QJsonArray{});
        } else {
            QJsonArray start = hooks.value(QStringLiteral("UserPromptSubmit")).toArray();
            start.prepend(
                QJsonObject{{QStringLiteral("hooks"),
                             QJsonArray{QJsonObject{{QStringLiteral("command"),
                                                     QStringLiteral("/old/brisklet-hook.sh")}}}}});
            hooks.insert(QStringLiteral("UserPromptSubmit"), start);
        }
        top.insert(QStringLiteral("hooks"), hooks);
        QVERIFY(writeBytes(box.claudeFile(), QJsonDocument(top).toJson()));
    }
    const QByteArray claudeBefore = readBytes(box.claudeFile());

    const HookInstaller::Status status = box.installer.status(testPort, testToken);
    QCOMPARE(int(status.claudeCode.connection()), claude);
    QCOMPARE(int(status.codex.connection()), codex);
    QCOMPARE(status.claudeCode.error.isEmpty(), setup != QLatin1String("unreadable"));
    QCOMPARE(status.codex.error.isEmpty(), setup != QLatin1String("unreadable"));
    QCOMPARE(readBytes(box.claudeFile()), claudeBefore); // read-only
}

void TestHookInstaller::concurrentWriterWinsOnce()
{
    Sandbox box;
    box.detect(true, false);
    QVERIFY(writeBytes(box.claudeFile(), R"({"theme": "light"})"));
    int calls = 0;
    box.installer.setBeforeReplaceHook([&](const QString &path) {
        // The agent saves its own change while we are about to replace the file.
        if (++calls == 1) {
            writeBytes(path, R"({"theme": "dark", "added": true})");
        }
    });
    const HookInstaller::Result result = box.installer.install(testPort, testToken);
    QVERIFY2(result.errors.isEmpty(), qPrintable(result.errors.join('\n')));
    QVERIFY(result.claudeUpdated);
    QCOMPARE(calls, 2);
    const QJsonObject top = parseObject(readBytes(box.claudeFile()));
    QCOMPARE(top.value(QStringLiteral("theme")).toString(), QStringLiteral("dark"));
    QVERIFY(top.value(QStringLiteral("added")).toBool());
    QCOMPARE(top.value(QStringLiteral("hooks")).toObject().size(), 2);
}

void TestHookInstaller::concurrentWriterThatNeverStops()
{
    Sandbox box;
    box.detect(true, true);
    QVERIFY(writeBytes(box.claudeFile(), R"({"n": 0})"));
    int calls = 0;
    QByteArray last;
    box.installer.setBeforeReplaceHook([&](const QString &path) {
        if (path == box.claudeFile()) {
            last = QByteArray(R"({"n": )") + QByteArray::number(++calls) + '}';
            writeBytes(path, last);
        }
    });
    const HookInstaller::Result result = box.installer.install(testPort, testToken);
    QCOMPARE(calls, HookInstaller::maxUpdateAttempts);
    QCOMPARE(result.errors.size(), 1);
    QVERIFY2(result.errors.first().startsWith(QStringLiteral("Claude Code: ")) &&
                 result.errors.first().contains(QStringLiteral("kept changing")),
             qPrintable(result.errors.first()));
    QVERIFY(!result.claudeUpdated);
    QCOMPARE(readBytes(box.claudeFile()), last);
    // Codex, created fresh without interference, is still handled.
    QVERIFY(result.codexUpdated);
}

void TestHookInstaller::commandLineQuoting_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<qint64>("port");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain") << "/Users/me/Library/Application Support/Brisklet/brisklet-hook.sh"
                           << qint64(51888) << "AB12-cd34"
                           << "BRISKLET_EVENT=stop BRISKLET_PORT=51888 BRISKLET_TOKEN=AB12-cd34 "
                              "\"/Users/me/Library/Application Support/Brisklet/brisklet-hook.sh\"";
    QTest::newRow("dollar in path")
        << "/h/$(id)/brisklet-hook.sh" << qint64(1) << "t"
        << "BRISKLET_EVENT=stop BRISKLET_PORT=1 BRISKLET_TOKEN=t '/h/$(id)/brisklet-hook.sh'";
    QTest::newRow("quote in path") << "/h/it's \"x\"/brisklet-hook.sh" << qint64(1) << "t"
                                   << "BRISKLET_EVENT=stop BRISKLET_PORT=1 BRISKLET_TOKEN=t "
                                      "'/h/it'\\''s \"x\"/brisklet-hook.sh'";
    QTest::newRow("single quote alone stays double-quoted")
        << "/h/it's/brisklet-hook.sh" << qint64(1) << "t"
        << "BRISKLET_EVENT=stop BRISKLET_PORT=1 BRISKLET_TOKEN=t \"/h/it's/brisklet-hook.sh\"";
    QTest::newRow("shell token")
        << "/p/brisklet-hook.sh" << qint64(2) << "a;b'c"
        << "BRISKLET_EVENT=stop BRISKLET_PORT=2 BRISKLET_TOKEN='a;b'\\''c' "
           "\"/p/brisklet-hook.sh\"";
    QTest::newRow("empty token") << "/p/brisklet-hook.sh" << qint64(2) << ""
                                 << "BRISKLET_EVENT=stop BRISKLET_PORT=2 BRISKLET_TOKEN='' "
                                    "\"/p/brisklet-hook.sh\"";
    QTest::newRow("negative port") << "/p/brisklet-hook.sh" << qint64(-5) << "t"
                                   << "BRISKLET_EVENT=stop BRISKLET_PORT='-5' BRISKLET_TOKEN=t "
                                      "\"/p/brisklet-hook.sh\"";
}

void TestHookInstaller::commandLineQuoting()
{
    QFETCH(QString, path);
    QFETCH(qint64, port);
    QFETCH(QString, token);
    QFETCH(QString, expected);
    QCOMPARE(HookInstaller::commandLine(QStringLiteral("stop"), port, token, path), expected);
}

void TestHookInstaller::commandLineRunsNothingElse_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("token");

    QTest::newRow("command substitution token") << "plain"
                                                << "$(touch pwned)";
    QTest::newRow("semicolon token") << "plain"
                                     << ";touch pwned";
    QTest::newRow("backtick token") << "plain"
                                    << "`touch pwned`";
    QTest::newRow("quotes and ampersands") << "plain"
                                           << "a'b\"c && touch pwned ||";
    QTest::newRow("line break token") << "plain"
                                      << "x\ntouch pwned";
    QTest::newRow("command substitution path") << "$(touch pwned)"
                                               << "tok";
    QTest::newRow("backtick path") << "`touch pwned`"
                                   << "tok";
    QTest::newRow("quote and dollar path") << "a\"$(touch pwned)\"'b"
                                           << "tok";
    QTest::newRow("line break path") << "x\ntouch pwned"
                                     << "tok";
    QTest::newRow("backslash path") << "a\\\" ; touch pwned ; \\"
                                    << "tok";
}

// Runs the command line with /bin/sh the way Claude Code does, with a stand-in script that
// records what it was given: the values arrive literally and nothing else runs.
void TestHookInstaller::commandLineRunsNothingElse()
{
    QFETCH(QString, folder);
    QFETCH(QString, token);

    QTemporaryDir dir;
    const QString script =
        dir.path() + QLatin1Char('/') + folder + QStringLiteral("/brisklet-hook.sh");
    QVERIFY(writeBytes(script,
                       "#!/bin/sh\nprintf '%s|%s|%s' \"$BRISKLET_EVENT\" \"$BRISKLET_PORT\" "
                       "\"$BRISKLET_TOKEN\" > \"$RECORD\"\n"));
    QVERIFY(QFile::setPermissions(script, mode755));
    const QString record = dir.path() + QStringLiteral("/record");
    const QString command =
        HookInstaller::commandLine(QStringLiteral("start"), 51888, token, script);

    QProcess shell;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("RECORD"), record);
    shell.setProcessEnvironment(environment);
    shell.setWorkingDirectory(dir.path());
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    QVERIFY(shell.waitForFinished(10000));
    QCOMPARE(shell.exitCode(), 0);
    QCOMPARE(shell.readAllStandardError(), QByteArray());
    QCOMPARE(QString::fromUtf8(readBytes(record)), QStringLiteral("start|51888|") + token);
    QVERIFY(!QFileInfo::exists(dir.path() + QStringLiteral("/pwned")));
    QVERIFY(!QFileInfo::exists(QFileInfo(script).absolutePath() + QStringLiteral("/pwned")));
}

void TestHookInstaller::valuesThatWouldChange_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("change");

    QTest::newRow("int64 range") << QByteArray(
                                        R"({"a": [9223372036854775807, -9223372036854775808]})")
                                 << "";
    QTest::newRow("floats") << QByteArray(R"({"a": [0.1, 1.5e300, 2.0, 1E2, -0.5, 5e-324, 0.0]})")
                            << "";
    QTest::newRow("strings hide numbers and keys")
        << QByteArray(R"({"a": "-0 \"a\": 1e999", "b": {"a": 1}, "c": [{"a": 1}, {"a": 2}]})")
        << "";
    QTest::newRow("escaped duplicate key") << QByteArray(R"({"a": 1, "\u0061": 2})")
                                           << "the key \"a\" appears more than once in one object";
    QTest::newRow("nested duplicate key")
        << QByteArray(R"({"x": [{"k": 1}, {"k": 2, "z": {"q": 1, "q": 1}}]})")
        << "the key \"q\" appears more than once in one object";
    QTest::newRow("byte order mark inside a text")
        << QByteArray("{\"a\": \"x\xEF\xBB\xBFy\"}") << "";
    QTest::newRow("text beginning with a byte order mark")
        << QByteArray("{\"a\": \"\xEF\xBB\xBFy\"}")
        << "a text that begins with U+FEFF (a byte order mark) would lose that character";
    QTest::newRow("key beginning with an escaped byte order mark")
        << QByteArray(R"({"\uFEFFk": 1})")
        << "a text that begins with U+FEFF (a byte order mark) would lose that character";
    QTest::newRow("beyond int64") << QByteArray(R"({"a": 9223372036854775808})")
                                  << "the number 9223372036854775808 would be written as "
                                     "9223372036854776000";
    QTest::newRow("below int64") << QByteArray(R"({"a": -9223372036854775809})")
                                 << "the number -9223372036854775809 would be written as "
                                    "-9223372036854775808";
    QTest::newRow("negative zero integer")
        << QByteArray(R"({"a": -0})") << "the number -0 would be written as 0";
    QTest::newRow("negative zero exponent")
        << QByteArray(R"({"a": -0e5})") << "the number -0e5 would be written as 0";
}

void TestHookInstaller::valuesThatWouldChange()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, change);
    QCOMPARE(HookInstaller::unrepresentableValue(json), change);
}

QTEST_GUILESS_MAIN(TestHookInstaller)
#include "tst_hookinstaller.moc"
