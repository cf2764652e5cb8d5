/*
 * Runs HookInstaller against a temporary home and application folder and checks what it leaves in
 * the agents' files, in its companion script and in the result it returns. A typical test makes a
 * Sandbox, calls detect() to create the agents' folders, writes a starting file, then calls
 * install(), uninstall() or status() and compares bytes, rights or time stamps. The order matters,
 * because without its folder an agent is passed over. Further tests cover Codex's trust, writers
 * that interfere, the command line under real shells, and JSON values that a rewrite would alter.
 * Files that cannot be understood must come through byte for byte.
 */
#include "AgentHome.h"
#include "FileBytes.h"
#include "FullDisk.h"
#include "agents/CodexTrust.h"
#include "agents/HookEndpoint.h"
#include "agents/HookInstaller.h"
#include "agents/JsonFidelity.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

const QString fixtures = QStringLiteral(BRISKLET_TEST_DATA "/hooks/");

// Qt reports the rights of the owner and those of the current user as separate flags. For a file
// the test itself owns both sets are present, so an exact comparison has to name both.
const QFile::Permissions mode600 =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
const QFile::Permissions mode755 =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser | QFile::WriteUser |
    QFile::ExeUser | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;

// Parses text that has to be valid JSON with an object at the top. A parse error is recorded as a
// test failure, but the caller goes on with an empty object.
QJsonObject parseObject(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // QVERIFY2 contains a plain return, which does not compile in a function that returns a value.
    // Inside a lambda called on the spot it only leaves the lambda.
    [&] { QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString())); }();
    return document.object();
}

/// A home folder and an application folder in a temporary directory.
struct Sandbox
{
    // The order of the fields matters: home and appFolder are built from dir, and installer from
    // both of them. Destruction runs the other way, so the temporary directory is removed last.
    QTemporaryDir dir;
    QString home = dir.path() + QStringLiteral("/home");
    QString appFolder = dir.path() + QStringLiteral("/support/Brisklet");
    HookInstaller installer{home, appFolder};

    // Only home is created. The application folder is left out on purpose for the tests, as
    // install() has to make it itself.
    Sandbox() { QDir().mkpath(home); }
    // Creates the configuration folders by which the installer recognises an agent. No file is put
    // into them, so right after this call an agent is detected but not connected.
    void detect(bool claude, bool codex) const
    {
        if (claude) {
            QDir().mkpath(home + QStringLiteral("/.claude"));
        }
        if (codex) {
            QDir().mkpath(home + QStringLiteral("/.codex"));
        }
    }
    QString claudeFile() const { return installer.configPath(AgentId::claudeCode); }
    QString codexFile() const { return installer.configPath(AgentId::codex); }
    // Loads the expected JSON and fills in the script path, which differs in each run because of
    // the temporary directory. The path goes into the JSON text unescaped, so it must not contain
    // a quote or a backslash.
    QJsonObject expected(const QString &fixture) const
    {
        QByteArray text = readBytes(fixtures + fixture);
        text.replace("@SCRIPT@", installer.scriptPath().toUtf8());
        return parseObject(text);
    }
};

// Sets the modification time, which needs an open file. The checks in here return from this
// function only, so after a failure the calling test runs on, already marked as failed.
void setOld(const QString &path, const QDateTime &when)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
}

/// Writes a config.toml fixture with the sandbox's hooks.json path and the fingerprints of the
/// entries an install writes.
bool writeCodexConfig(const HookInstaller &installer, const QString &fixture)
{
    QByteArray text = readBytes(fixtures + QStringLiteral("trust/") + fixture);
    // Computes the fingerprint of the handler an install writes: the same two members, with this
    // installer's command line. The key is Codex's name for the event, the second argument the
    // word handed to the script.
    const auto hash = [&](const QString &eventKey, const QString &event) {
        const QJsonObject handler{{QStringLiteral("type"), QStringLiteral("command")},
                                  {QStringLiteral("command"), installer.commandLine(event)}};
        return CodexTrust::handlerHash(eventKey, handler).toUtf8();
    };
    text.replace("@HOOKS@", installer.configPath(AgentId::codex).toUtf8());
    text.replace("@START_HASH@", hash(QStringLiteral("UserPromptSubmit"), QStringLiteral("start")));
    text.replace("@STOP_HASH@", hash(QStringLiteral("Stop"), QStringLiteral("stop")));
    // An empty text counts as failure, so a fixture that cannot be found does not quietly become
    // an empty config.toml.
    return !text.isEmpty() && writeBytes(AgentHome::codexTrustPath(installer), text);
}

/// The two entries an earlier version wrote, which carried the port and the token themselves.
QJsonObject earlierForm(const QString &scriptPath)
{
    QJsonObject hooks;
    for (const auto &[key, event] : {std::pair{"UserPromptSubmit", "start"}, {"Stop", "stop"}}) {
        // For the start event this gives BRISKLET_EVENT=start BRISKLET_PORT=51999
        // BRISKLET_TOKEN=tok-123 and then the script path in double quotes. Both values go into
        // one arg() call, so a percent sign in the path is not taken for a place marker.
        const QString command = QStringLiteral("BRISKLET_EVENT=%1 BRISKLET_PORT=51999 "
                                               "BRISKLET_TOKEN=tok-123 \"%2\"")
                                    .arg(QLatin1String(event), scriptPath);
        hooks.insert(
            QLatin1String(key),
            QJsonArray{QJsonObject{
                {QStringLiteral("hooks"),
                 QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("command")},
                                        {QStringLiteral("command"), command}}}}}});
    }
    return QJsonObject{{QStringLiteral("hooks"), hooks}};
}

// Makes a new QFileInfo for each call, since an existing one may answer from the values it has
// cached.
QDateTime modified(const QString &path)
{
    return QFileInfo(path).fileTime(QFileDevice::FileModificationTime);
}

} // namespace

// Qt Test runs each private slot as a test, except those ending in _data, which supply the rows
// for the slot of the same name. The class has no fields, so tests and rows share nothing but the
// constants above and the fixtures on disk.
class TestHookInstaller : public QObject
{
    Q_OBJECT

private slots:
    void transforms_data();
    void transforms();
    void neitherAgentDetected();
    void missingFileIsCreatedPrivate_data();
    void missingFileIsCreatedPrivate();
    void claudeFolderThatIsAFile();
    void installTwiceAndOverTheEarlierForm();
    void idempotentInstallLeavesFileUntouched();
    void uninstallWithoutFiles();
    void errorTextKeepsTheFolderName();
    void companionScript();
    void companionScriptIsNeverInPlaceWithoutItsMode();
    void companionScriptFailureStillProcessesAgents();
    void noHooksWithoutAFolderOfOurOwn();
    void symlinkIsKept();
    void permissionsAreKept();
    void fullDiskNeverTruncatesAFile();
    void unreadableFileIsNeverReplaced_data();
    void unreadableFileIsNeverReplaced();
    void status_data();
    void status();
    void codexTrust_data();
    void codexTrust();
    void codexKeepsPlaceAndTrust();
    void codexFingerprint_data();
    void codexFingerprint();
    void concurrentWriterWinsOnce();
    void concurrentWriterThatNeverStops();
    void commandLineQuoting_data();
    void commandLineQuoting();
    void commandLineRunsNothingElse_data();
    void commandLineRunsNothingElse();
    void unsafeScriptPathIsRefused_data();
    void unsafeScriptPathIsRefused();
    void valuesThatWouldChange_data();
    void valuesThatWouldChange();
};

