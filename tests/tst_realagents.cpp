#include "AgentHome.h"
#include "FileBytes.h"
#include "LoopbackClient.h"
#include "agents/HookEndpoint.h"
#include "agents/HookInstaller.h"
#include "model/AppState.h"
#include "model/DayFormatter.h"
#include "model/Store.h"
#include "model/SystemClock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <array>
#include <csignal>
#include <optional>
#include <tuple>
#include <unistd.h>

// The hooks as a new user sets them up, with the real Claude Code and Codex CLIs from npm, each
// running one turn non-interactively against a stand-in model server on 127.0.0.1, and the real
// application receiving what the hooks send.

namespace {

/// A pinned CLI from npm, each in a folder of its own in the cache, and the program it installs.
struct Cli
{
    const char *package;
    const char *program;
};
constexpr std::array<Cli, 6> clis{{{"@anthropic-ai/claude-code@2.1.351", "claude"},
                                   {"@openai/codex@0.177.3", "codex"},
                                   {"@google/gemini-cli@0.61.0", "gemini"},
                                   {"@github/copilot@1.0.102", "copilot"},
                                   {"opencode-ai@1.18.33", "opencode"},
                                   {"@qwen-code/qwen-code@0.24.4", "qwen"}}};
/// What OpenCode installs into its configuration folder on its first start with a plugin (and
/// waits 70 s for when offline): the tests lay it there as a first online start leaves it.
const QString openCodePluginHelper = QStringLiteral("@opencode-ai/plugin");
const QString openCodePluginVersion = QStringLiteral("1.18.33");
constexpr int npmTimeoutMs = 420000;
constexpr int agentTimeoutMs = 120000;
constexpr int launchTimeoutMs = 30000;
constexpr int rpcTimeoutMs = 30000;

QString agentsCache()
{
    const QString overridden = qEnvironmentVariable("BRISKLET_AGENTS_CACHE");
    return overridden.isEmpty() ? QStringLiteral(BRISKLET_AGENTS_CACHE) : overridden;
}

/// Runs a program in a session of its own and waits; whatever it leaves running is ended with it.
struct Run
{
    int exitCode = -1;
    bool finished = false;
    QByteArray output;
};

Run runProgram(const QString &program, const QStringList &arguments,
               const QProcessEnvironment &environment, const QString &workingDirectory,
               int timeoutMs)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(workingDirectory);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setChildProcessModifier([] { ::setsid(); });
    process.start();
    Run run;
    if (!process.waitForStarted(launchTimeoutMs)) {
        run.output = process.errorString().toUtf8();
        return run;
    }
    const qint64 group = process.processId();
    run.finished = process.waitForFinished(timeoutMs);
    ::kill(pid_t(-group), SIGKILL); // helpers it left behind, hooks included
    if (!run.finished) {
        process.waitForFinished(10000);
    }
    run.output = process.readAll();
    run.exitCode =
        run.finished && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return run;
}

/// Ends a helper that serves until its standard input closes; kills it if it does not go.
void endByClosingInput(QProcess &process)
{
    process.closeWriteChannel();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

/// A home, data folder and working folder for one new user, inside the build tree: Codex
/// refuses to set up its helpers under the system's temporary folder.
struct Sandbox
{
    QTemporaryDir root{QStringLiteral(BRISKLET_BINARY_DIR "/realagents-XXXXXX")};

    QString home() const { return root.filePath(QStringLiteral("home")); }
    QString dataHome() const { return home() + QStringLiteral("/.local/share"); }
    QString appFolder() const { return dataHome() + QStringLiteral("/Brisklet"); }
    QString work() const { return root.filePath(QStringLiteral("work")); }
    QString runtime() const { return root.filePath(QStringLiteral("runtime")); }
    /// Where the application listens for the hooks.
    QString socket() const { return runtime() + QStringLiteral("/brisklet/events.sock"); }

    bool prepare() const
    {
        // The agents tell the model about the git checkout their folder is in (Claude Code finds
        // it by walking up on its own). The sandbox sits in our build tree, whose uncommitted
        // changes (the hook script among them) would reach the model's requests: an empty
        // repository of the sandbox's own is the one they find.
        QProcess git;
        git.start(QStringLiteral("git"),
                  {QStringLiteral("init"), QStringLiteral("-q"), root.path()});
        git.waitForFinished();
        return root.isValid() && QDir().mkpath(dataHome()) && QDir().mkpath(work()) &&
               QDir().mkpath(runtime()) &&
               QFile::setPermissions(runtime(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ExeOwner);
    }

    /// What a program of this user sees: the machine's PATH and locale, the sandbox's folders.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env;
        const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"PATH", "LANG", "LC_ALL", "TZ"}) {
            if (system.contains(QString::fromLatin1(name))) {
                env.insert(QString::fromLatin1(name), system.value(QString::fromLatin1(name)));
            }
        }
        env.insert(QStringLiteral("HOME"), home());
        env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home() + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home() + QStringLiteral("/.cache"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime());
        return env;
    }
};

/// The stand-in model server: answers every turn with one short text and logs each request.
class FakeModel
{
public:
    explicit FakeModel(const QString &logPath) : m_logPath(logPath)
    {
        m_process.setProgram(QStringLiteral("python3"));
        m_process.setArguments({QStringLiteral(BRISKLET_FAKE_MODEL), logPath});
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    }
    ~FakeModel() { endByClosingInput(m_process); }

