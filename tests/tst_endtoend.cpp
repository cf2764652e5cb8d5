#include "FileBytes.h"
#include "LoopbackClient.h"
#include "PortHolder.h"
#include "PrivateDisplay.h"
#include "agents/HookEndpoint.h"
#include "agents/HookInstaller.h"
#include "model/AppState.h"
#include "model/DayFormatter.h"
#include "model/Store.h"
#include "model/SystemClock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <memory>

// The application as a user and an agent meet it: the real executable in a home of its own,
// agent events sent by the real companion script through bash and curl, and the ways it ends.

namespace {

constexpr int launchTimeoutMs = 30000;

/// A home, data and runtime folder of its own for one or more runs of the application.
struct Sandbox
{
    QTemporaryDir root;

    QString home() const { return root.filePath(QStringLiteral("home")); }
    QString dataHome() const { return root.filePath(QStringLiteral("home/.local/share")); }
    QString runtime() const { return root.filePath(QStringLiteral("runtime")); }
    QString appFolder() const { return dataHome() + QStringLiteral("/Brisklet"); }
    QString stateFile() const { return appFolder() + QStringLiteral("/state.json"); }

    bool prepare() const
    {
        return root.isValid() && QDir().mkpath(dataHome()) && QDir().mkpath(runtime()) &&
               QFile::setPermissions(runtime(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ExeOwner);
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE"}) {
            env.remove(QString::fromLatin1(name));
        }
        env.insert(QStringLiteral("HOME"), home());
        env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home() + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home() + QStringLiteral("/.cache"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
        return env;
    }

    /// Writes a state file as an earlier run would have left it.
    bool writeState(const AppState &state) const
    {
        QDir().mkpath(appFolder());
        QFile file(stateFile());
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
               file.write(state.encode()) > 0;
    }

    std::optional<AppState> readState() const
    {
        QFile file(stateFile());
        if (!file.open(QIODevice::ReadOnly)) {
            return std::nullopt;
        }
        return AppState::decode(file.readAll());
    }
};

/// One run of the application.
class App
{
public:
    explicit App(const Sandbox &sandbox, const QStringList &arguments = {})
    {
        m_process.setProgram(QStringLiteral(BRISKLET_EXECUTABLE));
        m_process.setArguments(arguments);
        m_process.setProcessEnvironment(sandbox.environment());
        m_process.setWorkingDirectory(sandbox.home());
        m_process.setStandardInputFile(QProcess::nullDevice());
        m_process.setStandardOutputFile(QProcess::nullDevice());
        QObject::connect(&m_process, &QProcess::readyReadStandardError, &m_process,
                         [this] { m_stderr += m_process.readAllStandardError(); });
    }

    ~App()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }

    bool start()
    {
        m_process.start();
        return m_process.waitForStarted(launchTimeoutMs);
    }

    QByteArray standardError()
    {
        m_stderr += m_process.readAllStandardError();
        return m_stderr;
    }

    void signal(int signalNumber) const { ::kill(pid_t(m_process.processId()), signalNumber); }

    bool isRunning() const { return m_process.state() == QProcess::Running; }
    QProcess &process() { return m_process; }

private:
    QProcess m_process;
    QByteArray m_stderr;
};

bool answersHealth(quint16 port)
{
    return loopback::exchange(port, loopback::healthRequest, std::chrono::seconds(5)) ==
           loopback::answerBytes("200 OK", "ok");
}

/// A port nobody listens on right now, so that a pre-written state does not depend on luck.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

AppState stateOnFreePort()
{
    const SystemClock clock;
    AppState state = Store::defaultState(clock, DayFormatter(QTimeZone(QByteArrayLiteral("UTC"))));
    state.settings.serverPort = freePort();
    return state;
}

/// Runs the companion script the way Claude Code runs an installed hook command.
int runHook(const QString &command)
{
    QProcess shell;
    shell.setStandardInputFile(QProcess::nullDevice());
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    if (!shell.waitForFinished(30000)) {
        shell.kill();
        shell.waitForFinished();
        return -1;
    }
    return shell.exitStatus() == QProcess::NormalExit ? shell.exitCode() : -1;
}

/// The libraries the process has mapped, as /proc lists them.
QByteArray mappedFiles(const QProcess &process)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(process.processId()));
    return maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
}