// Each row: a fixture installed into one agent's file, what the file holds after an install, and
// after an uninstall of that. Rows without expectations are files that must never be written.
void TestHookInstaller::transforms_data()
{
    // The column written decides which half of transforms() runs. Rows with true are compared with
    // the .installed.json and .uninstalled.json fixtures and leave errorPart empty; rows with
    // false need only the starting file and a part of the message.
    QTest::addColumn<bool>("codex");
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<bool>("written");
    QTest::addColumn<QString>("errorPart");

    QTest::newRow("user hooks on the same events") << false << "user_hooks" << true << "";
    QTest::newRow("stale entry of ours, user entry after it")
        << false << "stale_entry" << true << "";
    QTest::newRow("several stale entries of ours") << true << "several_stale" << true << "";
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
    // 18446744073709551615 is above 9223372036854775807, the largest signed 64-bit integer. It
    // could only be kept as a double, which would change its digits, so the whole file is refused.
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
    // Only the agent under test gets a folder. An error or an update in the result can then have
    // come from that agent alone.
    box.detect(!codex, codex);
    const QString path = codex ? box.codexFile() : box.claudeFile();
    const QByteArray original = readBytes(fixtures + fixture + QStringLiteral(".json"));
    QVERIFY(writeBytes(path, original));

    const HookInstaller::Result installed = box.installer.install();
    const bool updated =
        codex ? installed.isUpdated(AgentId::codex) : installed.isUpdated(AgentId::claudeCode);
    if (!written) {
        // Install names the agent and the full path in its message, while uninstall below starts
        // with the bare file name. Both have to leave the original bytes alone.
        QCOMPARE(installed.errors.size(), 1);
        const QString prefix = codex ? QStringLiteral("Codex: ") : QStringLiteral("Claude Code: ");
        QVERIFY2(installed.errors.first().startsWith(prefix + path),
                 qPrintable(installed.errors[0]));
        QVERIFY2(installed.errors.first().contains(errorPart), qPrintable(installed.errors[0]));
        QVERIFY(!updated);
        // Nothing was written for Codex, so there is nothing the user could be asked to trust.
        QVERIFY(!installed.needsTrust(AgentId::codex));
        QCOMPARE(readBytes(path), original);

        const HookInstaller::Result removed = box.installer.uninstall();
        QCOMPARE(removed.errors.size(), 1);
        const QString name =
            codex ? QStringLiteral("hooks.json: ") : QStringLiteral("settings.json: ");
        QVERIFY2(removed.errors.first().startsWith(name), qPrintable(removed.errors[0]));
        QVERIFY(!removed.isUpdated(AgentId::claudeCode) && !removed.isUpdated(AgentId::codex));
        QCOMPARE(readBytes(path), original);
        return;
    }

    QVERIFY2(installed.errors.isEmpty(), qPrintable(installed.errors.join('\n')));
    QVERIFY(updated);
    // There is no config.toml in the sandbox, so a Codex install still waits for trust. In the
    // Claude Code rows Codex is not detected, and the flag must stay off.
    QCOMPARE(installed.needsTrust(AgentId::codex), codex);
    const QByteArray afterInstall = readBytes(path);
    // Both sides are normalized because objects read from escaped and from plain keys may hold the
    // same members in another order. The comparison is meant to be about content; the layout is
    // checked separately below.
    QCOMPARE(JsonFidelity::normalized(parseObject(afterInstall)),
             JsonFidelity::normalized(box.expected(fixture + QStringLiteral(".installed.json"))));
    // Pretty-printed with sorted keys (UTF-16 order): what the serializer makes of the content.
    QCOMPARE(afterInstall, QJsonDocument(JsonFidelity::normalized(parseObject(afterInstall)))
                               .toJson(QJsonDocument::Indented));

    const HookInstaller::Result removed = box.installer.uninstall();
    QVERIFY2(removed.errors.isEmpty(), qPrintable(removed.errors.join('\n')));
    QCOMPARE(codex ? removed.isUpdated(AgentId::codex) : removed.isUpdated(AgentId::claudeCode),
             true);
    // After an uninstall no entry of ours is left to trust, whichever agent the row is about.
    QVERIFY(!removed.needsTrust(AgentId::codex));
    QCOMPARE(JsonFidelity::normalized(parseObject(readBytes(path))),
             JsonFidelity::normalized(box.expected(fixture + QStringLiteral(".uninstalled.json"))));
}

void TestHookInstaller::neitherAgentDetected()
{
    Sandbox box;
    QVERIFY(!box.installer.isDetected(AgentId::claudeCode));
    QVERIFY(!box.installer.isDetected(AgentId::codex));
    const HookInstaller::Result result = box.installer.install();
    // A default Result means no error, no agent updated and no trust needed: finding no agent is a
    // normal outcome, not a failure.
    QCOMPARE(result, HookInstaller::Result{});
    // The script is written even when no agent is there. It goes into the application folder, so
    // the home has to stay empty.
    QVERIFY(QFileInfo::exists(box.installer.scriptPath()));
    // Hidden entries are listed too, because the agents' folders begin with a dot and a stray
    // .claude or .codex would not show otherwise.
    QCOMPARE(QDir(box.home).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{});
    QCOMPARE(box.installer.uninstall(), HookInstaller::Result{});
}

void TestHookInstaller::missingFileIsCreatedPrivate_data()
{
    QTest::addColumn<bool>("codex");
    // Claude Code's first run leaves its folder without a settings file.
    QTest::newRow("Claude Code") << false;
    QTest::newRow("Codex") << true;
}

void TestHookInstaller::missingFileIsCreatedPrivate()
{
    QFETCH(bool, codex);
    Sandbox box;
    box.detect(!codex, codex);
    const QString path = codex ? box.codexFile() : box.claudeFile();
    const HookInstaller::Result result = box.installer.install();
    QVERIFY2(result.errors.isEmpty(), qPrintable(result.errors.join('\n')));
    // The agent without a folder must not be updated, so one row checks both that the file is made
    // for the detected agent and that the other is left out.
    QCOMPARE(result.isUpdated(AgentId::claudeCode), !codex);
    QCOMPARE(result.isUpdated(AgentId::codex), codex);
    QCOMPARE(result.needsTrust(AgentId::codex), codex);
    // Only the "hooks" member, with the two new entries; the token inside is for the user alone.
    const QJsonValue hooks = box.expected(QStringLiteral("hooks_not_object.installed.json"))
                                 .value(QStringLiteral("hooks"));
    // Comparing the whole object shows that no other member was added. The expected hooks are
    // borrowed from the fixture whose file had hooks of another type, where only our two entries
    // result as well.
    QCOMPARE(parseObject(readBytes(path)), QJsonObject({{QStringLiteral("hooks"), hooks}}));
    // The file is new, so there were no rights to keep, and the installer has to set owner-only
    // rights itself instead of leaving them to the umask.
    QCOMPARE(QFileInfo(path).permissions(), mode600);
    const HookInstaller::Status status = box.installer.status();
    QCOMPARE((codex ? status.of(AgentId::codex) : status.of(AgentId::claudeCode)).connection(),
             HookInstaller::AgentStatus::Connection::connected);

    // An uninstall never creates one.
    QVERIFY(QFile::remove(path));
    // With the file gone there is nothing to take out. That is neither an error nor an update, and
    // the agent's folder is still there to show that detection alone does not create a file.
    QCOMPARE(box.installer.uninstall(), HookInstaller::Result{});
    QVERIFY(!QFileInfo::exists(path));
}

void TestHookInstaller::claudeFolderThatIsAFile()
{
    Sandbox box;
    // A plain file named .claude counts as detected, but no settings file can go inside it.
    QVERIFY(writeBytes(box.home + QStringLiteral("/.claude"), "x"));
    // Detection goes by the name being there, not by its being a folder. The problem therefore
    // only shows when install() tries to create the parent of settings.json.
    QVERIFY(box.installer.isDetected(AgentId::claudeCode));
    const HookInstaller::Result result = box.installer.install();
    QCOMPARE(result.errors.size(), 1);
    QVERIFY2(result.errors.first().startsWith(QStringLiteral("Claude Code: cannot create")),
             qPrintable(result.errors.first()));
    QVERIFY(!result.isUpdated(AgentId::claudeCode));
    // The file in the way belongs to the user and must not be removed to make room for a folder.
    QCOMPARE(readBytes(box.home + QStringLiteral("/.claude")), QByteArray("x"));
}

