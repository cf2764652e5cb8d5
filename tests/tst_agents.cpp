/*
 * Runs HookInstaller against a throwaway home folder and checks the bytes, results and connection
 * states it leaves behind. Sandbox supplies the folders and the installer; an agent counts as
 * present once its configuration folder exists, so a test creates that folder, or writes a file
 * into it, before it installs. Slots with a _data partner run once per row and fetch the columns
 * that partner declared. Expected results come from fixture files, from the same edit made on
 * parsed JSON, or from literals. The last test runs the installed plugin in Node.
 */
#include "FileBytes.h"
#include "agents/HookInstaller.h"
#include "agents/JsonFidelity.h"
#include "agents/JsoncText.h"
#include "agents/SettingsFileAgent.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <csignal>

// Every agent through the one interface the installer loops over: found or not, connected,
// stale, disconnected; each agent's folder as its own variable moves it; the files that allow
// comments changed only where our entries are; the two files of our own.

namespace {

// BRISKLET_TEST_DATA has to expand to a string literal, since it is joined to the next one at
// compile time. The closing slash lets file names be appended directly.
const QString fixtures = QStringLiteral(BRISKLET_TEST_DATA "/agents/");

/// A home folder and an application folder in a temporary directory.
struct Sandbox
{
    // The default environment is empty, so a CODEX_HOME set in the shell that runs the tests is
    // not in what the installer is given.
    explicit Sandbox(const QProcessEnvironment &environment = {})
        : installer(home, appFolder, environment)
    {
        // Only the home folder is made. No agent folder exists yet, and a test that writes below
        // appFolder itself has to create it.
        QDir().mkpath(home);
    }

    // The order of these four members matters: home and appFolder are built from dir, and the
    // installer from both. Destruction runs backwards, so the directory is removed last.
    QTemporaryDir dir;
    QString home = dir.path() + QStringLiteral("/home");
    QString appFolder = dir.path() + QStringLiteral("/data/Brisklet");
    HookInstaller installer;

    const Agent &agent(AgentId id) const { return installer.agent(id); }
    // Takes a new status on each call, so a test sees what its last install or uninstall left.
    AgentStatus::Connection connection(AgentId id) const
    {
        return installer.status().of(id).connection();
    }
    /// A JSON string literal of the command an install writes for `event`.
    QByteArray quotedCommand(const QString &event) const
    {
        // QJsonDocument holds only an array or an object at the top, so the string travels in a
        // list of one and then loses the two brackets: ["say \"hi\""] becomes "say \"hi\"", with
        // quotes and escapes kept.
        const QByteArray array =
            QJsonDocument(QJsonArray{installer.commandLine(event)}).toJson(QJsonDocument::Compact);
        return array.mid(1, array.size() - 2);
    }
};

// A new QFileInfo each time, so the time comes from the disk and not from an earlier look at the
// file.
QDateTime modified(const QString &path)
{
    return QFileInfo(path).fileTime(QFileDevice::FileModificationTime);
}

} // namespace

// QTest keeps column values as QVariant, which needs this for AgentId. It has to stand outside the
// unnamed namespace and before the first addColumn<AgentId>.
Q_DECLARE_METATYPE(AgentId)

class AgentsTest : public QObject
{
    Q_OBJECT

private slots:
    // QTest finds these slots by name and takes the rows of a test from the slot called the same
    // plus _data, so both names must change together.
    void everyAgentConnectsAndDisconnects_data();
    void everyAgentConnectsAndDisconnects();
    void configurationFolderFollowsTheEnvironment_data();
    void configurationFolderFollowsTheEnvironment();
    void commentedSettingsKeepEverythingElse_data();
    void commentedSettingsKeepEverythingElse();
    void commentedSettingsAgreeWithTheJsonEdits_data();
    void commentedSettingsAgreeWithTheJsonEdits();
    void brokenCommentedSettingsAreLeftAlone_data();
    void brokenCommentedSettingsAreLeftAlone();
    void copilotGetsAFileOfItsOwn();
    void geminiSaysWhatItsFolderTrustNeeds();
    void openCodePluginStartsTheScriptAndReturnsAtOnce();
};