    bool start()
    {
        m_process.start();
        if (!m_process.waitForStarted(launchTimeoutMs)) {
            return false;
        }
        while (!m_process.canReadLine() && m_process.waitForReadyRead(launchTimeoutMs)) {
        }
        m_port = m_process.readLine().trimmed().toInt();
        return m_port > 0;
    }
    int port() const { return m_port; }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    QByteArray requests() const { return readBytes(m_logPath); }

private:
    QString m_logPath;
    QProcess m_process;
    int m_port = 0;
};

/// The application itself, started on a state that uses a port nobody else has.
class Brisklet
{
public:
    explicit Brisklet(const Sandbox &sandbox)
    {
        QProcessEnvironment env = sandbox.environment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_process.setProgram(QStringLiteral(BRISKLET_EXECUTABLE));
        m_process.setProcessEnvironment(env);
        m_process.setWorkingDirectory(sandbox.home());
        m_process.setStandardInputFile(QProcess::nullDevice());
        m_process.setStandardOutputFile(QProcess::nullDevice());
    }
    ~Brisklet() { quit(); }

    void quit()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(10000)) {
                m_process.kill();
                m_process.waitForFinished(10000);
            }
        }
        m_stderr += m_process.readAllStandardError();
    }

    /// Quits, gives the state file another token (as a new install of Brisklet would make) and
    /// starts again on it.
    bool restartWithToken(const Sandbox &sandbox, const QString &token)
    {
        quit();
        const QString stateFile = sandbox.appFolder() + QStringLiteral("/state.json");
        std::optional<AppState> state = AppState::decode(readBytes(stateFile));
        if (!state) {
            return false;
        }
        state->settings.serverToken = token;
        m_token = token;
        if (!writeBytes(stateFile, state->encode())) {
            return false;
        }
        m_process.start();
        return m_process.waitForStarted(launchTimeoutMs);
    }

    bool start(const Sandbox &sandbox)
    {
        const SystemClock clock;
        AppState state =
            Store::defaultState(clock, DayFormatter(QTimeZone(QByteArrayLiteral("UTC"))));
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        state.settings.serverPort = probe.serverPort();
        probe.close();
        m_port = state.settings.serverPort;
        m_token = state.settings.serverToken;
        if (!writeBytes(sandbox.appFolder() + QStringLiteral("/state.json"), state.encode())) {
            return false;
        }
        m_process.start();
        return m_process.waitForStarted(launchTimeoutMs);
    }

    bool answersHealth() const
    {
        return loopback::exchange(quint16(m_port), loopback::healthRequest,
                                  std::chrono::seconds(5)) == loopback::answerBytes("200 OK", "ok");
    }

    /// The events the application logged, in order ("start", "stop").
    QStringList events()
    {
        m_stderr += m_process.readAllStandardError();
        QStringList events;
        static const QRegularExpression line(
            QStringLiteral("Brisklet: received agent event '(\\w+)' on port (\\d+)"));
        auto it = line.globalMatch(QString::fromUtf8(m_stderr));
        while (it.hasNext()) {
            const QRegularExpressionMatch match = it.next();
            if (match.captured(2).toLongLong() == m_port) {
                events.append(match.captured(1));
            }
        }
        return events;
    }

    qint64 port() const { return m_port; }
    QString token() const { return m_token; }

private:
    QProcess m_process;
    QByteArray m_stderr;
    qint64 m_port = 0;
    QString m_token;
};

/// Codex's own app-server, asked what it knows of the user's hooks; "trust" writes the same
/// name and fingerprint into config.toml as Codex's review dialog does when the user trusts.
class CodexAppServer
{
public:
    CodexAppServer(const QString &codex, const QProcessEnvironment &environment,
                   const QString &workingDirectory)
    {
        m_process.setProgram(codex);
        m_process.setArguments({QStringLiteral("app-server")});
        m_process.setProcessEnvironment(environment);
        m_process.setWorkingDirectory(workingDirectory);
        m_process.setStandardErrorFile(QProcess::nullDevice());
    }
    ~CodexAppServer() { endByClosingInput(m_process); }