void TestHookInstaller::installTwiceAndOverTheEarlierForm()
{
    Sandbox box;
    box.detect(true, false);
    QVERIFY(writeBytes(box.claudeFile(), readBytes(fixtures + QStringLiteral("user_hooks.json"))));
    QVERIFY(box.installer.install().errors.isEmpty());
    const QByteArray once = readBytes(box.claudeFile());
    QVERIFY(box.installer.install().errors.isEmpty());
    // A second install must find its own entries and keep them. If it added new ones beside them,
    // the file would grow with each run.
    QCOMPARE(readBytes(box.claudeFile()), once);

    // Entries of an earlier version, with the token and port in the command: they need a
    // reinstall, which leaves no trace of the secret.
    QVERIFY(writeBytes(box.claudeFile(),
                       QJsonDocument(earlierForm(box.installer.scriptPath())).toJson()));
    QCOMPARE(box.installer.status().of(AgentId::claudeCode).connection(),
             HookInstaller::AgentStatus::Connection::outdated);
    // The entries of the earlier form are recognised as ours although their command differs from
    // the current one, so they are replaced instead of being taken for the user's.
    QVERIFY(box.installer.install().isUpdated(AgentId::claudeCode));
    const QByteArray replaced = readBytes(box.claudeFile());
    QVERIFY(!replaced.contains("tok-123"));
    QVERIFY(!replaced.contains("51999"));
    QVERIFY(!replaced.contains("BRISKLET_"));
    // One mention for each of the two events. A third would mean that an old entry stayed next to
    // its replacement.
    QCOMPARE(replaced.count("brisklet-hook.sh"), 2);
    QCOMPARE(box.installer.status().of(AgentId::claudeCode).connection(),
             HookInstaller::AgentStatus::Connection::connected);
}

void TestHookInstaller::idempotentInstallLeavesFileUntouched()
{
    Sandbox box;
    box.detect(true, true);
    QVERIFY(writeBytes(box.claudeFile(), readBytes(fixtures + QStringLiteral("user_hooks.json"))));
    QVERIFY(box.installer.install().errors.isEmpty());

    // Reformat both files by hand (same content, other layout) and date them back: an install
    // that would write the same entries must leave bytes and time stamps alone.
    const QDateTime old = QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC);
    // The compact layout differs from the indented one that an install writes, so any rewrite
    // would show in the bytes. The old date would reveal even a rewrite with equal bytes.
    for (const QString &path : {box.claudeFile(), box.codexFile()}) {
        QVERIFY(writeBytes(
            path, QJsonDocument(parseObject(readBytes(path))).toJson(QJsonDocument::Compact)));
        setOld(path, old);
    }
    const QByteArray claudeBefore = readBytes(box.claudeFile());
    const QByteArray codexBefore = readBytes(box.codexFile());

    const HookInstaller::Result again = box.installer.install();
    QVERIFY2(again.errors.isEmpty(), qPrintable(again.errors.join('\n')));
    // isUpdated() is true although nothing is written: it says that the agent's file holds the
    // current entries, not that the file was changed by this call.
    QVERIFY(again.isUpdated(AgentId::claudeCode) && again.isUpdated(AgentId::codex));
    QCOMPARE(readBytes(box.claudeFile()), claudeBefore);
    QCOMPARE(readBytes(box.codexFile()), codexBefore);
    QCOMPARE(modified(box.claudeFile()), old);
    QCOMPARE(modified(box.codexFile()), old);

    // A new token and port reach the hooks through the endpoint file alone.
    QCOMPARE(HookEndpoint::write(box.appFolder, QStringLiteral("new-token"), 52111), QString());
    QVERIFY(box.installer.install().errors.isEmpty());
    QCOMPARE(readBytes(box.claudeFile()), claudeBefore);
    QCOMPARE(modified(box.codexFile()), old);
}

void TestHookInstaller::uninstallWithoutFiles()
{
    Sandbox box;
    box.detect(true, true);
    QCOMPARE(box.installer.uninstall(), HookInstaller::Result{});
    QVERIFY(!QFileInfo::exists(box.claudeFile()));
    QVERIFY(!QFileInfo::exists(box.codexFile()));
    // The script is written by install() only. An uninstall on a fresh home must not create it,
    // just as it creates no agent file.
    QVERIFY(!QFileInfo::exists(box.installer.scriptPath()));
}

void TestHookInstaller::errorTextKeepsTheFolderName()
{
    QTemporaryDir dir;
    // The name contains %3 and %1, the place markers of QString::arg(). A message put together by
    // repeated arg() calls would replace them with other text, and the path shown would be wrong.
    const QString home = dir.path() + QStringLiteral("/h%3 %1");
    // Neither the home nor .claude exists at this point, so writeBytes has to create the folders
    // on the way. The .claude folder also makes Claude Code count as detected.
    QVERIFY(writeBytes(home + QStringLiteral("/.claude/settings.json"), "{oops"));
    const HookInstaller installer(home, dir.path() + QStringLiteral("/app"));
    const HookInstaller::Result result = installer.install();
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
        "#!/bin/sh\n"
        "case \"$1\" in start | stop) ;; *) exit 0 ;; esac\n"
        "curl -q --noproxy '*' -K \"${0%/*}/hook-endpoint.conf\" -sX POST \\\n"
        "  --connect-timeout 1 --max-time 1 \"http://127.0.0.1/event/$1\" >/dev/null 2>&1\n"
        "[ -t 0 ] || cat >/dev/null\n"
        "exit 0";
    // Three copies have to agree with the text above: the built-in one, the Qt resource and the
    // file in the source tree. A change to the script must reach all of them and this test, down
    // to the missing line break at the end.
    QCOMPARE(HookInstaller::builtInScript(), expected);
    QCOMPARE(readBytes(QStringLiteral(":/scripts/brisklet-hook.sh")), expected);
    QCOMPARE(readBytes(QStringLiteral(BRISKLET_SOURCE_DIR "/resources/scripts/brisklet-hook.sh")),
             expected);

    Sandbox box;
    // An earlier script with other content and mode is replaced.
    QVERIFY(writeBytes(box.installer.scriptPath(), "old"));
    QVERIFY(
        QFile::setPermissions(box.installer.scriptPath(), QFile::ReadOwner | QFile::WriteOwner));
    // No agent is detected here, and replacing the script is not reported in the result, so a
    // default Result is the sign of success.
    QCOMPARE(box.installer.install(), HookInstaller::Result{});
    QCOMPARE(readBytes(box.installer.scriptPath()), expected);
    QCOMPARE(QFileInfo(box.installer.scriptPath()).permissions(), mode755);
    QCOMPARE(box.installer.scriptPath(), box.appFolder + QStringLiteral("/brisklet-hook.sh"));

    // Right bytes but another mode: the mode is put right.
    QVERIFY(
        QFile::setPermissions(box.installer.scriptPath(), QFile::ReadOwner | QFile::WriteOwner));
    QCOMPARE(box.installer.install(), HookInstaller::Result{});
    QCOMPARE(QFileInfo(box.installer.scriptPath()).permissions(), mode755);

    // Uninstall leaves it in place.
    QCOMPARE(box.installer.uninstall(), HookInstaller::Result{});
    // Entries in other places may still name the script, and a command whose file is gone would
    // fail in the agent, while the script itself exits quietly.
    QVERIFY(QFileInfo::exists(box.installer.scriptPath()));
}

