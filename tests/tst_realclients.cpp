/*
 * Installs the hooks into a temporary home, reads the command line back from the agent's settings
 * file and starts it as a child process under several shells. hookCommand checks exit code,
 * silence, run time and the events a server reports; the two other tests cover a large standard
 * input and outside curl settings. They share run(), which builds the environment, feeds the input
 * and turns the outcome into a HookRun. The order within a test matters: the server listens and
 * the endpoint file is written before a command runs, and the signal spy exists before the first
 * request.
 */
#include "agents/HookEndpoint.h"
#include "agents/HookInstaller.h"
#include "agents/LocalHTTPServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <memory>

// Runs the command lines the installer writes exactly the way each agent runs them: Claude Code
// hands the line to /bin/sh -c with the event's JSON on standard input and the project folder as
// working directory; Codex runs it with the user's login shell, $SHELL -lc. Each run goes against
// a live LocalHTTPServer, or against no listener, or against one that never answers. The token
// and the port reach the script through the endpoint file only.

namespace {

// One way of starting a shell. The hook's command line is appended to argsBeforeCommand as a
// single last argument, so the shell named here is the only one that parses it.
struct Client
{
    QString name;
    QString program;
    QStringList argsBeforeCommand;
    // Selects both the environment run() builds and the settings file hookCommand reads. The first
    // entry of clients() leaves it out and so gets false.
    bool codex = false;
};

// The position in this list is the value of the "client" column: hookCommand_data stores the index
// and hookCommand looks it up in a fresh copy, so the order must not depend on anything that
// changes between calls.
QList<Client> clients()
{
    return {
        {QStringLiteral("claude (sh)"), QStringLiteral("/bin/sh"), {QStringLiteral("-c")}},
        {QStringLiteral("codex (bash)"),
         QStringLiteral("/bin/bash"),
         {QStringLiteral("-lc")},
         true},
        {QStringLiteral("codex (zsh)"),
         QStringLiteral("/usr/bin/zsh"),
         {QStringLiteral("-lc")},
         true},
        {QStringLiteral("codex (dash)"),
         QStringLiteral("/bin/dash"),
         {QStringLiteral("-lc")},
         true},
        {QStringLiteral("codex (fish)"),
         QStringLiteral("/usr/bin/fish"),
         {QStringLiteral("-lc")},
         true},
        // tcsh takes -l only as its sole option, so Codex's "-lc" cannot start it; the
        // command itself must still read the same under tcsh -c.
        {QStringLiteral("tcsh"), QStringLiteral("/usr/bin/tcsh"), {QStringLiteral("-c")}, true}};
}

// What run() observed. The defaults describe a run that did not end, so nothing passes by being
// left unset.
struct HookRun
{
    bool finished = false;
    // Stays -1 for a process that crashed or was killed; a normal exit gives 0 to 255.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    qint64 elapsedMs = 0;
    // Set when QProcess reports a write error, which is how a script that exits before reading its
    // whole input shows up.
    bool writeFailed = false;
};

// Builds the JSON an agent would send. With padTo 0 the short prompt stays. Otherwise a run of x
// replaces it, and the result is padTo less the 19 characters of the short prompt: 262144 gives
// 262125 bytes, still far more than the 65536 a Linux pipe holds by default.
QByteArray eventJson(const QString &hookEvent, const QString &cwd, qsizetype padTo)
{
    QJsonObject event{{QStringLiteral("session_id"), QStringLiteral("5b3a9c1e")},
                      {QStringLiteral("hook_event_name"), hookEvent},
                      {QStringLiteral("cwd"), cwd},
                      {QStringLiteral("prompt"), QStringLiteral("Refactor the parser")}};
    QByteArray bytes = QJsonDocument(event).toJson(QJsonDocument::Compact);
    if (padTo > bytes.size()) {
        event.insert(QStringLiteral("prompt"), QString(padTo - bytes.size(), QLatin1Char('x')));
        bytes = QJsonDocument(event).toJson(QJsonDocument::Compact);
    }
    return bytes;
}

// Digs the command out of hooks, then the event's name, then the entry's own hooks array. Qt's
// JSON accessors turn a missing or mistyped step into an empty value, so an unreadable file, bad
// JSON or an absent key ends as an empty string, which the caller's check on the script name
// rejects.
QString readCommand(const QString &file, const QString &key)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QJsonArray entries = QJsonDocument::fromJson(f.readAll())
                                   .object()
                                   .value(QStringLiteral("hooks"))
                                   .toObject()
                                   .value(key)
                                   .toArray();
    // The last entry for the event and the first hook inside it are taken. If another tool's entry
    // stood last, the caller's check for brisklet-hook.sh would fail.
    return entries.last()
        .toObject()
        .value(QStringLiteral("hooks"))
        .toArray()
        .first()
        .toObject()
        .value(QStringLiteral("command"))
        .toString();
}

} // namespace