    bool start()
    {
        m_process.start();
        if (!m_process.waitForStarted(launchTimeoutMs)) {
            return false;
        }
        const QJsonObject clientInfo{{QStringLiteral("name"), QStringLiteral("brisklet-tests")},
                                     {QStringLiteral("version"), QStringLiteral("1")}};
        if (!call(QStringLiteral("initialize"), {{QStringLiteral("clientInfo"), clientInfo}})) {
            return false;
        }
        send(QJsonObject{{QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
                         {QStringLiteral("method"), QStringLiteral("initialized")}});
        return true;
    }

    /// Every hook Codex found for `cwd`, as it lists them.
    QJsonArray hooks(const QString &cwd)
    {
        const std::optional<QJsonObject> result =
            call(QStringLiteral("hooks/list"), {{QStringLiteral("cwds"), QJsonArray{cwd}}});
        if (!result) {
            return {};
        }
        QJsonArray all;
        for (const QJsonValue &entry : result->value(QStringLiteral("data")).toArray()) {
            for (const QJsonValue &hook :
                 entry.toObject().value(QStringLiteral("hooks")).toArray()) {
                all.append(hook);
            }
        }
        return all;
    }

    bool trust(const QString &key, const QString &hash)
    {
        const QJsonObject edit{
            {QStringLiteral("keyPath"), QStringLiteral("hooks.state")},
            {QStringLiteral("value"),
             QJsonObject{{key, QJsonObject{{QStringLiteral("trusted_hash"), hash}}}}},
            {QStringLiteral("mergeStrategy"), QStringLiteral("upsert")}};
        return call(QStringLiteral("config/batchWrite"),
                    {{QStringLiteral("edits"), QJsonArray{edit}}})
            .has_value();
    }

private:
    void send(const QJsonObject &message)
    {
        m_process.write(QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n');
        m_process.waitForBytesWritten(rpcTimeoutMs);
    }

    std::optional<QJsonObject> call(const QString &method, const QJsonObject &params)
    {
        const int id = ++m_lastId;
        send(QJsonObject{{QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
                         {QStringLiteral("id"), id},
                         {QStringLiteral("method"), method},
                         {QStringLiteral("params"), params}});
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < rpcTimeoutMs) {
            while (m_process.canReadLine()) {
                const QJsonObject message = QJsonDocument::fromJson(m_process.readLine()).object();
                if (message.value(QStringLiteral("id")).toInt() != id) {
                    continue; // notifications
                }
                if (message.contains(QStringLiteral("error"))) {
                    qWarning().noquote()
                        << method << QJsonDocument(message).toJson(QJsonDocument::Compact);
                    return std::nullopt;
                }
                return message.value(QStringLiteral("result")).toObject();
            }
            if (!m_process.waitForReadyRead(int(rpcTimeoutMs - timer.elapsed()))) {
                break;
            }
        }
        qWarning().noquote() << method << "got no answer from codex app-server";
        return std::nullopt;
    }

    QProcess m_process;
    int m_lastId = 0;
};

/// One user's sandbox with the model server and the application running in it.
struct World
{
    Sandbox sandbox;
    FakeModel model{sandbox.root.filePath(QStringLiteral("model.log"))};
    Brisklet app{sandbox};

    bool start() { return sandbox.prepare() && model.start() && app.start(sandbox) && listening(); }

    bool listening()
    {
        QElapsedTimer timer;
        timer.start();
        while (!app.answersHealth()) {
            if (timer.elapsed() > launchTimeoutMs) {
                return false;
            }
            QTest::qWait(50);
        }
        return true;
    }
};

/// What the hooks meet when the agent runs its turn.
enum class Peer
{
    listening, ///< Brisklet runs and takes the events
    down,      ///< Brisklet is not running: nobody listens on its port
    frozen,    ///< something holds the port and takes connections, but never answers
    wrongToken ///< Brisklet runs, but the hooks show it another token
};

/// Holds a port: takes every connection, never answers, and counts them on standard output.
class FrozenPeer
{
public:
    /// Listens at the Unix socket `path`, where the hooks are told to go.
    explicit FrozenPeer(const QString &path)
    {
        m_process.setProgram(QStringLiteral("python3"));
        m_process.setArguments({QStringLiteral("-c"),
                                QStringLiteral("import socket, sys\n"
                                               "s = socket.socket(socket.AF_UNIX)\n"
                                               "s.bind(sys.argv[1])\n"
                                               "s.listen(64)\n"
                                               "print('ready', flush=True)\n"
                                               "held = []\n"
                                               "while True:\n"
                                               "    held.append(s.accept()[0])\n"
                                               "    print('accepted', flush=True)\n"),
                                path});
    }
    ~FrozenPeer()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    bool start()
    {
        m_process.start();
        return m_process.waitForStarted(launchTimeoutMs) &&
               m_process.waitForReadyRead(launchTimeoutMs) &&
               m_process.readLine().trimmed() == "ready";
    }
    int accepted()
    {
        m_process.waitForReadyRead(100);
        m_output += m_process.readAll();
        return int(m_output.count("accepted"));
    }

private:
    QProcess m_process;
    QByteArray m_output;
};

using Trust = HookInstaller::AgentStatus::Trust;

Trust fromCodex(const QString &trustStatus)
{
    if (trustStatus == QLatin1String("trusted")) {
        return Trust::trusted;
    }
    if (trustStatus == QLatin1String("modified")) {
        return Trust::trustedForOlderCommand;
    }
    return trustStatus == QLatin1String("untrusted") ? Trust::untrusted : Trust::unknown;
}

} // namespace

Q_DECLARE_METATYPE(AgentId)
Q_DECLARE_METATYPE(Peer)

class RealAgentsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void claudeCode();
    void codex();
    void turnThroughTheHooks_data();
    void turnThroughTheHooks();

private:
    /// Nothing of the hooks (their command, the token) reached the model.
    static void verifyModelSawNoHook(const QByteArray &requests, const QString &token);
    /// Sets the sandbox up as a user of `agent` would have it before connecting it, and returns
    /// the program, arguments and environment of one non-interactive turn.
    Run runTurn(AgentId agent, World &world, bool setUpOnly);