// An agent may run the script the moment it appears under its name: it must never be there
// without its execute bits, not even between the replace and a change of mode.
void TestHookInstaller::companionScriptIsNeverInPlaceWithoutItsMode()
{
    Sandbox box;
    // inotify can only watch a path that exists, so the folder is made before the installer would
    // do it. The old script makes sure there is something to replace.
    QVERIFY(QDir().mkpath(box.appFolder));
    QVERIFY(writeBytes(box.installer.scriptPath(), "old"));
    // IN_NONBLOCK keeps the test from hanging: with no events waiting, read() returns -1 and the
    // length check below fails.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(watch >= 0);
    // Each QVERIFY may return early, and the guard closes the descriptor on every one of those
    // ways out.
    const auto closeWatch = qScopeGuard([watch] { close(watch); });
    // The three events tell the ways of changing the script apart: IN_MOVED_TO is a rename into
    // place, IN_ATTRIB a change of mode, and IN_CLOSE_WRITE the end of writing to a file directly.
    QVERIFY(inotify_add_watch(watch, QFile::encodeName(box.appFolder).constData(),
                              IN_ATTRIB | IN_MOVED_TO | IN_CLOSE_WRITE) >= 0);

    QCOMPARE(box.installer.install(), HookInstaller::Result{});
    QCOMPARE(QFileInfo(box.installer.scriptPath()).permissions(), mode755);

    // The events in the order they happened: after the new script arrives under its name,
    // nothing changes its mode or its content.
    alignas(inotify_event) char buffer[64 * 1024];
    // install() has returned, so its events are already queued and can be taken in one read. The
    // buffer is aligned for inotify_event because the records are read in place.
    const ssize_t length = read(watch, buffer, sizeof buffer);
    QVERIFY(length > 0);
    bool arrived = false;
    // The records vary in length: a fixed header followed by len bytes of name. The offset has to
    // advance by both, or the next header would be read from the middle of a name.
    for (ssize_t offset = 0; offset < length;) {
        const auto *event = reinterpret_cast<const inotify_event *>(buffer + offset);
        // Events on the watched folder itself carry no name and have len 0, so the name field must
        // not be read for them.
        const QString name = event->len > 0 ? QFile::decodeName(event->name) : QString();
        if (name == QStringLiteral("brisklet-hook.sh")) {
            // Events on a temporary file have another name and are skipped. The rename sets
            // arrived, and any later event under the script's own name, such as a change of mode,
            // fails here. A script written directly in place never sets arrived and fails at the
            // end.
            QVERIFY2(!arrived, "the script changed after it was put in place");
            arrived = (event->mask & IN_MOVED_TO) != 0;
        }
        offset += ssize_t(sizeof(inotify_event) + event->len);
    }
    QVERIFY(arrived);
}

void TestHookInstaller::companionScriptFailureStillProcessesAgents()
{
    Sandbox box;
    box.detect(false, true);
    // A file where the application folder should be: neither folder nor script can be made.
    QVERIFY(writeBytes(box.appFolder, "in the way"));
    const HookInstaller::Result result = box.installer.install();
    QCOMPARE(result.errors.size(), 1);
    QVERIFY2(result.errors.first().startsWith(QStringLiteral("companion script: ")),
             qPrintable(result.errors.first()));
    // The prefix "companion script: " is 18 characters long, so a longer message proves that a
    // reason follows it.
    QVERIFY(result.errors.first().size() > 18);
    // The path of the script is known even though the file could not be written, so the Codex
    // entries are made all the same. This differs from the next test, where no agent is touched.
    QVERIFY(result.isUpdated(AgentId::codex));
    QVERIFY(QFileInfo::exists(box.codexFile()));
}

void TestHookInstaller::noHooksWithoutAFolderOfOurOwn()
{
    Sandbox box;
    box.detect(true, true);
    // No data location: the script path would be relative to wherever the agent runs.
    const HookInstaller homeless(box.home, QString());
    HookInstaller::Result result = homeless.install();
    // One error stands for the whole install. It is not repeated per agent, although two agents
    // are detected and both are passed over.
    QCOMPARE(result.errors.size(), 1);
    QVERIFY(!result.isUpdated(AgentId::claudeCode) && !result.isUpdated(AgentId::codex));
    QVERIFY(!QFileInfo::exists(box.claudeFile()));
    QVERIFY(!QFileInfo::exists(box.codexFile()));

    // Only the second half needs root. For other users the checks above have already run when the
    // test is reported as skipped.
    if (::geteuid() != 0) {
        QSKIP("giving a folder to another user takes root");
    }
    // Another user's folder: whoever owns it could put anything where the script should be.
    QVERIFY(QDir().mkpath(box.appFolder));
    // The id only has to differ from that of the user running the test, which is root at this
    // point. Root could still write into the folder, so the refusal must come from the owner check
    // and not from a failed write.
    QCOMPARE(::chown(QFile::encodeName(box.appFolder).constData(), 65534, 65534), 0);
    result = box.installer.install();
    QCOMPARE(result.errors.size(), 1);
    QVERIFY2(result.errors.first().contains(QStringLiteral("belongs to another user")),
             qPrintable(result.errors.first()));
    QVERIFY(!result.isUpdated(AgentId::claudeCode) && !result.isUpdated(AgentId::codex));
    // The check comes before any writing: neither the script in the foreign folder nor entries
    // that would run it may appear.
    QVERIFY(!QFileInfo::exists(box.installer.scriptPath()));
    QVERIFY(!QFileInfo::exists(box.claudeFile()));
    QVERIFY(!QFileInfo::exists(box.codexFile()));
}

void TestHookInstaller::symlinkIsKept()
{
    Sandbox box;
    box.detect(true, false);
    // Dotfiles repositories link the settings file from elsewhere.
    const QString target = box.dir.path() + QStringLiteral("/dotfiles/claude-settings.json");
    QVERIFY(writeBytes(target, readBytes(fixtures + QStringLiteral("user_hooks.json"))));
    // QFile::link takes the existing file first and the name of the link second, so settings.json
    // becomes a link to the file under dotfiles.
    QVERIFY(QFile::link(target, box.claudeFile()));

    QVERIFY(box.installer.install().isUpdated(AgentId::claudeCode));
    // Replacing a file by renaming a new one over it would put a plain file in the place of the
    // link and leave the target as it was. The installer has to follow the link and replace the
    // target, which is why the content is read from there.
    QVERIFY(QFileInfo(box.claudeFile()).isSymLink());
    QCOMPARE(QFileInfo(box.claudeFile()).symLinkTarget(), target);
    QCOMPARE(parseObject(readBytes(target)),
             box.expected(QStringLiteral("user_hooks.installed.json")));
    QVERIFY(box.installer.uninstall().isUpdated(AgentId::claudeCode));
    // The uninstall rewrites the file once more, so the link has to survive a second replacement
    // as well.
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
    // The two files get different modes, owner-only and owner plus group read. A fixed mode for
    // rewritten files would match one of them at most.
    const QFile::Permissions groupMode = privateMode | QFile::ReadGroup;
    QVERIFY(writeBytes(box.claudeFile(), "{}"));
    QVERIFY(writeBytes(box.codexFile(), "{}"));
    QVERIFY(QFile::setPermissions(box.claudeFile(), privateMode));
    QVERIFY(QFile::setPermissions(box.codexFile(), groupMode));

    const HookInstaller::Result result = box.installer.install();
    QVERIFY(result.isUpdated(AgentId::claudeCode) && result.isUpdated(AgentId::codex));
    // Makes sure that the file was really rewritten, since an untouched file would keep its mode
    // without proving anything.
    QVERIFY(readBytes(box.claudeFile()).contains("brisklet-hook.sh"));
    QCOMPARE(QFileInfo(box.claudeFile()).permissions(), privateMode);
    QCOMPARE(QFileInfo(box.codexFile()).permissions(), groupMode);
    QVERIFY(box.installer.uninstall().isUpdated(AgentId::claudeCode));
    // Taking the entries out is another rewrite, and the mode has to be carried over again.
    QCOMPARE(QFileInfo(box.claudeFile()).permissions(), privateMode);
}