/// Whether a mapped window of the application on `display` is titled exactly `title`.
bool showsWindow(const QString &display, const QString &title)
{
    QProcess search;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    search.setProcessEnvironment(env);
    search.start(QStringLiteral("xdotool"),
                 {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                  QStringLiteral("--name"),
                  QLatin1Char('^') + QRegularExpression::escape(title) + QLatin1Char('$')});
    return search.waitForFinished(10000) && search.exitCode() == 0 &&
           !search.readAllStandardOutput().trimmed().isEmpty();
}

QByteArray eventLogLine(const char *event, qint64 port)
{
    return QByteArray("Brisklet: received agent event '") + event + "' on port " +
           QByteArray::number(port);
}

} // namespace

class EndToEndTest : public QObject
{
    Q_OBJECT

private slots:
    void firstLaunchServesAgentEvents();
    void portHeldByAnotherProgram_data();
    void portHeldByAnotherProgram();
    void signalsEndWithASave_data();
    void signalsEndWithASave();
    void secondCopyDefersToTheFirst();
    void killedCopyDoesNotBlockTheNext();
    void launchRollsYesterdayOver();
    void withoutADisplayItSaysSoAndEnds();
    void commandLineAnswersWithoutStarting_data();
    void commandLineAnswersWithoutStarting();
    void hooksFromTheCommandLine_data();
    void hooksFromTheCommandLine();
    void windowOptionsOpenTheirWindow();
    void soundLoadsWithTheFirstCue();
};

void EndToEndTest::firstLaunchServesAgentEvents()
{
    Sandbox sandbox;
    QVERIFY(sandbox.prepare());
    App app(sandbox);
    QVERIFY(app.start());

    // First run: the application makes the state file, with the port and token agents use. The
    // port drawn first is written again when another program holds it: the one it answers on.
    QTRY_VERIFY_WITH_TIMEOUT(sandbox.readState().has_value() &&
                                 answersHealth(quint16(sandbox.readState()->settings.serverPort)),
                             launchTimeoutMs);
    const AppState state = *sandbox.readState();
    const qint64 port = state.settings.serverPort;
    const QString token = state.settings.serverToken;
    QVERIFY(port >= 51800 && port <= 52200);
    QVERIFY(!token.isEmpty());

    QTRY_VERIFY_WITH_TIMEOUT(answersHealth(quint16(port)), launchTimeoutMs);

    // The hook as an agent runs it: the installed companion script, through /bin/sh and curl.
    const HookInstaller installer(sandbox.home(), sandbox.appFolder());
    const HookInstaller::Result installed = installer.install();
    QVERIFY2(installed.errors.isEmpty(), qPrintable(installed.errors.join(u'\n')));
    QVERIFY(QFileInfo(installer.scriptPath()).isExecutable());
    // The token reaches the script only through the endpoint file the application wrote, which
    // no one else may read.
    // Written once the server listens, which may come a moment after /health first answers.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(HookEndpoint::path(sandbox.appFolder())),
                             launchTimeoutMs);
    const QFileInfo endpoint(HookEndpoint::path(sandbox.appFolder()));
    QCOMPARE(endpoint.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QVERIFY(readBytes(endpoint.filePath()).contains(token.toUtf8()));
    QVERIFY(!installer.commandLine(QStringLiteral("start")).contains(token));
    QCOMPARE(runHook(installer.commandLine(QStringLiteral("start"))), 0);
    QTRY_VERIFY_WITH_TIMEOUT(app.standardError().contains(eventLogLine("start", port)),
                             launchTimeoutMs);
    QCOMPARE(runHook(installer.commandLine(QStringLiteral("stop"))), 0);
    QTRY_VERIFY_WITH_TIMEOUT(app.standardError().contains(eventLogLine("stop", port)),
                             launchTimeoutMs);
    // Start came before stop, as sent.
    QVERIFY(app.standardError().indexOf(eventLogLine("start", port)) <
            app.standardError().indexOf(eventLogLine("stop", port)));

    // A request with another token is refused and reaches nobody.
    const QByteArray refused =
        loopback::exchange(quint16(port), loopback::eventRequest("start", "not-the-token"));
    QCOMPARE(refused, loopback::answerBytes("401 Unauthorized", "unauthorized"));
    QCOMPARE(app.standardError().count(eventLogLine("start", port)), 1);

    app.signal(SIGTERM);
    QVERIFY(app.process().waitForFinished(launchTimeoutMs));
    QCOMPARE(app.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.process().exitCode(), 0);
    // Nothing but the server's own lines reached standard error from the application itself.
    QVERIFY2(!app.standardError().contains("failed to start HTTP server"), app.standardError());
}