    QString m_claude;
    QString m_codex;
    /// Each CLI's program by its name.
    QHash<QString, QString> m_clis;
    /// OpenCode's plugin helper as a first online start leaves it in the configuration folder.
    QString m_openCodePlugin;
};

void RealAgentsTest::initTestCase()
{
#ifdef BRISKLET_SANITIZED
    QSKIP("the real agents run once, in the normal build: the sanitizers would only watch the "
          "agents' own runtimes here");
#endif
    const QString cache = agentsCache();
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    const auto folderOf = [&](const QString &package) {
        return cache + QLatin1Char('/') +
               QString(package).replace(QLatin1Char('/'), QLatin1Char('_'));
    };
    // What is missing is installed at once, each into a folder of this run's own that is renamed
    // into place whole: a run that was cut short never leaves a half-installed cache behind.
    struct Install
    {
        QString folder;
        QString partial;
        std::unique_ptr<QProcess> npm;
    };
    std::vector<Install> installs;
    const auto startInstall = [&](const QString &folder, const QStringList &packages,
                                  const QByteArray &packageJson) {
        Install install{folder,
                        folder + QStringLiteral(".partial-") +
                            QString::number(QCoreApplication::applicationPid()),
                        std::make_unique<QProcess>()};
        QDir(install.partial).removeRecursively();
        QVERIFY(QDir().mkpath(install.partial));
        if (!packageJson.isEmpty()) {
            QVERIFY(writeBytes(install.partial + QStringLiteral("/package.json"), packageJson));
        }
        QProcessEnvironment npmEnvironment = system;
        // npm's own download cache goes with the partial folder: the installed CLIs are what
        // later runs reuse.
        npmEnvironment.insert(QStringLiteral("npm_config_cache"),
                              install.partial + QStringLiteral("/.npm-cache"));
        npmEnvironment.insert(QStringLiteral("npm_config_update_notifier"),
                              QStringLiteral("false"));
        npmEnvironment.insert(QStringLiteral("npm_config_fetch_retries"), QStringLiteral("1"));
        npmEnvironment.insert(QStringLiteral("npm_config_fetch_timeout"), QStringLiteral("60000"));
        QStringList arguments{QStringLiteral("install"), QStringLiteral("--no-audit"),
                              QStringLiteral("--no-fund"), QStringLiteral("--loglevel=error")};
        if (packageJson.isEmpty()) {
            arguments << QStringLiteral("--no-save") << QStringLiteral("--prefix")
                      << install.partial << packages;
        }
        install.npm->setProgram(QStringLiteral("npm"));
        install.npm->setArguments(arguments);
        install.npm->setProcessEnvironment(npmEnvironment);
        install.npm->setWorkingDirectory(install.partial);
        install.npm->setStandardInputFile(QProcess::nullDevice());
        install.npm->setProcessChannelMode(QProcess::MergedChannels);
        install.npm->start();
        installs.push_back(std::move(install));
    };
    for (const Cli &cli : clis) {
        const QString folder = folderOf(QString::fromLatin1(cli.package));
        const QString program =
            folder + QStringLiteral("/node_modules/.bin/") + QString::fromLatin1(cli.program);
        m_clis.insert(QString::fromLatin1(cli.program), program);
        if (!QFileInfo(program).isExecutable()) {
            startInstall(folder, {QString::fromLatin1(cli.package)}, {});
        }
    }
    m_openCodePlugin = folderOf(openCodePluginHelper + QLatin1Char('@') + openCodePluginVersion);
    if (!QFileInfo::exists(m_openCodePlugin + QStringLiteral("/node_modules/") +
                           openCodePluginHelper + QStringLiteral("/package.json"))) {
        startInstall(m_openCodePlugin, {},
                     QStringLiteral("{\n  \"dependencies\": {\n    \"%1\": \"%2\"\n  }\n}\n")
                         .arg(openCodePluginHelper, openCodePluginVersion)
                         .toUtf8());
    }
    QString failure;
    QString unreachable;
    for (Install &install : installs) {
        install.npm->waitForFinished(npmTimeoutMs);
        const QByteArray output = install.npm->readAll();
        const bool ok =
            install.npm->exitStatus() == QProcess::NormalExit && install.npm->exitCode() == 0;
        QDir(install.partial + QStringLiteral("/.npm-cache")).removeRecursively();
        if (ok && QDir().rename(install.partial, install.folder)) {
            continue;
        }
        QDir(install.partial).removeRecursively(); // failed, or another run got there first
        if (ok) {
            continue;
        }
        static const QRegularExpression offline(QStringLiteral(
            "ENOTFOUND|EAI_AGAIN|ECONNREFUSED|ETIMEDOUT|ECONNRESET|ENETUNREACH|EHOSTUNREACH"));
        const QRegularExpressionMatch match = offline.match(QString::fromUtf8(output));
        if (match.hasMatch()) {
            unreachable = match.captured();
        } else {
            failure += QString::fromUtf8(output);
        }
    }
    if (!failure.isEmpty()) {
        QFAIL(qPrintable(QStringLiteral("npm install failed:\n") + failure));
    }
    if (!unreachable.isEmpty()) {
        QSKIP(qPrintable(QStringLiteral("the npm registry cannot be reached (%1): the real "
                                        "agents were not tried")
                             .arg(unreachable)));
    }
    m_claude = m_clis.value(QStringLiteral("claude"));
    m_codex = m_clis.value(QStringLiteral("codex"));
    for (const QString &cli : std::as_const(m_clis)) {
        const Run version = runProgram(cli, {QStringLiteral("--version")}, system, QDir::tempPath(),
                                       agentTimeoutMs);
        QVERIFY2(version.exitCode == 0, version.output.constData());
        qInfo().noquote() << QFileInfo(cli).fileName() << version.output.trimmed();
    }
}