void TestHookInstaller::fullDiskNeverTruncatesAFile()
{
    Sandbox box;
    box.detect(true, false);
    // More than 4096 bytes, while FullDisk is given 1024, so the new settings text cannot be
    // written in full.
    const QByteArray before = "{\n    \"theme\": \"" + QByteArray(4096, 'x') + "\"\n}\n";
    QVERIFY(writeBytes(box.claudeFile(), before));
    HookInstaller::Result result;
    {
        // The limit lasts as long as this object does. The result is declared outside the block,
        // so the checks and their own file access run without it.
        const FullDisk disk(1024);
        QVERIFY(disk.active());
        result = box.installer.install();
    }

    QVERIFY(!result.isUpdated(AgentId::claudeCode));
    // The only error is Claude Code's, so the much shorter companion script still went through.
    QCOMPARE(result.errors.size(), 1);
    QVERIFY2(result.errors.first().startsWith(QStringLiteral("Claude Code: ")),
             qPrintable(result.errors.first()));
    // The old content is complete, so the new text cannot have been written over the file
    // directly: a failed write there would have left it cut short.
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
    // Root is not held back by a file's mode, so the row without read permission would find a
    // readable file. The directory row works for root too.
    if (!directory && geteuid() == 0) {
        QSKIP("root reads files whatever their mode");
    }
    Sandbox box;
    box.detect(true, true);
    for (const QString &path : {box.claudeFile(), box.codexFile()}) {
        if (directory) {
            // Creates a directory under the file's own name, so the path exists but cannot be read
            // as a file.
            QVERIFY(QDir().mkpath(path));
        } else {
            QVERIFY(writeBytes(path, "{}"));
            // Empty rights give mode 000. The file holds "{}", which could be installed into
            // without trouble, so only the missing permission can be the cause of the error.
            QVERIFY(QFile::setPermissions(path, QFile::Permissions{}));
        }
    }

    const HookInstaller::Result installed = box.installer.install();
    // Both agents are tried, and the errors come in a fixed order, Claude Code before Codex. A
    // failure on the first must not end the run.
    QCOMPARE(installed.errors.size(), 2);
    QVERIFY2(installed.errors[0].startsWith(QStringLiteral("Claude Code: cannot read ")),
             qPrintable(installed.errors[0]));
    QVERIFY2(installed.errors[1].startsWith(QStringLiteral("Codex: cannot read ")),
             qPrintable(installed.errors[1]));
    QVERIFY(!installed.isUpdated(AgentId::claudeCode) && !installed.isUpdated(AgentId::codex) &&
            !installed.needsTrust(AgentId::codex));

    const HookInstaller::Result removed = box.installer.uninstall();
    QCOMPARE(removed.errors.size(), 2);
    QVERIFY(removed.errors[0].startsWith(QStringLiteral("settings.json: cannot read ")));
    QVERIFY(removed.errors[1].startsWith(QStringLiteral("hooks.json: cannot read ")));

    for (const QString &path : {box.claudeFile(), box.codexFile()}) {
        // A directory has to stay a directory: the installer may not remove it to put its own file
        // there.
        QCOMPARE(QFileInfo(path).isDir(), directory);
        if (!directory) {
            // The test has to give itself the right to read before it can compare the bytes. The
            // owner of a file may change its mode even without being able to read it.
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
            QCOMPARE(readBytes(path), QByteArray("{}"));
        }
    }
}