void AgentsTest::everyAgentConnectsAndDisconnects_data()
{
    QTest::addColumn<AgentId>("agent");
    QTest::addColumn<QString>("name");
    // True where the whole file belongs to the installer and goes with an uninstall, false where
    // entries are put among settings the agent owns.
    QTest::addColumn<bool>("ownFile");
    QTest::newRow("Claude Code") << AgentId::claudeCode << "Claude Code" << false;
    QTest::newRow("Codex") << AgentId::codex << "Codex" << false;
    QTest::newRow("Gemini CLI") << AgentId::geminiCli << "Gemini CLI" << false;
    QTest::newRow("Copilot CLI") << AgentId::copilotCli << "Copilot CLI" << true;
    QTest::newRow("OpenCode") << AgentId::openCode << "OpenCode" << true;
    QTest::newRow("Qwen Code") << AgentId::qwenCode << "Qwen Code" << false;
}

// Takes one agent from not detected through disconnected, connected, outdated and connected again
// back to disconnected. Each stage starts from the files the one before it left, so the stages
// cannot be reordered.
void AgentsTest::everyAgentConnectsAndDisconnects()
{
    QFETCH(AgentId, agent);
    QFETCH(QString, name);
    QFETCH(bool, ownFile);
    using Connection = AgentStatus::Connection;
    Sandbox box;
    const Agent &subject = box.agent(agent);
    QCOMPARE(subject.name(), name);
    // The path is known before the folder exists, which lets the first check look for a file that
    // must not appear.
    const QString file = subject.configPath();

    // Not on this machine: nothing is written for it.
    QCOMPARE(box.connection(agent), Connection::notDetected);
    QVERIFY(!box.installer.install().isUpdated(agent));
    QVERIFY(!QFileInfo::exists(file));

    // The folder alone, without a settings file in it, turns notDetected into disconnected.
    QVERIFY(QDir().mkpath(subject.configFolder()));
    QCOMPARE(box.connection(agent), Connection::disconnected);
    HookInstaller::Result result = box.installer.install();
    QVERIFY2(result.errors.isEmpty(), qPrintable(result.errors.join(u'\n')));
    // The whole list is compared: the other agents have no folder in this home and must not be
    // reported.
    QCOMPARE(result.updated, QList<AgentId>{agent});
    QCOMPARE(box.connection(agent), Connection::connected);

    // Installing again leaves the file alone, time stamp included.
    const QByteArray bytes = readBytes(file);
    // A day back, so that a rewrite shows in the time stamp even when it comes within the same
    // clock tick as the first install.
    const QDateTime old = QDateTime::currentDateTimeUtc().addDays(-1);
    {
        // ReadWrite keeps the contents, where WriteOnly alone would empty the file. The block
        // closes it before the next install.
        QFile touch(file);
        QVERIFY(touch.open(QIODevice::ReadWrite));
        QVERIFY(touch.setFileTime(old, QFileDevice::FileModificationTime));
    }
    // An agent that is already up to date still counts as updated: isUpdated tells that its hooks
    // are in place, not that bytes were written.
    QVERIFY(box.installer.install().isUpdated(agent));
    QCOMPARE(readBytes(file), bytes);
    QCOMPARE(modified(file), old);

    // Entries another install wrote (another script): a reinstall replaces them, none stays.
    const HookInstaller elsewhere(box.home, box.dir.path() + QStringLiteral("/other/Brisklet"));
    QVERIFY(elsewhere.install().isUpdated(agent));
    // The entries now name a script below /other/Brisklet instead of box.appFolder, which has to
    // show as outdated, neither as connected nor as disconnected.
    QCOMPARE(box.connection(agent), Connection::outdated);
    QVERIFY(box.installer.install().isUpdated(agent));
    QCOMPARE(box.connection(agent), Connection::connected);
    QVERIFY(!readBytes(file).contains("/other/Brisklet"));

    result = box.installer.uninstall();
    QVERIFY2(result.errors.isEmpty(), qPrintable(result.errors.join(u'\n')));
    QCOMPARE(result.updated, QList<AgentId>{agent});
    QCOMPARE(box.connection(agent), Connection::disconnected);
    // A file of our own goes; the agent's own settings stay, without our entries.
    QCOMPARE(QFileInfo::exists(file), !ownFile);
    QVERIFY(!readBytes(file).contains("brisklet-hook.sh"));
    // A second uninstall still lists an agent whose settings file remains, though it has no
    // entries of ours left, but not one whose own file is already gone.
    QCOMPARE(box.installer.uninstall().updated.contains(agent), !ownFile);
}