void RealAgentsTest::verifyModelSawNoHook(const QByteArray &requests, const QString &token)
{
    QVERIFY2(!requests.isEmpty(), "the agent sent the model nothing");
    QVERIFY2(!requests.contains(token.toUtf8()), "the token reached the model");
    QVERIFY2(!requests.contains("brisklet-hook"), "the hook's command reached the model");
    QVERIFY2(!requests.contains("BRISKLET_"), "the hook's variables reached the model");
}

void RealAgentsTest::claudeCode()
{
    World world;
    QVERIFY(world.start());
    const Sandbox &sandbox = world.sandbox;
    FakeModel &model = world.model;
    Brisklet &app = world.app;

    QProcessEnvironment env = sandbox.environment();
    env.insert(QStringLiteral("ANTHROPIC_BASE_URL"), model.baseUrl());
    env.insert(QStringLiteral("ANTHROPIC_API_KEY"), QStringLiteral("sk-fake-key"));
    env.insert(QStringLiteral("CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC"), QStringLiteral("1"));
    env.insert(QStringLiteral("DISABLE_AUTOUPDATER"), QStringLiteral("1"));
    const QStringList turn{QStringLiteral("-p"), QStringLiteral("Say done.")};

    // The user's first run of Claude Code makes its folder, but no settings file in it.
    const Run first = runProgram(m_claude, turn, env, sandbox.work(), agentTimeoutMs);
    QVERIFY2(first.exitCode == 0, first.output.constData());
    const HookInstaller installer(sandbox.home(), sandbox.appFolder());
    QVERIFY(installer.isDetected(AgentId::claudeCode));
    QVERIFY(!QFileInfo::exists(installer.configPath(AgentId::claudeCode)));

    const HookInstaller::Result installed = installer.install();
    QVERIFY2(installed.errors.isEmpty(), qPrintable(installed.errors.join(u'\n')));
    QVERIFY(installed.isUpdated(AgentId::claudeCode));
    QVERIFY(QFileInfo::exists(installer.configPath(AgentId::claudeCode)));
    QVERIFY(!readBytes(installer.configPath(AgentId::claudeCode)).contains(app.token().toUtf8()));
    QCOMPARE(app.events(), QStringList{});

    const Run hooked = runProgram(m_claude, turn, env, sandbox.work(), agentTimeoutMs);
    QVERIFY2(hooked.exitCode == 0, hooked.output.constData());
    QVERIFY2(hooked.output.contains("Done."), hooked.output.constData());
    QTRY_COMPARE_WITH_TIMEOUT(app.events().size(), 2, launchTimeoutMs);
    QCOMPARE(app.events(), QStringList({QStringLiteral("start"), QStringLiteral("stop")}));
    verifyModelSawNoHook(model.requests(), app.token());
}