// Qt Test finds the private slots by name and runs a slot once per row of the slot with the same
// name plus _data, so such a pair has to be renamed together.
class TestRealClients : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void hookCommand_data();
    void hookCommand();
    void writerOfALargePrompt_data();
    void writerOfALargePrompt();
    void proxiesAndCurlrcAreLeftOut();

private:
    HookRun run(const Client &client, const QString &command, const QByteArray &input,
                const QString &home, const QString &project, const QProcessEnvironment &extra = {});
};

void TestRealClients::initTestCase()
{
    // A hook that exits early must show as a failed write, not kill the test.
    std::signal(SIGPIPE, SIG_IGN);
    // A missing shell fails the whole program: when initTestCase fails, Qt Test runs none of the
    // other test functions.
    for (const Client &client : clients()) {
        if (!QFileInfo(client.program).isExecutable()) {
            QFAIL(qPrintable(client.program + QStringLiteral(" is not installed")));
        }
    }
}

// Starts the command, feeds it the input and blocks in a local event loop until the process ends
// or 15 seconds pass. The program must be one that can start, which initTestCase checks. The
// caller has to look at finished before it trusts the exit code.
HookRun TestRealClients::run(const Client &client, const QString &command, const QByteArray &input,
                             const QString &home, const QString &project,
                             const QProcessEnvironment &extra)
{
    HookRun result;
    QProcess process;
    // Starts empty, so apart from PATH nothing of the test's own environment, such as a proxy
    // setting, reaches the shell.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    if (client.codex) {
        environment.insert(QStringLiteral("SHELL"), client.program);
    } else {
        environment.insert(QStringLiteral("CLAUDE_PROJECT_DIR"), project);
    }
    // Inserted last, so a value in extra replaces one of the same name set above.
    environment.insert(extra);
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(project);

    // The signals are connected before the start so that neither an early exit nor a write error
    // is missed. The loop is also what moves the input: QProcess buffers it and writes it out as
    // the pipe takes it.
    QEventLoop loop;
    connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
        if (error == QProcess::WriteError) {
            result.writeFailed = true;
        }
    });
    // The limit lies above the largest maxMs, 10000, so a run that is merely too slow still ends
    // by itself and is reported with its time.
    QTimer::singleShot(15000, &loop, &QEventLoop::quit);

    QElapsedTimer clock;
    clock.start();
    process.start(client.program, client.argsBeforeCommand + QStringList{command});
    // The agent writes the whole event and then closes the pipe.
    process.write(input);
    // The channel closes only after the buffered input has been written. Without it a script that
    // reads to end of file, as cat does, would wait until the time limit.
    process.closeWriteChannel();
    loop.exec();
    result.elapsedMs = clock.elapsed();
    // Read before the kill below, so a run that hit the time limit stays marked as unfinished.
    result.finished = process.state() == QProcess::NotRunning;
    if (!result.finished) {
        process.kill();
        // Waits for the killed process to be gone before its exit status and remaining output are
        // read.
        process.waitForFinished();
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

// Crosses the six clients with five situations, which makes 30 rows. A row covers two runs of the
// hook, one per event, and maxMs applies to a single run.
void TestRealClients::hookCommand_data()
{
    QTest::addColumn<int>("client");
    QTest::addColumn<QString>("server"); // "live", "none", "silent"
    QTest::addColumn<qsizetype>("inputSize");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("appFolderName");
    QTest::addColumn<qint64>("maxMs");

    const QList<Client> all = clients();
    for (int i = 0; i < all.size(); ++i) {
        const QByteArray name = all[i].name.toUtf8();
        QTest::newRow(name + ": delivers")
            << i << "live" << qsizetype(0) << "9F1C2B7A-0D4E-4C1B-8A77-3E5D6F708192"
            << "Brisklet" << qint64(10000);
        // The input exceeds what a pipe holds, so the writer depends on the script reading it
        // while it runs.
        QTest::newRow(name + ": 256 KB on stdin") << i << "live" << qsizetype(256 * 1024) << "tok-1"
                                                  << "Brisklet" << qint64(10000);
        // Any shell that expands the token or the folder name would create a file called pwned,
        // which the end of the test looks for. The quotes, the backslash and the spaces would
        // break a command line or script that quotes too weakly.
        QTest::newRow(name + ": shell characters in token and folder")
            << i << "live" << qsizetype(0) << "$(touch pwned);`touch pwned`'\"\\"
            << "Bris $(touch pwned) \"k\" `x` ~" << qint64(10000);
        // Nothing exists at the socket path, so connecting fails at once and the hook has to be
        // done within 1.5 seconds.
        QTest::newRow(name + ": no server") << i << "none" << qsizetype(0) << "tok-1"
                                            << "Brisklet" << qint64(1500);
        // The connection is accepted but no answer comes, so the hook has to give up by itself
        // within 2.5 seconds.
        QTest::newRow(name + ": server never answers") << i << "silent" << qsizetype(0) << "tok-1"
                                                       << "Brisklet" << qint64(2500);
    }
}

void TestRealClients::hookCommand()
{
    QFETCH(int, client);
    QFETCH(QString, server);
    QFETCH(qsizetype, inputSize);
    QFETCH(QString, token);
    QFETCH(QString, appFolderName);
    QFETCH(qint64, maxMs);

    // Declared before the servers and therefore destroyed after them: the folder goes only once
    // nothing listens on a socket inside it.
    QTemporaryDir dir;
    const QString home = dir.path() + QStringLiteral("/home");
    const QString project = dir.path() + QStringLiteral("/project");
    QDir().mkpath(home + QStringLiteral("/.claude"));
    QDir().mkpath(home + QStringLiteral("/.codex"));
    QDir().mkpath(project);

    // What is listening at the socket the hooks are told of.
    const QString socket = dir.path() + QStringLiteral("/run/brisklet/events.sock");
    // Made for every kind of server, so with "none" only the socket itself is missing, not its
    // folder.
    QVERIFY(QDir().mkpath(QFileInfo(socket).path()));
    std::unique_ptr<LocalHTTPServer> live;
    QLocalServer silent;
    // Keeps the accepted connections open while the hook waits. They are children of the silent
    // server, so a check that returns early still gets them freed.
    QList<QLocalSocket *> held;
    // Stays 0 unless a live server runs, which switches off the search for the port in the command
    // below.
    qint64 port = 0;
    if (server == QLatin1String("live")) {
        live = std::make_unique<LocalHTTPServer>(0, token);
        live->setLocalSocketPath(socket);
        live->start();
        QVERIFY2(live->isListening(), qPrintable(live->lastError()));
        port = live->listeningPort();
    } else if (server == QLatin1String("silent")) {
        QVERIFY(silent.listen(socket));
        // Called from the event loop inside run(), while the hook is running.
        connect(&silent, &QLocalServer::newConnection, &silent, [&] {
            while (QLocalSocket *connection = silent.nextPendingConnection()) {
                held.append(connection); // read nothing, answer nothing
            }
        });
    }

    const QString appFolder = dir.path() + QLatin1Char('/') + appFolderName;
    HookInstaller installer(home, appFolder);
    const HookInstaller::Result installed = installer.install();
    // An empty string means the endpoint file was written. The token and the socket path go into
    // the app folder, apart from the command line the installer wrote.
    QCOMPARE(HookEndpoint::writeSocket(appFolder, token, socket), QString());
    QVERIFY2(installed.errors.isEmpty(), qPrintable(installed.errors.join('\n')));
    const Client c = clients().at(client);
    const QString file =
        c.codex ? installer.configPath(AgentId::codex) : installer.configPath(AgentId::claudeCode);
    // The first install ran without this settings file. Once it holds an empty object, a second
    // install must report Claude Code as updated, or there would be no command to read. The file
    // is closed first so that its content is on disk.
    if (!c.codex) {
        // Claude Code's file must exist to be edited.
        QFile settings(file);
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("{}");
        settings.close();
        QVERIFY(installer.install().isUpdated(AgentId::claudeCode));
    }

    // Grows by one per run; its size is the number of events the spy must have by then.
    QList<LocalHTTPServer::Event> expected;
    std::unique_ptr<QSignalSpy> spy;
    if (live) {
        spy = std::make_unique<QSignalSpy>(live.get(), &LocalHTTPServer::eventReceived);
    }
    const QList<std::pair<QString, LocalHTTPServer::Event>> rows{
        {QStringLiteral("UserPromptSubmit"), LocalHTTPServer::Event::start},
        {QStringLiteral("Stop"), LocalHTTPServer::Event::stop}};
    for (const auto &[key, event] : rows) {
        const QString command = readCommand(file, key);
        QVERIFY2(command.contains(QStringLiteral("brisklet-hook.sh")), qPrintable(command));
        // With port 0 the search is skipped, since a lone "0" may well occur in a temporary path.
        QVERIFY(!command.contains(token) &&
                (port == 0 || !command.contains(QString::number(port))));
        const HookRun result = run(c, command, eventJson(key, project, inputSize), home, project);
        QVERIFY2(result.finished, "the hook did not finish");
        // The same for all three kinds of server. Claude Code takes exit code 2 of a prompt hook
        // as a block and its standard output as added context, so a failed delivery must show in
        // neither.
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.out, QByteArray());
        QCOMPARE(result.err, QByteArray());
        QVERIFY(!result.writeFailed);
        QVERIFY2(result.elapsedMs <= maxMs, qPrintable(QString::number(result.elapsedMs)));
        // The process can end before the server's signal reaches this thread, so the comparison is
        // retried with the event loop running.
        if (live) {
            expected.append(event);
            // Exactly one request per run, with the right path and token.
            QTRY_COMPARE(spy->size(), expected.size());
        }
    }
    if (live) {
        // The retried comparison stops at the first match; this pause gives a duplicate request
        // time to arrive before the final count.
        QTest::qWait(50);
        QCOMPARE(spy->size(), 2);
        QCOMPARE(spy->at(0).at(0).value<LocalHTTPServer::Event>(), LocalHTTPServer::Event::start);
        QCOMPARE(spy->at(1).at(0).value<LocalHTTPServer::Event>(), LocalHTTPServer::Event::stop);
    }
    // The shells run in the project folder, where a relative touch would land; the home folder is
    // checked in case a shell moved there.
    QVERIFY(!QFileInfo::exists(project + QStringLiteral("/pwned")));
    QVERIFY(!QFileInfo::exists(home + QStringLiteral("/pwned")));
    qDeleteAll(held);
}