void EndToEndTest::portHeldByAnotherProgram_data()
{
    QTest::addColumn<bool>("anotherUser");
    QTest::newRow("a program of this user") << false;
    QTest::newRow("a program of another user") << true;
}

void EndToEndTest::portHeldByAnotherProgram()
{
    QFETCH(bool, anotherUser);
    if (anotherUser && !ports::canActAsAnotherUser()) {
        QSKIP("acting as another user needs root");
    }
    Sandbox sandbox;
    QVERIFY(sandbox.prepare());
    const AppState written = stateOnFreePort();
    QVERIFY(sandbox.writeState(written));
    const quint16 stored = quint16(written.settings.serverPort);
    const HookInstaller installer(sandbox.home(), sandbox.appFolder());
    const QString start = installer.commandLine(QStringLiteral("start"));

    // An earlier run tells the hooks where it listens, and the hooks are installed.
    {
        App earlier(sandbox);
        QVERIFY(earlier.start());
        QTRY_VERIFY_WITH_TIMEOUT(answersHealth(stored), launchTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(HookEndpoint::path(sandbox.appFolder())),
                                 launchTimeoutMs);
        const HookInstaller::Result installed = installer.install();
        QVERIFY2(installed.errors.isEmpty(), qPrintable(installed.errors.join(u'\n')));
        earlier.signal(SIGTERM);
        QVERIFY(earlier.process().waitForFinished(launchTimeoutMs));
    }
    const QString socket = sandbox.runtime() + QStringLiteral("/brisklet/events.sock");
    QVERIFY2(readBytes(HookEndpoint::path(sandbox.appFolder()))
                 .contains("unix-socket = \"" + QFile::encodeName(socket) + '"'),
             readBytes(HookEndpoint::path(sandbox.appFolder())).constData());
    QVERIFY(!QFileInfo::exists(socket));

    // Then another program takes the port. While Brisklet is not running, a hook reaches nobody
    // at all, and it still ends at once.
    ports::PortHolder holder(stored, anotherUser ? ports::PortHolder::nobody : ::geteuid());
    QVERIFY2(holder.start(), holder.errors().constData());
    QCOMPARE(runHook(start), 0);

    // Brisklet moves to a free port of its range and stores it; the hook installed before
    // reaches it all the same, and the program on the old port hears nothing.
    App app(sandbox);
    QVERIFY(app.start());
    QTRY_VERIFY_WITH_TIMEOUT(
        sandbox.readState() && sandbox.readState()->settings.serverPort != stored, launchTimeoutMs);
    const qint64 moved = sandbox.readState()->settings.serverPort;
    QVERIFY2(moved >= 51800 && moved <= 52200, QByteArray::number(moved).constData());
    QTRY_VERIFY_WITH_TIMEOUT(answersHealth(quint16(moved)), launchTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(
        app.standardError().contains("Brisklet: port " + QByteArray::number(stored) +
                                     " is in use; listening on port " + QByteArray::number(moved)),
        launchTimeoutMs);
    QCOMPARE(runHook(start), 0);
    QTRY_VERIFY_WITH_TIMEOUT(app.standardError().contains(eventLogLine("start", moved)),
                             launchTimeoutMs);
    QCOMPARE(app.standardError().count(eventLogLine("start", moved)), 1);
    QVERIFY2(holder.received().isEmpty(), holder.received().join("|").constData());
    QVERIFY(!app.standardError().contains("failed to start HTTP server"));
}

void EndToEndTest::signalsEndWithASave_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM (session manager, kill)") << int(SIGTERM);
    QTest::newRow("SIGINT (terminal)") << int(SIGINT);
    QTest::newRow("SIGHUP (logout)") << int(SIGHUP);
}