void RealAgentsTest::codex()
{
    World world;
    QVERIFY(world.start());
    const Sandbox &sandbox = world.sandbox;
    FakeModel &model = world.model;
    Brisklet &app = world.app;

    // The user points Codex at a model provider of their own; that makes ~/.codex.
    const HookInstaller installer(sandbox.home(), sandbox.appFolder());
    QVERIFY(writeBytes(AgentHome::codexTrustPath(installer),
                       QStringLiteral("model = \"fake-model\"\n"
                                      "model_provider = \"fake\"\n\n"
                                      "[model_providers.fake]\n"
                                      "name = \"Fake\"\n"
                                      "base_url = \"%1/v1\"\n"
                                      "wire_api = \"responses\"\n"
                                      "env_key = \"FAKE_MODEL_KEY\"\n")
                           .arg(model.baseUrl())
                           .toUtf8()));
    QProcessEnvironment env = sandbox.environment();
    env.insert(QStringLiteral("FAKE_MODEL_KEY"), QStringLiteral("fake-key"));
    const QStringList turn{QStringLiteral("exec"), QStringLiteral("--skip-git-repo-check"),
                           QStringLiteral("Say done.")};

    HookInstaller::Result installed = installer.install();
    QVERIFY2(installed.errors.isEmpty(), qPrintable(installed.errors.join(u'\n')));
    QVERIFY(installed.isUpdated(AgentId::codex));
    QVERIFY(installed.needsTrust(AgentId::codex));

    CodexAppServer codex(m_codex, env, sandbox.work());
    QVERIFY(codex.start());
    // Our entries as Codex lists them, with the trust it gives them, next to what status() says.
    const auto compareWithCodex = [&](Trust expected) {
        const HookInstaller::AgentStatus status = installer.status().of(AgentId::codex);
        QCOMPARE(status.trust, expected);
        QCOMPARE(status.entries.size(), 2);
        QJsonArray ours;
        for (const QJsonValue &hook : codex.hooks(sandbox.work())) {
            if (hook.toObject()
                    .value(QStringLiteral("command"))
                    .toString()
                    .contains(QStringLiteral("brisklet-hook.sh"))) {
                ours.append(hook);
            }
        }
        QCOMPARE(ours.size(), 2);
        for (const QJsonValue &value : ours) {
            const QJsonObject hook = value.toObject();
            const auto entry =
                std::find_if(status.entries.begin(), status.entries.end(), [&](const auto &e) {
                    return e.key == hook.value(QStringLiteral("key")).toString();
                });
            QVERIFY2(entry != status.entries.end(),
                     qPrintable(hook.value(QStringLiteral("key")).toString()));
            QCOMPARE(entry->hash, hook.value(QStringLiteral("currentHash")).toString());
            QCOMPARE(entry->trust, fromCodex(hook.value(QStringLiteral("trustStatus")).toString()));
        }
    };
    compareWithCodex(Trust::untrusted);
    if (QTest::currentTestFailed()) {
        return;
    }

    // The user trusts both in Codex.
    for (const HookInstaller::AgentStatus::EntryTrust &entry :
         installer.status().of(AgentId::codex).entries) {
        QVERIFY(codex.trust(entry.key, entry.hash));
    }
    compareWithCodex(Trust::trusted);
    QVERIFY(!installer.install().needsTrust(AgentId::codex));

    // A hook of the user's own after ours: a reinstall keeps ours in its place, and its trust.
    QJsonObject top =
        QJsonDocument::fromJson(readBytes(installer.configPath(AgentId::codex))).object();
    QJsonObject hooks = top.value(QStringLiteral("hooks")).toObject();
    for (const QString &key : {QStringLiteral("UserPromptSubmit"), QStringLiteral("Stop")}) {
        QJsonArray entries = hooks.value(key).toArray();
        entries.append(QJsonObject{
            {QStringLiteral("hooks"),
             QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("command")},
                                    {QStringLiteral("command"), QStringLiteral("true")}}}}});
        hooks.insert(key, entries);
    }
    top.insert(QStringLiteral("hooks"), hooks);
    QVERIFY(writeBytes(installer.configPath(AgentId::codex), QJsonDocument(top).toJson()));
    installed = installer.install();
    QVERIFY2(installed.errors.isEmpty(), qPrintable(installed.errors.join(u'\n')));
    QVERIFY(!installed.needsTrust(AgentId::codex));
    compareWithCodex(Trust::trusted);

    const Run run = runProgram(m_codex, turn, env, sandbox.work(), agentTimeoutMs);
    QVERIFY2(run.exitCode == 0, run.output.constData());
    QTRY_COMPARE_WITH_TIMEOUT(app.events().size(), 2, launchTimeoutMs);
    QCOMPARE(app.events(), QStringList({QStringLiteral("start"), QStringLiteral("stop")}));
    verifyModelSawNoHook(model.requests(), app.token());

    // Another token (the state file of a new machine, a damaged one replaced): the commands
    // stay as they are, so Codex's trust holds and the next turn reaches Brisklet.
    const QByteArray hooksBefore = readBytes(installer.configPath(AgentId::codex));
    const QString newToken = QStringLiteral("0E3D7C55-2B9A-4F61-9C3E-7A1B2C3D4E5F");
    QVERIFY(app.restartWithToken(sandbox, newToken));
    QVERIFY(world.listening());
    QTRY_VERIFY_WITH_TIMEOUT(
        readBytes(HookEndpoint::path(sandbox.appFolder())).contains(newToken.toUtf8()),
        launchTimeoutMs);
    QCOMPARE(readBytes(installer.configPath(AgentId::codex)), hooksBefore);
    compareWithCodex(Trust::trusted);
    const Run again = runProgram(m_codex, turn, env, sandbox.work(), agentTimeoutMs);
    QVERIFY2(again.exitCode == 0, again.output.constData());
    QTRY_COMPARE_WITH_TIMEOUT(app.events().size(), 4, launchTimeoutMs);
    QCOMPARE(app.events().mid(2), QStringList({QStringLiteral("start"), QStringLiteral("stop")}));
    verifyModelSawNoHook(model.requests(), newToken);
}

void RealAgentsTest::turnThroughTheHooks_data()
{
    QTest::addColumn<AgentId>("agent");
    QTest::addColumn<Peer>("peer");
    // How many requests one turn makes of the model: a turn-end hook that fails makes some
    // agents ask the model again and again.
    QTest::addColumn<int>("modelRequests");
    const std::array<std::tuple<AgentId, const char *, int>, 6> agents{
        {{AgentId::claudeCode, "Claude Code", 2},
         {AgentId::codex, "Codex", 1},
         {AgentId::geminiCli, "Gemini CLI", 1},
         {AgentId::copilotCli, "Copilot CLI", 1},
         {AgentId::openCode, "OpenCode", 2},
         {AgentId::qwenCode, "Qwen Code", 2}}};
    const std::array<std::pair<Peer, const char *>, 4> peers{{{Peer::listening, "listening"},
                                                              {Peer::down, "down"},
                                                              {Peer::frozen, "frozen"},
                                                              {Peer::wrongToken, "wrong token"}}};
    for (const auto &[agent, name, requests] : agents) {
        for (const auto &[peer, peerName] : peers) {
            QTest::addRow("%s, Brisklet %s", name, peerName) << agent << peer << requests;
        }
    }
}