void TestHookInstaller::status_data()
{
    using Connection = HookInstaller::AgentStatus::Connection;
    // The expected states travel as int, a type that QFETCH and QCOMPARE handle without
    // registering the enum with Qt's type system.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("claude");
    QTest::addColumn<int>("codex");

    QTest::newRow("nothing detected")
        << "none" << int(Connection::notDetected) << int(Connection::notDetected);
    QTest::newRow("detected, no files")
        << "detected" << int(Connection::disconnected) << int(Connection::disconnected);
    QTest::newRow("installed") << "installed" << int(Connection::connected)
                               << int(Connection::connected);
    QTest::newRow("installed by an earlier version")
        << "earlier" << int(Connection::outdated) << int(Connection::outdated);
    // Both current entries are in place, but one of ours too many is enough for outdated. Only
    // Claude Code's file is altered, so Codex still counts as connected.
    QTest::newRow("stale entry next to the current one")
        << "extra-stale" << int(Connection::outdated) << int(Connection::connected);
    // One of the two entries missing altogether gives disconnected, not outdated, even though the
    // other one is current.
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
        // Two ways of being unreadable are covered in one row: Claude Code's file is not JSON,
        // while a directory stands in the place of the Codex file.
        QVERIFY(writeBytes(box.claudeFile(), "not json"));
        QVERIFY(QDir().mkpath(box.codexFile()));
    } else if (setup != QLatin1String("none") && setup != QLatin1String("detected")) {
        // Claude Code starts from an existing "{}" and Codex from no file at all, so the installed
        // states arise both by changing a file and by creating one.
        QVERIFY(writeBytes(box.claudeFile(), "{}"));
        QVERIFY(box.installer.install().errors.isEmpty());
    }
    if (setup == QLatin1String("earlier")) {
        const QByteArray earlier = QJsonDocument(earlierForm(box.installer.scriptPath())).toJson();
        // Overwrites what install() has just written with the earlier form. The script stays in
        // place, so only the entries can make the state outdated.
        QVERIFY(writeBytes(box.claudeFile(), earlier) && writeBytes(box.codexFile(), earlier));
    }
    if (setup == QLatin1String("extra-stale") || setup == QLatin1String("dropped")) {
        QJsonObject top = parseObject(readBytes(box.claudeFile()));
        QJsonObject hooks = top.value(QStringLiteral("hooks")).toObject();
        if (setup == QLatin1String("dropped")) {
            // Leaves the Stop key with an empty list, which has to count the same as an entry that
            // is not there.
            hooks.insert(QStringLiteral("Stop"), QJsonArray{});
        } else {
            QJsonArray start = hooks.value(QStringLiteral("UserPromptSubmit")).toArray();
            // The entry has no type and points to a script in another folder. It is still expected
            // to count as ours, so the script's file name must be enough to recognise it.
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

    const HookInstaller::Status status = box.installer.status();
    QCOMPARE(int(status.of(AgentId::claudeCode).connection()), claude);
    QCOMPARE(int(status.of(AgentId::codex).connection()), codex);
    // The error text is what tells an unreadable file from one that merely lacks the entries,
    // since both show as disconnected.
    QCOMPARE(status.of(AgentId::claudeCode).error.isEmpty(), setup != QLatin1String("unreadable"));
    QCOMPARE(status.of(AgentId::codex).error.isEmpty(), setup != QLatin1String("unreadable"));
    QCOMPARE(readBytes(box.claudeFile()), claudeBefore); // read-only
}

void TestHookInstaller::codexTrust_data()
{
    using Trust = HookInstaller::AgentStatus::Trust;
    QTest::addColumn<QString>("config"); // a fixture, "missing" or "directory"
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("stop");
    QTest::addColumn<int>("overall");

    // The overall value follows the entry that is further from trusted. With start trusted for an
    // older command and stop trusted it is the former, with start untrusted and stop trusted it is
    // untrusted.
    QTest::newRow("no config.toml yet")
        << "missing" << int(Trust::untrusted) << int(Trust::untrusted) << int(Trust::untrusted);
    QTest::newRow("both trusted") << "trusted.toml" << int(Trust::trusted) << int(Trust::trusted)
                                  << int(Trust::trusted);
    QTest::newRow("one trusted for another command")
        << "stale_hash.toml" << int(Trust::trustedForOlderCommand) << int(Trust::trusted)
        << int(Trust::trustedForOlderCommand);
    QTest::newRow("one trusted, one not") << "half_trusted.toml" << int(Trust::untrusted)
                                          << int(Trust::trusted) << int(Trust::untrusted);
    QTest::newRow("trust for other handlers only")
        << "other_entries.toml" << int(Trust::untrusted) << int(Trust::untrusted)
        << int(Trust::untrusted);
    // A config.toml that cannot be read or parsed gives unknown, not untrusted, because nothing
    // can be said about what the user has confirmed.
    QTest::newRow("invalid TOML") << "invalid.toml" << int(Trust::unknown) << int(Trust::unknown)
                                  << int(Trust::unknown);
    QTest::newRow("unreadable config.toml")
        << "directory" << int(Trust::unknown) << int(Trust::unknown) << int(Trust::unknown);
}

void TestHookInstaller::codexTrust()
{
    using Trust = HookInstaller::AgentStatus::Trust;
    QFETCH(QString, config);
    QFETCH(int, start);
    QFETCH(int, stop);
    QFETCH(int, overall);

    Sandbox box;
    box.detect(true, true);
    if (config == QLatin1String("directory")) {
        // A directory at the path of config.toml cannot be read as a file, which gives the
        // unreadable case for every user, root included.
        QVERIFY(QDir().mkpath(AgentHome::codexTrustPath(box.installer)));
    } else if (config != QLatin1String("missing")) {
        // The fixture's placeholders are filled from this installer's own command lines, so the
        // fingerprints can match the entries before those have been written.
        QVERIFY(writeCodexConfig(box.installer, config));
    }
    const QByteArray configBefore = readBytes(AgentHome::codexTrustPath(box.installer));

    // Whatever config.toml holds, the install itself succeeds; it only tells whether Codex
    // still waits for the user's trust.
    const HookInstaller::Result result = box.installer.install();
    QVERIFY2(result.errors.isEmpty(), qPrintable(result.errors.join('\n')));
    QVERIFY(result.isUpdated(AgentId::codex));
    // Anything but trusted asks for the user's attention, unknown included: in doubt the user is
    // told once too often rather than not at all.
    QCOMPARE(result.needsTrust(AgentId::codex), overall != int(Trust::trusted));

    const HookInstaller::Status status = box.installer.status();
    QCOMPARE(int(status.of(AgentId::codex).trust), overall);
    QCOMPARE(status.of(AgentId::claudeCode).trust, Trust::notApplicable);
    // A bad config.toml touches only the trust value. The error field is about hooks.json, which
    // was written without trouble.
    QCOMPARE(status.of(AgentId::codex).error, QString());
    QCOMPARE(status.of(AgentId::codex).entries.size(), 2);
    const QString hooksPath = box.installer.configPath(AgentId::codex);
    QCOMPARE(status.of(AgentId::codex).entries[0].event, QStringLiteral("UserPromptSubmit"));
    // The key is the path of hooks.json, the event's label, the index of the entry in the event's
    // list and the index of the handler in that entry. In a new file ours is the first of each,
    // hence 0:0.
    QCOMPARE(status.of(AgentId::codex).entries[0].key,
             hooksPath + QStringLiteral(":user_prompt_submit:0:0"));
    QCOMPARE(int(status.of(AgentId::codex).entries[0].trust), start);
    QCOMPARE(status.of(AgentId::codex).entries[1].event, QStringLiteral("Stop"));
    QCOMPARE(status.of(AgentId::codex).entries[1].key, hooksPath + QStringLiteral(":stop:0:0"));
    QCOMPARE(int(status.of(AgentId::codex).entries[1].trust), stop);
    // Trust is the user's to give: Brisklet never writes it.
    QCOMPARE(readBytes(AgentHome::codexTrustPath(box.installer)), configBefore);
}

// Codex keys trust by place: a reinstall keeps our entry where it was, so the user's trust holds
// as long as the command does, and a user's entry after ours keeps its place too.
void TestHookInstaller::codexKeepsPlaceAndTrust()
{
    using Trust = HookInstaller::AgentStatus::Trust;
    Sandbox box;
    box.detect(false, true);
    QVERIFY(box.installer.install().isUpdated(AgentId::codex));
    QJsonObject top = parseObject(readBytes(box.codexFile()));
    QJsonObject hooks = top.value(QStringLiteral("hooks")).toObject();
    const QJsonObject userEntry{
        {QStringLiteral("hooks"),
         QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("command")},
                                {QStringLiteral("command"), QStringLiteral("echo after")}}}}};
    // The user's entry goes behind ours, which leaves ours at index 0 and the user's at index 1 in
    // both lists.
    for (const QString &key : {QStringLiteral("UserPromptSubmit"), QStringLiteral("Stop")}) {
        QJsonArray entries = hooks.value(key).toArray();
        entries.append(userEntry);
        hooks.insert(key, entries);
    }
    top.insert(QStringLiteral("hooks"), hooks);
    QVERIFY(writeBytes(box.codexFile(), QJsonDocument(top).toJson()));
    // The config is written after the install and trusts exactly the commands that the install
    // produced, at the positions they have now.
    QVERIFY(writeCodexConfig(box.installer, QStringLiteral("trusted.toml")));

    // A reinstall, after a new token and port too: still trusted, nothing for the user to do.
    QCOMPARE(HookEndpoint::write(box.appFolder, QStringLiteral("new-token"), 52111), QString());
    const HookInstaller::Result again = box.installer.install();
    QVERIFY(again.isUpdated(AgentId::codex));
    // The command holds only the quoted script path and the event word. A new token or port
    // therefore does not change its fingerprint, and the recorded trust still fits.
    QVERIFY(!again.needsTrust(AgentId::codex));
    QCOMPARE(box.installer.status().of(AgentId::codex).trust, Trust::trusted);

    // Our entries in the form of an earlier version, where they stand: Codex shows them as
    // changed, they need a reinstall, and the reinstall puts the current ones in their place,
    // the user's entries still after them.
    QJsonObject earlier = parseObject(readBytes(box.codexFile()));
    QJsonObject earlierHooks = earlier.value(QStringLiteral("hooks")).toObject();
    const QJsonObject earlierEntries =
        earlierForm(box.installer.scriptPath()).value(QStringLiteral("hooks")).toObject();
    for (const QString &key : {QStringLiteral("UserPromptSubmit"), QStringLiteral("Stop")}) {
        QJsonArray entries = earlierHooks.value(key).toArray();
        // Only index 0 is exchanged, so the old command stands at the very place for which
        // config.toml records trust.
        entries.replace(0, earlierEntries.value(key).toArray().first());
        earlierHooks.insert(key, entries);
    }
    earlier.insert(QStringLiteral("hooks"), earlierHooks);
    QVERIFY(writeBytes(box.codexFile(), QJsonDocument(earlier).toJson()));
    HookInstaller::AgentStatus status = box.installer.status().of(AgentId::codex);
    QCOMPARE(status.connection(), HookInstaller::AgentStatus::Connection::outdated);
    // The place is known to config.toml but the fingerprint there belongs to another command. That
    // the recorded command is really the newer one makes no difference: the state only says that
    // the two do not match.
    QCOMPARE(status.trust, Trust::trustedForOlderCommand);
    const HookInstaller::Result replaced = box.installer.install();
    QVERIFY(replaced.isUpdated(AgentId::codex));
    // config.toml has not been touched since. With the current command back at index 0 the
    // recorded fingerprint fits again, which would not be so if the entry had been removed and
    // appended at index 2 or behind the user's.
    QVERIFY(!replaced.needsTrust(AgentId::codex));
    status = box.installer.status().of(AgentId::codex);
    QCOMPARE(status.connection(), HookInstaller::AgentStatus::Connection::connected);
    QCOMPARE(status.trust, Trust::trusted);
    QCOMPARE(status.entries.size(), 2);
    QVERIFY(status.entries[0].key.endsWith(QStringLiteral(":user_prompt_submit:0:0")));
    QVERIFY(status.entries[1].key.endsWith(QStringLiteral(":stop:0:0")));
    const QJsonObject after =
        parseObject(readBytes(box.codexFile())).value(QStringLiteral("hooks")).toObject();
    for (const QString &key : {QStringLiteral("UserPromptSubmit"), QStringLiteral("Stop")}) {
        const QJsonArray entries = after.value(key).toArray();
        // Still two entries: ours was exchanged in its place, not added as a third, and the user's
        // stays at index 1.
        QCOMPARE(entries.size(), 2);
        QVERIFY(HookInstaller::isApplicationEntry(entries[0]));
        QCOMPARE(entries[1].toObject(), userEntry);
    }
}