void EndToEndTest::signalsEndWithASave()
{
    QFETCH(int, signalNumber);
    Sandbox sandbox;
    QVERIFY(sandbox.prepare());
    const AppState written = stateOnFreePort();
    QVERIFY(sandbox.writeState(written));

    App app(sandbox);
    QVERIFY(app.start());
    QTRY_VERIFY_WITH_TIMEOUT(answersHealth(quint16(written.settings.serverPort)), launchTimeoutMs);

    // Gone while it runs: only the termination save can bring it back.
    QVERIFY(QFile::remove(sandbox.stateFile()));
    app.signal(signalNumber);
    QVERIFY(app.process().waitForFinished(launchTimeoutMs));
    QCOMPARE(app.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.process().exitCode(), 0);

    const std::optional<AppState> saved = sandbox.readState();
    QVERIFY2(saved.has_value(), "no state file written at termination");
    QCOMPARE(saved->settings.serverToken, written.settings.serverToken);
    QCOMPARE(saved->exercises, written.exercises);
}

void EndToEndTest::secondCopyDefersToTheFirst()
{
    Sandbox sandbox;
    QVERIFY(sandbox.prepare());
    const AppState written = stateOnFreePort();
    QVERIFY(sandbox.writeState(written));
    const quint16 port = quint16(written.settings.serverPort);

    App first(sandbox);
    QVERIFY(first.start());
    QTRY_VERIFY_WITH_TIMEOUT(answersHealth(port), launchTimeoutMs);

    QFile file(sandbox.stateFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytesBefore = file.readAll();
    file.close();
    const QDateTime modifiedBefore = QFileInfo(sandbox.stateFile()).lastModified();

    App second(sandbox);
    QVERIFY(second.start());
    QVERIFY(second.process().waitForFinished(launchTimeoutMs));
    QCOMPARE(second.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.process().exitCode(), 0);
    // It neither tried the port (a failed listen would say so) nor said anything else.
    QVERIFY2(!second.standardError().contains("Brisklet: "), second.standardError());

    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), bytesBefore);
    QCOMPARE(QFileInfo(sandbox.stateFile()).lastModified(), modifiedBefore);

    QVERIFY(first.isRunning());
    QVERIFY(answersHealth(port));
    QVERIFY(loopback::exchange(
                port, loopback::eventRequest("start", written.settings.serverToken.toUtf8()))
                .startsWith("HTTP/1.1 200 OK"));
    QTRY_VERIFY_WITH_TIMEOUT(first.standardError().contains(eventLogLine("start", port)),
                             launchTimeoutMs);
}