// The agent writes the event to the hook's standard input and waits for it to finish. A script
// that exits without reading breaks that write once the event is larger than a pipe holds.
void TestRealClients::writerOfALargePrompt_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<bool>("broken");

    // Removes the one line that drains standard input. If the script's text changes and the line
    // is no longer found, replace does nothing, the write succeeds and this row fails, so the two
    // texts must be kept in step.
    QByteArray exitsEarly = HookInstaller::builtInScript();
    exitsEarly.replace("[ -t 0 ] || cat >/dev/null\n", "");
    QTest::newRow("script that does not read its input") << exitsEarly << true;
    QTest::newRow("installed script") << HookInstaller::builtInScript() << false;
}

void TestRealClients::writerOfALargePrompt()
{
    QFETCH(QByteArray, script);
    QFETCH(bool, broken);

    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/brisklet-hook.sh");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(script);
    file.close();
    // A newly created file has no execute permission, so it is added for the owner.
    QVERIFY(file.setPermissions(file.permissions() | QFile::ExeOwner));

    // Nobody listens: curl gives up at once and the script reaches its end quickly.
    QCOMPARE(HookEndpoint::writeSocket(dir.path(), QStringLiteral("tok"),
                                       dir.path() + QStringLiteral("/nobody.sock")),
             QString());

    const QString command = HookInstaller::commandLine(QStringLiteral("start"), path);
    // The shells share one row here, so the message at the end names the one that failed.
    for (const Client &client : clients()) {
        const HookRun result = run(
            client, command, eventJson(QStringLiteral("UserPromptSubmit"), dir.path(), 256 * 1024),
            dir.path(), dir.path());
        QVERIFY(result.finished);
        // Holds for both scripts: the early exit is a success to the shell and can be noticed only
        // by the side that writes.
        QCOMPARE(result.exitCode, 0);
        QVERIFY2(result.writeFailed == broken, qPrintable(client.name));
    }
}