void AgentsTest::configurationFolderFollowsTheEnvironment_data()
{
    QTest::addColumn<AgentId>("agent");
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("fileByDefault");
    QTest::addColumn<QString>("fileWhenSet");
    // Paths below the home folder, and below the folder the variable names.
    QTest::newRow("Codex") << AgentId::codex << "CODEX_HOME"
                           << ".codex/hooks.json"
                           << "hooks.json";
    // GEMINI_CLI_HOME stands in for the home folder, so .gemini stays in the path: set to /x it
    // gives /x/.gemini/settings.json, while CODEX_HOME set to /x gives /x/hooks.json.
    QTest::newRow("Gemini CLI") << AgentId::geminiCli << "GEMINI_CLI_HOME"
                                << ".gemini/settings.json"
                                << ".gemini/settings.json";
    QTest::newRow("Copilot CLI") << AgentId::copilotCli << "COPILOT_HOME"
                                 << ".copilot/hooks/brisklet.json"
                                 << "hooks/brisklet.json";
    QTest::newRow("OpenCode") << AgentId::openCode << "OPENCODE_CONFIG_DIR"
                              << ".config/opencode/plugin/brisklet.js"
                              << "plugin/brisklet.js";
    // XDG_CONFIG_HOME names the parent of OpenCode's folder and OPENCODE_CONFIG_DIR the folder
    // itself, so only this row keeps opencode in the path.
    QTest::newRow("OpenCode, XDG") << AgentId::openCode << "XDG_CONFIG_HOME"
                                   << ".config/opencode/plugin/brisklet.js"
                                   << "opencode/plugin/brisklet.js";
    QTest::newRow("Qwen Code") << AgentId::qwenCode << "QWEN_HOME"
                               << ".qwen/settings.json"
                               << "settings.json";
}

void AgentsTest::configurationFolderFollowsTheEnvironment()
{
    QFETCH(AgentId, agent);
    QFETCH(QString, variable);
    QFETCH(QString, fileByDefault);
    QFETCH(QString, fileWhenSet);
    QProcessEnvironment empty;
    empty.insert(variable, QString()); // set but empty counts as not set, as for the agents
    // Only asked for its path; nothing is installed in this sandbox.
    const Sandbox plain(empty);
    QCOMPARE(plain.installer.configPath(agent), plain.home + QLatin1Char('/') + fileByDefault);

    // Lies outside the home of the second sandbox, so a file found here cannot have come from the
    // default folder.
    QTemporaryDir elsewhere;
    QProcessEnvironment environment;
    environment.insert(variable, elsewhere.path());
    Sandbox moved(environment);
    QCOMPARE(moved.installer.configPath(agent), elsewhere.path() + QLatin1Char('/') + fileWhenSet);
    // Found, installed and read where the agent itself looks.
    QVERIFY(QDir().mkpath(moved.agent(agent).configFolder()));
    QVERIFY(moved.installer.install().isUpdated(agent));
    QVERIFY(QFileInfo::exists(elsewhere.path() + QLatin1Char('/') + fileWhenSet));
    // No agent folder was made below moved.home, so a status read from the default place would be
    // notDetected here.
    QCOMPARE(moved.connection(agent), AgentStatus::Connection::connected);
}

void AgentsTest::commentedSettingsKeepEverythingElse_data()
{
    QTest::addColumn<AgentId>("agent");
    QTest::addColumn<QString>("fixture");
    // Tells whether there is an .uninstalled fixture to compare with. Rows without one only check
    // that the script's name is gone.
    QTest::addColumn<bool>("uninstallFixture");
    // The names stay const char pointers because addRow formats them with %s, as printf does.
    for (const auto &[agent, name] :
         {std::pair{AgentId::geminiCli, "Gemini CLI"}, std::pair{AgentId::qwenCode, "Qwen Code"}}) {
        QTest::addRow("%s, our entries among the user's", name) << agent << "jsonc" << true;
        QTest::addRow("%s, no hooks yet", name) << agent << "jsonc_nohooks" << false;
    }
}