void EndToEndTest::killedCopyDoesNotBlockTheNext()
{
    Sandbox sandbox;
    QVERIFY(sandbox.prepare());
    const AppState written = stateOnFreePort();
    QVERIFY(sandbox.writeState(written));
    const quint16 port = quint16(written.settings.serverPort);

    {
        App crashed(sandbox);
        QVERIFY(crashed.start());
        QTRY_VERIFY_WITH_TIMEOUT(answersHealth(port), launchTimeoutMs);
        crashed.signal(SIGKILL);
        QVERIFY(crashed.process().waitForFinished(launchTimeoutMs));
        QCOMPARE(crashed.process().exitStatus(), QProcess::CrashExit);
    }
    // What a kill leaves behind: the lock file naming a dead process, and the socket file.
    QVERIFY(
        !QDir(sandbox.runtime()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System));

    App next(sandbox);
    QVERIFY(next.start());
    QTRY_VERIFY_WITH_TIMEOUT(answersHealth(port), launchTimeoutMs);
    QVERIFY(next.isRunning());

    // And it holds the single-instance role properly: a further copy defers to it.
    App another(sandbox);
    QVERIFY(another.start());
    QVERIFY(another.process().waitForFinished(launchTimeoutMs));
    QCOMPARE(another.process().exitCode(), 0);
    QVERIFY(next.isRunning());
}

void EndToEndTest::launchRollsYesterdayOver()
{
    Sandbox sandbox;
    QVERIFY(sandbox.prepare());
    // The child runs on the real clock in UTC; the same day keys from here.
    const QDate today = QDateTime::currentDateTimeUtc().date();
    const QString yesterday = DayFormatter::formatDate(today.addDays(-1));

    AppState written = stateOnFreePort();
    written.settings.resetHour = 0;
    written.progress.date = yesterday;
    for (const Exercise &exercise : written.exercises) {
        if (exercise.enabled) {
            written.progress.completed.insert(exercise.id, exercise.dailyGoal);
        }
    }
    written.streak = Streak{3, 5, DayFormatter::formatDate(today.addDays(-2))};
    QVERIFY(sandbox.writeState(written));

    App app(sandbox);
    QVERIFY(app.start());
    QTRY_VERIFY_WITH_TIMEOUT(answersHealth(quint16(written.settings.serverPort)), launchTimeoutMs);
    if (QDateTime::currentDateTimeUtc().date() != today) {
        QSKIP("the day changed while the test ran");
    }

    // The launch save already holds the rolled-over day.
    const std::optional<AppState> launched = sandbox.readState();
    QVERIFY(launched.has_value());
    QCOMPARE(launched->progress.date, DayFormatter::formatDate(today));
    QVERIFY(launched->progress.completed.isEmpty());
    const QList<DayRecord> history = launched->historyOrEmpty();
    QCOMPARE(history.size(), 1);
    QCOMPARE(history.last().date, yesterday);
    QVERIFY(history.last().allGoalsMet);
    QCOMPARE(history.last().completed, written.progress.completed);
    QCOMPARE(launched->streak.current, 4);
    QCOMPARE(launched->streak.longest, 5);
    QCOMPARE(launched->streak.lastCompletedDate, std::optional<QString>(yesterday));

    app.signal(SIGTERM);
    QVERIFY(app.process().waitForFinished(launchTimeoutMs));
    QCOMPARE(app.process().exitCode(), 0);
}

void EndToEndTest::withoutADisplayItSaysSoAndEnds()
{
    Sandbox sandbox;
    QVERIFY(sandbox.prepare());
    App app(sandbox);
    QProcessEnvironment env = sandbox.environment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    app.process().setProcessEnvironment(env);
    QVERIFY(app.start());
    QVERIFY(app.process().waitForFinished(launchTimeoutMs));

    // Not Qt's abort: a normal exit with status 1 and one line that names the cause.
    QCOMPARE(app.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.process().exitCode(), 1);
    const QByteArray said = app.standardError();
    QCOMPARE(said.count('\n'), 1);
    QVERIFY2(said.startsWith("Brisklet: ") && said.contains("DISPLAY"), said);
    // It ended before touching anything of the user's.
    QVERIFY(!QFileInfo::exists(sandbox.stateFile()));
}