// An agent's environment may name a proxy and the user's ~/.curlrc may add one, or headers of its
// own: the hook goes straight to Brisklet all the same, and the proxy never sees the token.
void TestRealClients::proxiesAndCurlrcAreLeftOut()
{
    QTemporaryDir dir;
    const QString token = QStringLiteral("tok-proxy");
    const QString socket = dir.path() + QStringLiteral("/run/brisklet/events.sock");
    LocalHTTPServer live(0, token);
    live.setLocalSocketPath(socket);
    live.start();
    QVERIFY2(live.isListening(), qPrintable(live.lastError()));
    // Created before the first hook runs, so it counts from zero.
    QSignalSpy events(&live, &LocalHTTPServer::eventReceived);

    QTcpServer proxy;
    QVERIFY(proxy.listen(QHostAddress::LocalHost, 0));
    // Counting connections is enough: a client must connect to the proxy before it can send it
    // anything.
    int proxied = 0;
    connect(&proxy, &QTcpServer::newConnection, &proxy, [&] {
        while (QTcpSocket *socket = proxy.nextPendingConnection()) {
            ++proxied;
            socket->setParent(&proxy);
        }
    });
    const QString proxyUrl = QStringLiteral("http://127.0.0.1:%1").arg(proxy.serverPort());
    QVERIFY(QDir().mkpath(dir.path()));
    QFile curlrc(dir.path() + QStringLiteral("/.curlrc"));
    QVERIFY(curlrc.open(QIODevice::WriteOnly));
    // The file lies in the folder run() sets as HOME, where curl looks for it. The wrong token is
    // a second trap: a request that picked it up could be refused, and the event count below would
    // fall short.
    curlrc.write("proxy = \"" + proxyUrl.toUtf8() + "\"\nheader = \"X-Brisklet-Token: wrong\"\n");
    curlrc.close();
    QProcessEnvironment extra;
    // curl reads http_proxy in lower case only but all_proxy in either case, so both spellings are
    // set.
    for (const char *name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) {
        extra.insert(QString::fromLatin1(name), proxyUrl);
    }

    const QString appFolder = dir.path() + QStringLiteral("/Brisklet");
    const HookInstaller installer(dir.path(), appFolder);
    QVERIFY(installer.install().errors.isEmpty());
    QCOMPARE(HookEndpoint::writeSocket(appFolder, token, socket), QString());
    const QString command = installer.commandLine(QStringLiteral("start"));
    for (const Client &client : clients()) {
        // The input is empty, so the pipe closes straight away; the event must be delivered
        // without any JSON.
        const HookRun result = run(client, command, {}, dir.path(), dir.path(), extra);
        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 0);
    }
    QTRY_COMPARE(events.size(), clients().size());
    // The proxy's connections are counted only while the event loop runs, so a late one gets its
    // chance before the check for zero.
    QTest::qWait(50);
    QCOMPARE(proxied, 0);
}

// Gives the test a QCoreApplication, which the sockets, processes and event loops need, without a
// display.
QTEST_GUILESS_MAIN(TestRealClients)
#include "tst_realclients.moc"