// Fingerprints as the real Codex 0.177 reported them (app-server "hooks/list", "currentHash")
// and wrote them into config.toml when the handler was trusted.
void TestHookInstaller::codexFingerprint_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<QByteArray>("handler");
    QTest::addColumn<QString>("hash");

    // The hashes are recorded results, so computing them anew with handlerHash would leave the
    // test without an independent reference. In the raw strings \" is JSON's escape for a quote
    // inside the command.
    QTest::newRow("start entry")
        << "UserPromptSubmit"
        << QByteArray(R"({"type": "command", "command": "BRISKLET_EVENT=start BRISKLET_PORT=51999 )"
                      R"(BRISKLET_TOKEN=tok-123 \"/root/agx/app/brisklet-hook.sh\""})")
        << "sha256:cd372369284930e9474f0d376e010bd09169834c2f57266f12772233c4c9e529";
    QTest::newRow("stop entry")
        << "Stop"
        << QByteArray(R"({"type": "command", "command": "BRISKLET_EVENT=stop BRISKLET_PORT=51999 )"
                      R"(BRISKLET_TOKEN=tok-123 \"/root/agx/app/brisklet-hook.sh\""})")
        << "sha256:2acba11ebe0b6d5e1727f7dfce97139020575669f3cb00f926ac1d7f4f425880";
    QTest::newRow("plain command")
        << "UserPromptSubmit" << QByteArray(R"({"type": "command", "command": "echo user"})")
        << "sha256:ab518350fe8484ea2e879e6218677863f1dfd55ac0bc8be09a2dd7cb6b0b5d5c";
    QTest::newRow("timeout and status message")
        << "UserPromptSubmit"
        << QByteArray(R"({"type": "command", "command": "x", "timeout": 5, "statusMessage": "hi"})")
        << "sha256:793291a0502b63c8cf062fa6b13f81060f51e43e1a5e08f6793f602fc28e165b";
    QTest::newRow("zero timeout counts as one, control character")
        << "Stop" << QByteArray(R"({"type": "command", "command": "a\u0001b", "timeout": 0})")
        << "sha256:8675364f8e1ea11b5c8f1c7316a3fc4999b2b61da0c8904674bf152d6efe2460";
    // Collects characters that JSON writers treat differently: a letter beyond ASCII, the delete
    // character, a tab, <>&, the line separator U+2028 and a character given as a surrogate pair.
    // Written in another spelling, any of them would change the hashed bytes.
    QTest::newRow("text beyond ASCII, tab, quotes")
        << "UserPromptSubmit"
        << QByteArray(R"({"type": "command", "command": "BRISKLET_EVENT=start BRISKLET_PORT=1 )"
                      R"(BRISKLET_TOKEN=t \"/root/\u00e9 x/\u00e9\u007f\t<>&'/brisklet-hook.sh\")"
                      R"(\u2028\ud83d\ude00"})")
        << "sha256:4247565acc415410bc3ea8dc9b5cdc6a649d1c7b4e166d78d3ace4f5d29d4d59";
}

void TestHookInstaller::codexFingerprint()
{
    QFETCH(QString, event);
    QFETCH(QByteArray, handler);
    QFETCH(QString, hash);
    // The handler is parsed first, so the JSON escapes in the table are decoded. The hash must
    // depend on the values and not on how the row spells them.
    QCOMPARE(CodexTrust::handlerHash(event, parseObject(handler)), hash);
    const QString label = event == QLatin1String("Stop") ? QStringLiteral("stop")
                                                         : QStringLiteral("user_prompt_submit");
    // The two indexes differ, so mixing up entry and handler would give :2:1 and be noticed. The
    // event name turns into lower case with underscores, UserPromptSubmit into user_prompt_submit.
    QCOMPARE(CodexTrust::handlerKey(QStringLiteral("/h/.codex/hooks.json"), event, 1, 2),
             QStringLiteral("/h/.codex/hooks.json:") + label + QStringLiteral(":1:2"));
}

void TestHookInstaller::concurrentWriterWinsOnce()
{
    Sandbox box;
    box.detect(true, false);
    QVERIFY(writeBytes(box.claudeFile(), R"({"theme": "light"})"));
    int calls = 0;
    // The hook runs before each attempt to replace the file, after the installer has read it. A
    // write from here falls exactly into the gap where a change could be lost.
    box.installer.setBeforeReplaceHook([&](const QString &path) {
        // The agent saves its own change while we are about to replace the file.
        if (++calls == 1) {
            writeBytes(path, R"({"theme": "dark", "added": true})");
        }
    });
    const HookInstaller::Result result = box.installer.install();
    QVERIFY2(result.errors.isEmpty(), qPrintable(result.errors.join('\n')));
    QVERIFY(result.isUpdated(AgentId::claudeCode));
    // The first attempt finds the file changed and is given up, the second starts from the new
    // content and succeeds. Writing the companion script does not call the hook, or the count
    // would be higher.
    QCOMPARE(calls, 2);
    const QJsonObject top = parseObject(readBytes(box.claudeFile()));
    // The value is the concurrent writer's "dark" and not the "light" read at first, so the
    // entries were added to the newer content.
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
    // The hook looks at the path because both agents are detected: only Claude Code's file is to
    // be disturbed and counted.
    box.installer.setBeforeReplaceHook([&](const QString &path) {
        if (path == box.claudeFile()) {
            // The number grows with each call, {"n": 1}, then {"n": 2} and so on. The file
            // therefore never matches what the installer read last.
            last = QByteArray(R"({"n": )") + QByteArray::number(++calls) + '}';
            writeBytes(path, last);
        }
    });
    const HookInstaller::Result result = box.installer.install();
    // The attempts are limited, since otherwise a writer that never pauses would keep the install
    // from ending.
    QCOMPARE(calls, HookInstaller::maxUpdateAttempts);
    QCOMPARE(result.errors.size(), 1);
    QVERIFY2(result.errors.first().startsWith(QStringLiteral("Claude Code: ")) &&
                 result.errors.first().contains(QStringLiteral("kept changing")),
             qPrintable(result.errors.first()));
    QVERIFY(!result.isUpdated(AgentId::claudeCode));
    // What remains is the last text of the other writer, without our entries: giving up must not
    // overwrite it.
    QCOMPARE(readBytes(box.claudeFile()), last);
    // Codex, created fresh without interference, is still handled.
    QVERIFY(result.isUpdated(AgentId::codex));
}

void TestHookInstaller::commandLineQuoting_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");

    // The path stands in single quotes so that the space in it does not split it. The event
    // follows outside the quotes as an argument of its own.
    QTest::newRow("plain") << "/home/Jane Doe/.local/share/Brisklet/brisklet-hook.sh"
                           << "'/home/Jane Doe/.local/share/Brisklet/brisklet-hook.sh' stop";
    // Inside single quotes a shell leaves $, brackets and double quotes alone, so they need no
    // further escape.
    QTest::newRow("dollar and double quotes stay as they are")
        << "/h/$(id) \"x\"/brisklet-hook.sh"
        << "'/h/$(id) \"x\"/brisklet-hook.sh' stop";
}

void TestHookInstaller::commandLineQuoting()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(HookInstaller::commandLine(QStringLiteral("stop"), path), expected);
    // An empty text means that the path can be used. Both rows have to pass this check, although
    // their paths contain unusual characters.
    QCOMPARE(HookInstaller::scriptPathProblem(path), QString());
}