void EndToEndTest::commandLineAnswersWithoutStarting_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QByteArray>("error");
    QTest::newRow("help") << QStringList{"--help"} << 0 << QByteArray("--statistics")
                          << QByteArray();
    QTest::newRow("version") << QStringList{"--version"} << 0 << QByteArray("Brisklet ")
                             << QByteArray();
    QTest::newRow("unknown option") << QStringList{"--settings", "--bogus"} << 2 << QByteArray()
                                    << QByteArray("brisklet: Unknown option 'bogus'.");
}

void EndToEndTest::commandLineAnswersWithoutStarting()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, output);
    QFETCH(QByteArray, error);

    // No display at all: without one a start says so and ends with 1, so a 0 or a 2 shows that
    // the options were read before anything else.
    Sandbox sandbox;
    QVERIFY(sandbox.prepare());
    App app(sandbox, arguments);
    app.process().setStandardOutputFile({});
    QVERIFY(app.start());
    QVERIFY(app.process().waitForFinished(launchTimeoutMs));
    QCOMPARE(app.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.process().exitCode(), exitCode);
    const QByteArray printed = app.process().readAllStandardOutput();
    const QByteArray said = app.standardError();
    QVERIFY2(output.isEmpty() ? printed.isEmpty() : printed.contains(output), printed);
    QVERIFY2(error.isEmpty() ? said.isEmpty() : said.startsWith(error), said);
    // Neither the state file nor the single-instance lock was touched.
    QVERIFY(!QFileInfo::exists(sandbox.appFolder()));
    QVERIFY(
        QDir(sandbox.runtime()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System));
}

void EndToEndTest::hooksFromTheCommandLine_data()
{
    QTest::addColumn<bool>("running");
    QTest::newRow("Brisklet not running") << false;
    QTest::newRow("Brisklet running") << true;
}