void AgentsTest::commentedSettingsKeepEverythingElse()
{
    QFETCH(AgentId, agent);
    QFETCH(QString, fixture);
    QFETCH(bool, uninstallFixture);
    Sandbox box;
    // Gives access to eventKeys(). The cast is to a reference, so an agent of another type throws
    // std::bad_cast instead of yielding null.
    const auto &subject = dynamic_cast<const SettingsFileAgent &>(box.agent(agent));
    // Fills in a fixture for this agent and this run. The command holds the path of a temporary
    // directory, new each time, so the fixtures carry placeholders for it.
    const auto expected = [&](const QString &name) {
        QByteArray text = readBytes(fixtures + name);
        text.replace("@STARTKEY@", subject.eventKeys().start.toUtf8());
        text.replace("@STOPKEY@", subject.eventKeys().stop.toUtf8());
        // quotedCommand brings its own quotation marks, so @START@ and @STOP@ have to stand bare
        // in a fixture.
        text.replace("@START@", box.quotedCommand(QStringLiteral("start")));
        text.replace("@STOP@", box.quotedCommand(QStringLiteral("stop")));
        // The fixtures name Claude Code's events; the agent's own stand in for them.
        text.replace("\"UserPromptSubmit\"", '"' + subject.eventKeys().start.toUtf8() + '"');
        // The quotes are part of the match, so a Stop within a longer string, or without quotes in
        // a comment, is left as it is.
        text.replace("\"Stop\"", '"' + subject.eventKeys().stop.toUtf8() + '"');
        return text;
    };
    QVERIFY(writeBytes(subject.configPath(), expected(fixture + QStringLiteral(".json"))));

    const HookInstaller::Result installed = box.installer.install();
    QVERIFY2(installed.errors.isEmpty(), qPrintable(installed.errors.join(u'\n')));
    QCOMPARE(readBytes(subject.configPath()),
             expected(fixture + QStringLiteral(".installed.json")));
    QCOMPARE(box.connection(agent), AgentStatus::Connection::connected);

    QVERIFY(box.installer.uninstall().isUpdated(agent));
    if (uninstallFixture) {
        QCOMPARE(readBytes(subject.configPath()),
                 expected(fixture + QStringLiteral(".uninstalled.json")));
    }
    QVERIFY(!readBytes(subject.configPath()).contains("brisklet-hook.sh"));
}

void AgentsTest::commentedSettingsAgreeWithTheJsonEdits_data()
{
    QTest::addColumn<QByteArray>("text");
    // There is no member before the new one, so the splice must not put a comma in front of it.
    QTest::newRow("empty object") << QByteArray("{}");
    // The test compares parsed values, so this row shows that text with \r\n is still valid after
    // the splice, not which line ends the new lines get.
    QTest::newRow("line ends of Windows")
        << QByteArray("{\r\n  // x\r\n  \"hooks\": {\r\n    \"Stop\": []\r\n  }\r\n}\r\n");
    // The file's reader keeps the last of two equal keys, and so does the splicing.
    QTest::newRow("hooks twice") << QByteArray(
        "{\"hooks\": {\"Stop\": [1]}, \"hooks\": {\"Stop\": [{\"hooks\": [{\"command\": "
        "\"'/old/brisklet-hook.sh' stop\"}]}]}}");
    QTest::newRow("hooks not an object") << QByteArray("{\"hooks\": [] /* a list */}");
    // The key is U+FEFF followed by command, so it is not equal to command, and both routes have
    // to treat it alike. The literal is split after \xBF because the c that follows is a
    // hexadecimal digit and would be read as part of the escape.
    QTest::newRow("a key with a byte order mark")
        << QByteArray("{\"hooks\": {\"Note\": [{\"hooks\": [{\"type\": \"command\", "
                      "\"\xEF\xBB\xBF"
                      "command\": \"'/old/brisklet-hook.sh' stop\"}]}]}}");
    // Editors on Windows begin UTF-8 files with a byte order mark; the file's reader skips it.
    QTest::newRow("a byte order mark before the object")
        << QByteArray("\xEF\xBB\xBF{\"hooks\": {}}");
    // The markers inside the string are plain text, and the brace inside the real comment closes
    // nothing. A scanner that confuses either would find the wrong end of the object.
    QTest::newRow("comment markers in strings")
        << QByteArray("{\"a\": \"/* not */ // not\", \"hooks\": {} /* } */}");
}