Run RealAgentsTest::runTurn(AgentId agent, World &world, bool setUpOnly)
{
    const Sandbox &sandbox = world.sandbox;
    const QString model = world.model.baseUrl();
    QProcessEnvironment env = sandbox.environment();
    QString program;
    QStringList arguments;
    const QString prompt = QStringLiteral("Say done.");
    switch (agent) {
    case AgentId::geminiCli: {
        // The API key's own sign-in, and the working folder trusted as the user did once.
        const QString folder = sandbox.home() + QStringLiteral("/.gemini");
        if (setUpOnly) {
            writeBytes(folder + QStringLiteral("/settings.json"),
                       "{\n  // the user's choice of sign-in\n  \"security\": {\"auth\": "
                       "{\"selectedType\": \"gemini-api-key\"}}\n}\n");
            writeBytes(folder + QStringLiteral("/trustedFolders.json"),
                       QJsonDocument(QJsonObject{{sandbox.work(), QStringLiteral("TRUST_FOLDER")}})
                           .toJson());
        }
        env.insert(QStringLiteral("GEMINI_API_KEY"), QStringLiteral("fake-key"));
        env.insert(QStringLiteral("GOOGLE_GEMINI_BASE_URL"), model);
        program = m_clis.value(QStringLiteral("gemini"));
        arguments = {QStringLiteral("-m"), QStringLiteral("gemini-2.5-flash"), QStringLiteral("-p"),
                     prompt};
        break;
    }
    case AgentId::copilotCli:
        if (setUpOnly) {
            QDir().mkpath(sandbox.home() + QStringLiteral("/.copilot"));
        }
        env.insert(QStringLiteral("COPILOT_OFFLINE"), QStringLiteral("true"));
        env.insert(QStringLiteral("COPILOT_PROVIDER_BASE_URL"), model + QStringLiteral("/v1"));
        env.insert(QStringLiteral("COPILOT_PROVIDER_TYPE"), QStringLiteral("openai"));
        env.insert(QStringLiteral("COPILOT_MODEL"), QStringLiteral("gpt-4o"));
        // It unpacks 235 MB on its first start: once for all the turns, in the cache.
        env.insert(QStringLiteral("XDG_CACHE_HOME"),
                   agentsCache() + QStringLiteral("/copilot-cache"));
        program = m_clis.value(QStringLiteral("copilot"));
        arguments = {QStringLiteral("-p"), prompt, QStringLiteral("--allow-all-tools"),
                     QStringLiteral("--no-auto-update")};
        break;
    case AgentId::openCode: {
        const QString folder = sandbox.home() + QStringLiteral("/.config/opencode");
        if (setUpOnly) {
            const QJsonObject provider{
                {QStringLiteral("npm"), QStringLiteral("@ai-sdk/openai-compatible")},
                {QStringLiteral("name"), QStringLiteral("Fake")},
                {QStringLiteral("options"),
                 QJsonObject{{QStringLiteral("baseURL"), model + QStringLiteral("/v1")},
                             {QStringLiteral("apiKey"), QStringLiteral("fake-key")}}},
                {QStringLiteral("models"),
                 QJsonObject{{QStringLiteral("fake-model"),
                              QJsonObject{{QStringLiteral("name"), QStringLiteral("Fake")}}}}}};
            writeBytes(folder + QStringLiteral("/opencode.json"),
                       QJsonDocument(QJsonObject{{QStringLiteral("provider"),
                                                  QJsonObject{{QStringLiteral("fake"), provider}}},
                                                 {QStringLiteral("model"),
                                                  QStringLiteral("fake/fake-model")}})
                           .toJson());
            // The plugin helper as a first online start leaves it.
            QProcess::execute(QStringLiteral("cp"),
                              {QStringLiteral("-a"), m_openCodePlugin + QStringLiteral("/."),
                               folder + QLatin1Char('/')});
        }
        env.insert(QStringLiteral("OPENCODE_DISABLE_MODELS_FETCH"), QStringLiteral("true"));
        env.insert(QStringLiteral("OPENCODE_DISABLE_AUTOUPDATE"), QStringLiteral("true"));
        // Nothing may come from the registry: what it would fetch must already be there.
        env.insert(QStringLiteral("npm_config_registry"), QStringLiteral("http://127.0.0.1:9/"));
        program = m_clis.value(QStringLiteral("opencode"));
        arguments = {QStringLiteral("run"), prompt};
        break;
    }
    case AgentId::qwenCode:
        if (setUpOnly) {
            QDir().mkpath(sandbox.home() + QStringLiteral("/.qwen"));
        }
        env.insert(QStringLiteral("OPENAI_API_KEY"), QStringLiteral("fake-key"));
        env.insert(QStringLiteral("OPENAI_BASE_URL"), model + QStringLiteral("/v1"));
        env.insert(QStringLiteral("OPENAI_MODEL"), QStringLiteral("fake-model"));
        program = m_clis.value(QStringLiteral("qwen"));
        arguments = {QStringLiteral("--auth-type"), QStringLiteral("openai"), QStringLiteral("-p"),
                     prompt};
        break;
    case AgentId::claudeCode:
        // Its first run makes the folder; a settings file comes with the install.
        if (setUpOnly) {
            QDir().mkpath(sandbox.home() + QStringLiteral("/.claude"));
        }
        env.insert(QStringLiteral("ANTHROPIC_BASE_URL"), model);
        env.insert(QStringLiteral("ANTHROPIC_API_KEY"), QStringLiteral("sk-fake-key"));
        env.insert(QStringLiteral("CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC"), QStringLiteral("1"));
        env.insert(QStringLiteral("DISABLE_AUTOUPDATER"), QStringLiteral("1"));
        program = m_claude;
        arguments = {QStringLiteral("-p"), prompt};
        break;
    case AgentId::codex:
        if (setUpOnly) {
            writeBytes(sandbox.home() + QStringLiteral("/.codex/config.toml"),
                       QStringLiteral("model = \"fake-model\"\nmodel_provider = \"fake\"\n\n"
                                      "[model_providers.fake]\nname = \"Fake\"\n"
                                      "base_url = \"%1/v1\"\nwire_api = \"responses\"\n"
                                      "env_key = \"FAKE_MODEL_KEY\"\n")
                           .arg(model)
                           .toUtf8());
        }
        env.insert(QStringLiteral("FAKE_MODEL_KEY"), QStringLiteral("fake-key"));
        program = m_codex;
        arguments = {QStringLiteral("exec"), QStringLiteral("--skip-git-repo-check"), prompt};
        break;
    }
    if (setUpOnly) {
        return {};
    }
    return runProgram(program, arguments, env, sandbox.work(), agentTimeoutMs);
}