void EndToEndTest::hooksFromTheCommandLine()
{
    QFETCH(bool, running);
    Sandbox sandbox;
    QVERIFY(sandbox.prepare());
    QVERIFY(QDir().mkpath(sandbox.home() + QStringLiteral("/.claude")));
    QVERIFY(QDir().mkpath(sandbox.home() + QStringLiteral("/.qwen")));
    App app(sandbox);
    if (running) {
        QVERIFY(app.start());
        QTRY_VERIFY_WITH_TIMEOUT(sandbox.readState().has_value(), launchTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(answersHealth(quint16(sandbox.readState()->settings.serverPort)),
                                 launchTimeoutMs);
    }
    // Without a display, as from a terminal over ssh.
    const auto run = [&](const QString &option, int exitCode) {
        App command(sandbox, {option});
        command.process().setStandardOutputFile({});
        [&] {
            QVERIFY(command.start());
            QVERIFY(command.process().waitForFinished(launchTimeoutMs));
            QCOMPARE(command.process().exitCode(), exitCode);
        }();
        return QString::fromUtf8(command.process().readAllStandardOutput())
            .split(u'\n', Qt::SkipEmptyParts);
    };
    const HookInstaller installer(sandbox.home(), sandbox.appFolder());
    QStringList lines = run(QStringLiteral("--install-hooks"), 0);
    QCOMPARE(lines.size(), int(installer.agents().size()));
    QVERIFY2(lines.at(0).startsWith("Claude Code: detected, connected ("), qPrintable(lines.at(0)));
    QVERIFY2(lines.at(1).startsWith("Codex: not found ("), qPrintable(lines.at(1)));
    QVERIFY2(lines.at(5).startsWith("Qwen Code: detected, connected ("), qPrintable(lines.at(5)));
    QCOMPARE(installer.status().of(AgentId::qwenCode).connection(),
             AgentStatus::Connection::connected);
    QCOMPARE(run(QStringLiteral("--hook-status"), 0), lines);

    lines = run(QStringLiteral("--uninstall-hooks"), 0);
    QVERIFY2(lines.at(0).startsWith("Claude Code: detected, not connected ("),
             qPrintable(lines.at(0)));
    // Found but not connected: the status says so with its exit code.
    QCOMPARE(run(QStringLiteral("--hook-status"), 1), lines);
    QCOMPARE(app.isRunning(), running);
}

void EndToEndTest::windowOptionsOpenTheirWindow()
{
    QProcess xvfb;
    const QString display = privatedisplay::start(xvfb);
    if (display.isEmpty()) {
        QSKIP("Xvfb is not installed");
    }
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        QSKIP("xdotool is not installed");
    }
    Sandbox sandbox;
    QVERIFY(sandbox.prepare());
    QVERIFY(sandbox.writeState(stateOnFreePort()));
    // Onboarding is done: a plain start would show no window at all.
    QFile marker(sandbox.appFolder() + QStringLiteral("/onboarding-finished"));
    QVERIFY(marker.open(QIODevice::WriteOnly));
    marker.close();
    QProcessEnvironment env = sandbox.environment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));

    // No copy runs yet: this one starts with the window open, and stays.
    App first(sandbox, {QStringLiteral("--statistics")});
    first.process().setProcessEnvironment(env);
    QVERIFY(first.start());
    QTRY_VERIFY2_WITH_TIMEOUT(showsWindow(display, QStringLiteral("Brisklet Statistics")),
                              first.standardError().constData(), launchTimeoutMs);
    QVERIFY(!showsWindow(display, QStringLiteral("General")));

    // A later start hands its option to the running copy and ends.
    App second(sandbox, {QStringLiteral("--settings")});
    second.process().setProcessEnvironment(env);
    QVERIFY(second.start());
    QVERIFY(second.process().waitForFinished(launchTimeoutMs));
    QCOMPARE(second.process().exitCode(), 0);
    QTRY_VERIFY2_WITH_TIMEOUT(showsWindow(display, QStringLiteral("General")),
                              first.standardError().constData(), launchTimeoutMs);
    QVERIFY(first.isRunning());

    first.signal(SIGTERM);
    QVERIFY(first.process().waitForFinished(launchTimeoutMs));
    QCOMPARE(first.process().exitCode(), 0);
    xvfb.terminate();
    xvfb.waitForFinished();
}

void EndToEndTest::soundLoadsWithTheFirstCue()
{
    Sandbox sandbox;
    QVERIFY(sandbox.prepare());
    const AppState written = stateOnFreePort();
    QVERIFY(written.settings.soundsOn());
    QVERIFY(sandbox.writeState(written));
    const quint16 port = quint16(written.settings.serverPort);

    App app(sandbox);
    QVERIFY(app.start());
    QTRY_VERIFY_WITH_TIMEOUT(answersHealth(port), launchTimeoutMs);
    // Launched and listening, and still no audio: neither Qt Multimedia nor the sound server's
    // client library is loaded, and the audio system has not been asked anything.
    QVERIFY(!mappedFiles(app.process()).isEmpty());
    QVERIFY(!mappedFiles(app.process()).contains("libQt6Multimedia"));
    QVERIFY(!mappedFiles(app.process()).contains("libpulse"));
    QVERIFY2(!app.standardError().contains("Audio"), app.standardError());

    // A nudge plays the first cue: now the sound module comes in.
    QVERIFY(loopback::exchange(
                port, loopback::eventRequest("start", written.settings.serverToken.toUtf8()))
                .startsWith("HTTP/1.1 200 OK"));
    QTRY_VERIFY_WITH_TIMEOUT(mappedFiles(app.process()).contains("brisklet-sound.so"),
                             launchTimeoutMs);
    QVERIFY(mappedFiles(app.process()).contains("libQt6Multimedia"));

    app.signal(SIGTERM);
    QVERIFY(app.process().waitForFinished(launchTimeoutMs));
    QCOMPARE(app.process().exitCode(), 0);
}

QTEST_GUILESS_MAIN(EndToEndTest)
#include "tst_endtoend.moc"