// Reaches the result by two routes: the installer changes the text, which is then parsed, while
// HookEntries changes the object parsed beforehand. The two have to agree after the install and
// again after the uninstall.
void AgentsTest::commentedSettingsAgreeWithTheJsonEdits()
{
    QFETCH(QByteArray, text);
    Sandbox box;
    const auto &qwen = dynamic_cast<const SettingsFileAgent &>(box.agent(AgentId::qwenCode));
    const QString path = qwen.configPath();
    QVERIFY(writeBytes(path, text));
    QString error;
    const std::optional<QJsonObject> before = JsoncText::parseObject(path, text, &error);
    QVERIFY2(before, qPrintable(error));
    // Script path and command lines come from the installer itself, so both routes write the same
    // entries. The lambda refers to box and must not outlive it.
    const HookCommand command{box.installer.scriptPath(), [&](const QString &event) {
                                  return box.installer.commandLine(event);
                              }};
    const HookInstaller::Result result = box.installer.install();
    QVERIFY2(result.isUpdated(AgentId::qwenCode), qPrintable(result.errors.join(u'\n')));
    const std::optional<QJsonObject> installed =
        JsoncText::parseObject(path, readBytes(path), &error);
    QVERIFY2(installed, qPrintable(error));
    QCOMPARE(JsonFidelity::normalized(*installed),
             JsonFidelity::normalized(HookEntries::adding(*before, qwen.eventKeys(), command)));
    QVERIFY(box.installer.uninstall().isUpdated(AgentId::qwenCode));
    const std::optional<QJsonObject> removed =
        JsoncText::parseObject(path, readBytes(path), &error);
    QVERIFY2(removed, qPrintable(error));
    // Starts from *installed and not from *before: entries of an earlier install that were
    // replaced are not expected back.
    QCOMPARE(JsonFidelity::normalized(*removed),
             JsonFidelity::normalized(HookEntries::removing(*installed)));
}

void AgentsTest::brokenCommentedSettingsAreLeftAlone_data()
{
    QTest::addColumn<AgentId>("agent");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("Qwen Code, trailing comma")
        << AgentId::qwenCode << readBytes(fixtures + QStringLiteral("jsonc_trailing_comma.json"));
    // The comment swallows the closing brace, so the object never ends.
    QTest::newRow("Gemini CLI, unclosed comment") << AgentId::geminiCli << QByteArray("{ /* }");
    // Without the comment no value is left at all.
    QTest::newRow("Gemini CLI, only a comment") << AgentId::geminiCli << QByteArray("// {}\n");
    // Well-formed apart from the comment, but a list has no place for a hooks member.
    QTest::newRow("Qwen Code, a list") << AgentId::qwenCode << QByteArray("[] // no object\n");
}

void AgentsTest::brokenCommentedSettingsAreLeftAlone()
{
    QFETCH(AgentId, agent);
    QFETCH(QByteArray, text);
    Sandbox box;
    const Agent &subject = box.agent(agent);
    QVERIFY(writeBytes(subject.configPath(), text));
    const HookInstaller::Result result = box.installer.install();
    QVERIFY(!result.isUpdated(agent));
    // Exactly one error, since no other agent is present in this home to add its own.
    QCOMPARE(result.errors.size(), 1);
    QVERIFY2(result.errors.at(0).startsWith(subject.name() + QStringLiteral(": ")),
             qPrintable(result.errors.at(0)));
    // The text the user has to repair must still be there, byte for byte.
    QCOMPARE(readBytes(subject.configPath()), text);
    const AgentStatus status = box.installer.status().of(agent);
    QVERIFY(!status.error.isEmpty());
    // The state alone looks like that of an agent never connected; only status.error tells that
    // its settings could not be read.
    QCOMPARE(status.connection(), AgentStatus::Connection::disconnected);
}