void RealAgentsTest::turnThroughTheHooks()
{
    QFETCH(AgentId, agent);
    QFETCH(Peer, peer);
    QFETCH(int, modelRequests);
    World world;
    QVERIFY(world.start());
    Brisklet &app = world.app;
    runTurn(agent, world, true);

    // Connected as a user does it, with the agent's folder in place.
    const HookInstaller installer(world.sandbox.home(), world.sandbox.appFolder(),
                                  world.sandbox.environment());
    QVERIFY(installer.isDetected(agent));
    const HookInstaller::Result installed = installer.install();
    QVERIFY2(installed.errors.isEmpty(), qPrintable(installed.errors.join(u'\n')));
    QCOMPARE(installed.updated, QList<AgentId>{agent});
    QCOMPARE(installer.status().of(agent).connection(), AgentStatus::Connection::connected);
    if (agent == AgentId::codex) {
        // The user trusts both hooks in Codex, which records it beside the provider.
        QByteArray trust = readBytes(AgentHome::codexTrustPath(installer));
        for (const AgentStatus::EntryTrust &entry : installer.status().of(agent).entries) {
            trust += "\n[hooks.state.\"" + entry.key.toUtf8() + "\"]\ntrusted_hash = \"" +
                     entry.hash.toUtf8() + "\"\n";
        }
        QVERIFY(writeBytes(AgentHome::codexTrustPath(installer), trust));
        QCOMPARE(installer.status().of(agent).trust, Trust::trusted);
    }

    std::unique_ptr<FrozenPeer> frozen;
    switch (peer) {
    case Peer::listening:
        break;
    case Peer::down:
        app.quit();
        break;
    case Peer::frozen:
        app.quit();
        frozen = std::make_unique<FrozenPeer>(world.sandbox.socket());
        QVERIFY(frozen->start());
        break;
    case Peer::wrongToken:
        QVERIFY(HookEndpoint::writeSocket(world.sandbox.appFolder(), QStringLiteral("wrong-token"),
                                          world.sandbox.socket())
                    .isEmpty());
        break;
    }

    QElapsedTimer timer;
    timer.start();
    const Run turn = runTurn(agent, world, false);
    qInfo("one turn took %lld ms", timer.elapsed());
    QVERIFY2(turn.exitCode == 0, turn.output.constData());
    QVERIFY2(turn.output.contains("Done."), turn.output.constData());
    // Nothing of the hook in what the agent printed (a prompt hook's output can reach the
    // model or the screen).
    QVERIFY2(!turn.output.contains("brisklet-hook"), turn.output.constData());
    const QByteArray requests = world.model.requests();
    verifyModelSawNoHook(requests, app.token());
    // The turn ran once: no hook made the agent ask the model again.
    QVERIFY2(requests.count("\"POST\"") <= modelRequests, requests.constData());

    switch (peer) {
    case Peer::listening:
        QTRY_COMPARE_WITH_TIMEOUT(app.events().size(), 2, launchTimeoutMs);
        QCOMPARE(app.events(), QStringList({QStringLiteral("start"), QStringLiteral("stop")}));
        break;
    case Peer::frozen:
        // Both hooks knocked and gave up.
        QTRY_COMPARE_WITH_TIMEOUT(frozen->accepted(), 2, launchTimeoutMs);
        break;
    case Peer::wrongToken:
        QCOMPARE(app.events(), QStringList{});
        break;
    case Peer::down:
        break;
    }
}

QTEST_GUILESS_MAIN(RealAgentsTest)
#include "tst_realagents.moc"