void TestHookInstaller::commandLineRunsNothingElse_data()
{
    QTest::addColumn<QString>("shell");
    QTest::addColumn<QString>("folder");

    // The shells an agent may hand the command to: Claude Code uses sh, Codex the user's $SHELL.
    const QStringList shells{QStringLiteral("/bin/sh"),       QStringLiteral("/bin/dash"),
                             QStringLiteral("/bin/bash"),     QStringLiteral("/usr/bin/zsh"),
                             QStringLiteral("/usr/bin/fish"), QStringLiteral("/usr/bin/tcsh")};
    // Six shells and seven folders give 42 rows. The folder names try substitution, separators,
    // expansion, wildcards and a leading dash. If a part of a name were run, touch would leave a
    // file called pwned, and if one were expanded, the script would not be found.
    const QStringList folders{QStringLiteral("plain"),
                              QStringLiteral("$(touch pwned)"),
                              QStringLiteral("`touch pwned`"),
                              QStringLiteral("a\"$(touch pwned)\"b"),
                              QStringLiteral("x;touch pwned&&y|z"),
                              QStringLiteral("$HOME ~ *?[a]{b,c} #%^ (d) <e> é"),
                              QStringLiteral("-c touch pwned")};
    for (const QString &shell : shells) {
        for (const QString &folder : folders) {
            // The folder is passed as an argument to the format and is not part of it, so the
            // percent sign in one of the names does no harm.
            QTest::addRow("%s: %s", qPrintable(QFileInfo(shell).fileName()), qPrintable(folder))
                << shell << folder;
        }
    }
}

// Runs the command line with each shell the way the agents do, with a stand-in script that
// records what it was given: the event arrives alone and nothing else runs.
void TestHookInstaller::commandLineRunsNothingElse()
{
    QFETCH(QString, shell);
    QFETCH(QString, folder);

    QTemporaryDir dir;
    const QString script =
        dir.path() + QLatin1Char('/') + folder + QStringLiteral("/brisklet-hook.sh");
    // The script records the number of its arguments and then each of them, with a bar after every
    // value, as printf repeats its format. A single argument start gives 1|start|, while a split
    // path would give more.
    QVERIFY(writeBytes(script, "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > \"$RECORD\"\n"));
    QVERIFY(QFile::setPermissions(script, mode755));
    const QString record = dir.path() + QStringLiteral("/record");
    const QString command = HookInstaller::commandLine(QStringLiteral("start"), script);
    QCOMPARE(HookInstaller::scriptPathProblem(script), QString());

    QProcess process;
    // Starts empty, so the shell sees just the four variables set here. HOME points into the
    // temporary directory, which keeps the startup files of the user running the tests out of it,
    // and LANG makes the non-ASCII folder name readable as UTF-8.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    environment.insert(QStringLiteral("HOME"), dir.path());
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("RECORD"), record);
    process.setProcessEnvironment(environment);
    // A relative touch would write into the working directory, so this is the first place where
    // the file is looked for afterwards.
    process.setWorkingDirectory(dir.path());
    process.start(shell, {QStringLiteral("-c"), command});
    // The shell has to be installed: without it the process does not start, and waitForFinished()
    // returns false here instead of the row being skipped.
    QVERIFY(process.waitForFinished(10000));
    // A shell may complain about a part of the line and still end with 0, so the error output has
    // to be empty as well.
    QCOMPARE(process.readAllStandardError(), QByteArray());
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(readBytes(record), QByteArray("1|start|"));
    QVERIFY(!QFileInfo::exists(dir.path() + QStringLiteral("/pwned")));
    // The script's own folder is checked too, in case something changed into it before running the
    // command.
    QVERIFY(!QFileInfo::exists(QFileInfo(script).absolutePath() + QStringLiteral("/pwned")));
}

void TestHookInstaller::unsafeScriptPathIsRefused_data()
{
    QTest::addColumn<QString>("folder");

    // A single quote would end the quoted path early: in '/…/it's/brisklet-hook.sh' the quoted
    // part stops after it, and the rest would be read as shell text.
    QTest::newRow("single quote") << "it's";
    // fish takes a backslash as an escape even inside single quotes, unlike sh, so no one spelling
    // gives all shells the same path.
    QTest::newRow("backslash (fish)") << "back\\slash";
    // tcsh replaces the history mark even inside single quotes, so quoting alone does not keep the
    // path as it is.
    QTest::newRow("history mark (tcsh)") << "bang!";
    QTest::newRow("line break") << "x\ntouch pwned";
    QTest::newRow("tab") << "a\tb";
}

void TestHookInstaller::unsafeScriptPathIsRefused()
{
    QFETCH(QString, folder);
    Sandbox box;
    box.detect(true, true);
    QVERIFY(writeBytes(box.claudeFile(), "{}"));
    const QString appFolder = box.dir.path() + QLatin1Char('/') + folder;
    const HookInstaller installer(box.home, appFolder);
    // Asks the check directly first. What follows then shows that install() heeds it and does not
    // merely fail for another reason.
    QVERIFY(!HookInstaller::scriptPathProblem(installer.scriptPath()).isEmpty());

    const HookInstaller::Result result = installer.install();
    // The path is the same for each agent, so it is reported once and not for Claude Code and
    // Codex separately.
    QCOMPARE(result.errors.size(), 1);
    QVERIFY2(result.errors.first().startsWith(QStringLiteral("companion script: the path ")) &&
                 result.errors.first().contains(QStringLiteral("not every shell")),
             qPrintable(result.errors.first()));
    QVERIFY(!result.isUpdated(AgentId::claudeCode) && !result.isUpdated(AgentId::codex));
    // The refusal comes before the first write: not even the application folder has been made, and
    // the agents' files are as they were.
    QVERIFY(!QFileInfo::exists(appFolder));
    QCOMPARE(readBytes(box.claudeFile()), QByteArray("{}"));
    QVERIFY(!QFileInfo::exists(box.codexFile()));
}

void TestHookInstaller::valuesThatWouldChange_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("change");

    // These are the limits of a signed 64-bit integer, the largest and the smallest value that can
    // be kept exactly as integers.
    QTest::newRow("int64 range") << QByteArray(
                                        R"({"a": [9223372036854775807, -9223372036854775808]})")
                                 << "";
    // Only the value counts, not the spelling: 2.0 and 1E2 may come out as 2 and 100 without being
    // reported. 5e-324 is the smallest positive double and must not turn into 0.
    QTest::newRow("floats") << QByteArray(R"({"a": [0.1, 1.5e300, 2.0, 1E2, -0.5, 5e-324, 0.0]})")
                            << "";
    // The number and the key inside the text are not to be taken for JSON, and "a" in separate
    // objects is no duplicate. A search that ignored quotes or nesting would report this row.
    QTest::newRow("strings hide numbers and keys")
        << QByteArray(R"({"a": "-0 \"a\": 1e999", "b": {"a": 1}, "c": [{"a": 1}, {"a": 2}]})")
        << "";
    QTest::newRow("escaped duplicate key") << QByteArray(R"({"a": 1, "\u0061": 2})")
                                           << "the key \"a\" appears more than once in one object";
    // The key "k" occurs in two sibling objects and is fine there, "q" twice in one object. Equal
    // values do not help: the object would still be written back with one member less.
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
    // 9223372036854775808 is one above the limit and is kept as a double. The shortest digits that
    // lead back to that double are 9223372036854776000, so the text in the file would change.
    QTest::newRow("beyond int64") << QByteArray(R"({"a": 9223372036854775808})")
                                  << "the number 9223372036854775808 would be written as "
                                     "9223372036854776000";
    // As a double this is rounded to -9223372036854775808, which fits into 64 bits again. The
    // message therefore shows an ordinary integer that differs by one.
    QTest::newRow("below int64") << QByteArray(R"({"a": -9223372036854775809})")
                                 << "the number -9223372036854775809 would be written as "
                                    "-9223372036854775808";
    // The sign of zero is lost when the number is written back as 0. The plain 0.0 in the row of
    // floats is accepted, so it is the minus that matters, with or without an exponent.
    QTest::newRow("negative zero integer")
        << QByteArray(R"({"a": -0})") << "the number -0 would be written as 0";
    QTest::newRow("negative zero exponent")
        << QByteArray(R"({"a": -0e5})") << "the number -0e5 would be written as 0";
}

void TestHookInstaller::valuesThatWouldChange()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, change);
    // Asks the check directly, without an installer or a file. An empty text means that the JSON
    // can be rewritten without loss; otherwise the text names the value, as in the errors that
    // transforms() expects from an install.
    QCOMPARE(JsonFidelity::unrepresentableValue(json), change);
}

QTEST_GUILESS_MAIN(TestHookInstaller)
#include "tst_hookinstaller.moc"