void AgentsTest::copilotGetsAFileOfItsOwn()
{
    Sandbox box;
    const Agent &copilot = box.agent(AgentId::copilotCli);
    // The user's settings, with hooks of their own: never read, never written.
    const QString settings = copilot.configFolder() + QStringLiteral("/settings.json");
    // Uses agentStop, a key our own file uses too, so a mix-up of the two files would change these
    // bytes.
    const QByteArray theirs = "{\"hooks\": {\"agentStop\": [{\"type\": \"command\", \"bash\": "
                              "\"say done\"}]}}";
    QVERIFY(writeBytes(settings, theirs));
    QVERIFY(box.installer.install().isUpdated(AgentId::copilotCli));
    QCOMPARE(readBytes(settings), theirs);

    const QJsonObject file = QJsonDocument::fromJson(readBytes(copilot.configPath())).object();
    QCOMPARE(file.value(QStringLiteral("version")).toInt(), 1);
    const QJsonObject hooks = file.value(QStringLiteral("hooks")).toObject();
    // QJsonObject returns its keys sorted, hence agentStop first. Comparing the full list also
    // rules out further events.
    QCOMPARE(hooks.keys(), QStringList({"agentStop", "userPromptSubmitted"}));
    for (const auto &[key, event] :
         {std::pair{"userPromptSubmitted", "start"}, std::pair{"agentStop", "stop"}}) {
        const QJsonArray list = hooks.value(QLatin1String(key)).toArray();
        QCOMPARE(list.size(), 1);
        const QJsonObject hook = list.at(0).toObject();
        QCOMPARE(hook.value(QStringLiteral("type")).toString(), QStringLiteral("command"));
        QCOMPARE(hook.value(QStringLiteral("bash")).toString(),
                 box.installer.commandLine(QLatin1String(event)));
        // toInt gives 0 for a member that is absent or no number, so those cases fail here as
        // well.
        QVERIFY(hook.value(QStringLiteral("timeoutSec")).toInt() > 2);
    }
    QVERIFY(box.installer.uninstall().isUpdated(AgentId::copilotCli));
    QCOMPARE(readBytes(settings), theirs);
}

void AgentsTest::geminiSaysWhatItsFolderTrustNeeds()
{
    Sandbox box;
    const Agent &gemini = box.agent(AgentId::geminiCli);
    QVERIFY(QDir().mkpath(gemini.configFolder()));
    // Asks for the status anew on each call, since the settings file changes between the checks.
    const auto note = [&] { return box.installer.status().of(AgentId::geminiCli).trustNote; };
    // On unless the user turned it off.
    QVERIFY(note().contains(QStringLiteral("trust")));
    // The // line makes this invalid as plain JSON, so the setting is found only by a reader that
    // accepts comments.
    QVERIFY(
        writeBytes(gemini.configPath(),
                   "{\n  // off\n  \"security\": {\"folderTrust\": {\"enabled\": false}}\n}\n"));
    QCOMPARE(note(), QString());
    QVERIFY(
        writeBytes(gemini.configPath(), "{\"security\": {\"folderTrust\": {\"enabled\": true}}}"));
    QVERIFY(!note().isEmpty());
    // Only Gemini CLI has such a rule.
    QVERIFY(QDir().mkpath(box.agent(AgentId::qwenCode).configFolder()));
    // With its folder made, Qwen Code counts as present, so the empty note is not merely that of
    // an absent agent.
    QCOMPARE(box.installer.status().of(AgentId::qwenCode).trustNote, QString());
}

void AgentsTest::openCodePluginStartsTheScriptAndReturnsAtOnce()
{
    // OpenCode runs plugins in Bun; Node runs the same module the same way.
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty()) {
        QSKIP("node is not installed");
    }
    Sandbox box;
    const Agent &openCode = box.agent(AgentId::openCode);
    QVERIFY(QDir().mkpath(openCode.configFolder()));
    // A script that notes each start and then holds on, as a Brisklet that never answers would.
    const QString log = box.dir.filePath(QStringLiteral("events.log"));
    // Each start adds a line such as "start 1234": the event, then the process id. exec turns the
    // shell into sleep under the same id, so the id in the log is that of the process that holds
    // on.
    const QByteArray script =
        "#!/bin/sh\necho \"$1 $$\" >> '" + log.toUtf8() + "'\nexec sleep 60\n";
    QVERIFY(QDir().mkpath(box.appFolder));
    QVERIFY(box.installer.install().isUpdated(AgentId::openCode));
    // Put in place after the install, so nothing the install writes at this path can replace it.
    QVERIFY(writeBytes(box.installer.scriptPath(), script));
    QVERIFY(QFile::setPermissions(box.installer.scriptPath(), QFileDevice::ReadOwner |
                                                                  QFileDevice::ExeOwner |
                                                                  QFileDevice::WriteOwner));

    // As OpenCode calls it: the factory, then a user message, an event of another kind, the
    // end of the turn; every handler must have returned before the script it started ends.
    const QString module = box.dir.filePath(QStringLiteral("plugin.mjs"));
    // Node treats an .mjs file as an ES module whatever package.json says, while the meaning of
    // .js depends on its surroundings.
    QVERIFY(QFile::copy(openCode.configPath(), module));
    // Calls each export as a factory, so the module may export nothing else. Of the four handler
    // calls only chat.message and session.idle should start the script; the last passes no event
    // at all, which the handler has to bear.
    const QString driver =
        QStringLiteral("const plugins = await import(%1);\n"
                       "for (const make of Object.values(plugins)) {\n"
                       "  const hooks = await make({});\n"
                       "  await hooks['chat.message']({}, {});\n"
                       "  await hooks.event({ event: { type: 'message.updated' } });\n"
                       "  await hooks.event({ event: { type: 'session.idle' } });\n"
                       "  await hooks.event({});\n"
                       "}\n"
                       "console.log('returned');\n");
    // The file URL becomes a quoted literal in the same way as in quotedCommand, ready to stand as
    // the argument of import().
    const QByteArray url = QJsonDocument(QJsonArray{QUrl::fromLocalFile(module).toString()})
                               .toJson(QJsonDocument::Compact);
    QProcess run;
    // The text after -e uses await at the top level, which is allowed only in a module, hence
    // --input-type=module.
    run.start(node, {QStringLiteral("--input-type=module"), QStringLiteral("-e"),
                     driver.arg(QString::fromUtf8(url.mid(1, url.size() - 2)))});
    // The script sleeps 60 seconds and the limit is 30, so a handler that waited for it fails
    // here. A child that kept Node's event loop busy would fail in the same way.
    QVERIFY(run.waitForFinished(30000));
    QCOMPARE(run.exitCode(), 0);
    QCOMPARE(run.readAllStandardOutput().trimmed(), QByteArray("returned"));
    // The script runs on its own and may write after Node has ended, so the log is polled instead
    // of read once.
    QTRY_COMPARE(readBytes(log).count('\n'), 2);
    const QList<QByteArray> lines = readBytes(log).trimmed().split('\n');
    QCOMPARE(lines.at(0).split(' ').at(0), QByteArray("start"));
    QCOMPARE(lines.at(1).split(' ').at(0), QByteArray("stop"));
    // Ends the sleeping processes now instead of leaving them for the rest of their minute.
    for (const QByteArray &line : lines) {
        ::kill(pid_t(line.split(' ').at(1).toInt()), SIGKILL);
    }

    // Without the script (Brisklet removed) the handlers neither throw nor wait.
    QVERIFY(QFile::remove(box.installer.scriptPath()));
    // The copied module is still there, so starting the script is what fails. An error that
    // reached the driver would end Node with another exit code and before it prints "returned".
    run.start(node, {QStringLiteral("--input-type=module"), QStringLiteral("-e"),
                     driver.arg(QString::fromUtf8(url.mid(1, url.size() - 2)))});
    QVERIFY(run.waitForFinished(30000));
    QCOMPARE(run.exitCode(), 0);
    QCOMPARE(run.readAllStandardOutput().trimmed(), QByteArray("returned"));
}

// Needs no display, as the program gets a QCoreApplication. The .moc file is included because a
// class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(AgentsTest)
#include "tst_agents.moc"
