/*
 * Runs a real LocalHTTPServer inside the test process and talks to it as a client would, over
 * loopback TCP and a Unix socket. What a test checks is the exact bytes answered, the events
 * emitted and the lines written to stderr, along with kernel state such as open descriptors,
 * listening sockets and file modes. The server answers from a thread of its own while its events
 * reach the main thread through the event loop, so a test runs that loop, by processEvents or a
 * QTRY macro, before it expects to see events. Where log lines are checked, stderr capture begins
 * before the server is built, so that lines from start() are caught as well.
 */
#include "LoopbackClient.h"
#include "PortHolder.h"
#include "agents/LocalHTTPServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <future>
#include <limits>
#include <poll.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>

using namespace std::chrono_literals;
using Event = LocalHTTPServer::Event;

namespace {

const QString testToken = QStringLiteral("0f3c9a7e-token");
const QByteArray okAnswer = loopback::answerBytes("200 OK", "ok");

// A port nobody listens on right now (the system's choice for a listener that is closed again).
quint16 freePort()
{
    QTcpServer probe;
    // Port 0 asks the system to pick a free port. The number is read before the probe's destructor
    // closes the listener, so the caller can then bind it.
    if (!probe.listen(QHostAddress::LocalHost, 0)) {
        return 0;
    }
    return probe.serverPort();
}

// Listening sockets on 127.0.0.1 at `port`, as the kernel lists them.
int listenersOn(quint16 port)
{
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray local =
        "0100007F:" + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    int count = 0;
    for (const QByteArray &line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // After simplified() the fields are slot, local address, remote address and state, where
        // 0A is the kernel's code for a listening socket. The size check skips the empty piece
        // after the last newline, and connections in other states on the same port are not
        // counted.
        if (fields.size() > 3 && fields[1] == local && fields[3] == "0A") {
            ++count;
        }
    }
    return count;
}

// Each thread of this process has a folder under /proc/self/task whose `comm` file holds its name
// and a newline, hence the trimming. A thread that ends between the listing and the open is simply
// passed over.
bool threadNamed(const QByteArray &name)
{
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name) {
            return true;
        }
    }
    return false;
}

QList<QByteArray> serverLines(const loopback::CapturedStderr &captured)
{
    QList<QByteArray> lines = captured.lines();
    // Anything else written to stderr meanwhile, by Qt or the test itself, would upset the exact
    // comparisons, so only lines with the program's own prefix stay, in their order.
    lines.removeIf([](const QByteArray &line) { return !line.startsWith("Brisklet: "); });
    return lines;
}

// The expected log line for one accepted event. The port is the one really listened on, which
// differs from the configured one when that is 0 or the server has moved.
QByteArray receivedLine(const char *event, quint16 port)
{
    return QByteArray("Brisklet: received agent event '") + event + "' on port " +
           QByteArray::number(port);
}

// Records every event with the thread it was emitted on. The connection is direct, so the
// receiver runs where the signal is emitted: a queued one would move a signal emitted on the
// server's thread over to the main thread and hide where it came from.
struct Recorder
{
    // The lambda keeps `this`, so a Recorder has to stay where it was built for as long as events
    // can arrive.
    explicit Recorder(LocalHTTPServer &server)
    {
        QObject::connect(
            &server, &LocalHTTPServer::eventReceived, &server,
            [this](Event event) {
                events.append(event);
                // Once false this stays false, so a single event on the wrong thread is still
                // visible after many on the right one.
                onMainThread = onMainThread && QThread::currentThread() == qApp->thread();
            },
            Qt::DirectConnection);
    }
    QList<Event> events;
    bool onMainThread = true;
};

} // namespace

// The class holds no state: each test builds its own server, and a `_data` slot fills the table
// that its partner reads with QFETCH, one run per row.
class TestLocalHTTPServer : public QObject
{
    Q_OBJECT

private slots:
    void answersOverTheSocket_data();
    void answersOverTheSocket();
    void eventsArriveInOrderOnTheMainThread();
    void eventWithoutReceiverIsAnsweredAndLogged();
    void startTwiceKeepsOneListener();
    void portTakenIsReported();
    void heldPortMovesWithinTheRange_data();
    void heldPortMovesWithinTheRange();
    void everyPortOfTheRangeHeld();
    void socketFolderIsTheUsersAlone_data();
    void socketFolderIsTheUsersAlone();
    void socketOfAnEarlierRunIsReplaced();
    void portOutOfRangeIsReported_data();
    void portOutOfRangeIsReported();
    void silentConnectionIsClosed();
    void halfClosedWithoutARequestIsAnswered();
    void connectionLimit();
    void silentFloodLocksNoHookOut();
    void answersWhileTheMainThreadIsBlocked();
    void destroyedWithOpenConnections();
};

// `isEvent` is true only for the authorised event; all other rows must leave no event and no log
// line behind, whatever their answer.
void TestLocalHTTPServer::answersOverTheSocket_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("isEvent");

    QTest::newRow("health") << loopback::healthRequest << okAnswer << false;
    QTest::newRow("start") << loopback::eventRequest("start", testToken.toUtf8()) << okAnswer
                           << true;
    // The token has the right length and differs only in the case of its last letter, so a
    // comparison that ignores case or stops early would let it through.
    QTest::newRow("wrong token") << loopback::eventRequest("start", "0f3c9a7e-tokeN")
                                 << loopback::answerBytes("401 Unauthorized", "unauthorized")
                                 << false;
    QTest::newRow("no token") << QByteArray("POST /event/stop HTTP/1.1\r\nHost: x\r\n\r\n")
                              << loopback::answerBytes("401 Unauthorized", "unauthorized") << false;
    QTest::newRow("unknown path") << QByteArray("GET /favicon.ico HTTP/1.1\r\n\r\n")
                                  << loopback::answerBytes("404 Not Found", "not found") << false;
    // The byte 0xFE cannot occur in UTF-8. The request line alone would earn a 200, so the 400
    // shows that the whole request is checked before it is routed.
    QTest::newRow("not UTF-8") << QByteArray("GET /health HTTP/1.1\r\nX: \xfe\r\n\r\n")
                               << loopback::answerBytes("400 Bad Request", "bad request") << false;
}

void TestLocalHTTPServer::answersOverTheSocket()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, answer);
    QFETCH(bool, isEvent);

    QTemporaryDir dir;
    // The `brisklet` folder does not exist yet; the server has to make it before it can bind the
    // socket.
    const QString socket =
        dir.filePath(QStringLiteral("brisklet/") + QLatin1String(LocalHTTPServer::socketFileName));
    loopback::CapturedStderr captured;
    LocalHTTPServer server(0, testToken);
    server.setLocalSocketPath(socket);
    Recorder recorder(server);
    server.start();
    QVERIFY(server.isListening());
    QVERIFY(server.lastError().isEmpty());
    QVERIFY(server.listeningPort() != 0);

    // The same protocol on the TCP port and through the Unix socket.
    QCOMPARE(loopback::exchange(server.listeningPort(), request), answer);
    QCOMPARE(loopback::exchangeThrough(QFile::encodeName(socket), request), answer);
    QVERIFY(threadNamed("com.brisklet.ht")); // the kernel keeps 15 characters of the name

    // The event, if any, was posted before the answer went out.
    QCoreApplication::processEvents();
    // Two, because the same request went out once over TCP and once through the Unix socket, and
    // each accepted one gives one event and one log line.
    QCOMPARE(recorder.events.size(), isEvent ? 2 : 0);
    QCOMPARE(serverLines(captured).size(), isEvent ? 2 : 0);
}

void TestLocalHTTPServer::eventsArriveInOrderOnTheMainThread()
{
    const quint16 port = freePort();
    loopback::CapturedStderr captured;
    LocalHTTPServer server(port, testToken);
    Recorder recorder(server);
    server.start();
    QCOMPARE(server.listeningPort(), port);

    // Equal events stand next to each other in both kinds, so a server that merged repeats would
    // be caught as well as one that reordered them.
    const QList<Event> sent = {Event::start, Event::stop,  Event::stop,
                               Event::start, Event::start, Event::stop};
    QList<QByteArray> expectedLines;
    for (Event event : sent) {
        const QByteArray raw = LocalHTTPServer::rawValue(event).toUtf8();
        // Each exchange waits for its answer before the next begins, so the order of sending is
        // also the order in which the server takes the requests.
        QCOMPARE(loopback::exchange(port, loopback::eventRequest(raw, testToken.toUtf8())),
                 okAnswer);
        expectedLines.append(receivedLine(raw.constData(), port));
    }
    // Retrying runs the event loop, which is what delivers the events still queued for the main
    // thread.
    QTRY_COMPARE(recorder.events, sent);
    QVERIFY(recorder.onMainThread);
    QCOMPARE(serverLines(captured), expectedLines);
}

// Nothing is connected to the signal here: the answer and the log line must not depend on anybody
// listening for events.
void TestLocalHTTPServer::eventWithoutReceiverIsAnsweredAndLogged()
{
    const quint16 port = freePort();
    loopback::CapturedStderr captured;
    LocalHTTPServer server(port, testToken);
    server.start();
    QCOMPARE(loopback::exchange(port, loopback::eventRequest("stop", testToken.toUtf8())),
             okAnswer);
    QCoreApplication::processEvents();
    QCOMPARE(serverLines(captured), QList<QByteArray>{receivedLine("stop", port)});
}

void TestLocalHTTPServer::startTwiceKeepsOneListener()
{
    const quint16 port = freePort();
    LocalHTTPServer server(port, testToken);
    QCOMPARE(server.lastError(), QStringLiteral("not started"));
    server.start();
    server.start();
    QVERIFY(server.isListening());
    // Asking the kernel is the point: with a second listener, requests would still be answered and
    // an exchange alone would not reveal it.
    QCOMPARE(listenersOn(port), 1);
    QCOMPARE(loopback::exchange(port, loopback::healthRequest), okAnswer);

    server.stop();
    QVERIFY(!server.isListening());
    QCOMPARE(server.lastError(), QStringLiteral("stopped"));
    QCOMPARE(listenersOn(port), 0);
    // Once stopped, the port must refuse new connections, not merely leave them unanswered.
    QCOMPARE(loopback::connectTo(port), -1);

    server.start();
    // A stopped server can be started again on the same port, even though it has only just served
    // a connection there.
    QCOMPARE(listenersOn(port), 1);
    QCOMPARE(loopback::exchange(port, loopback::healthRequest), okAnswer);
}

void TestLocalHTTPServer::portTakenIsReported()
{
    // The holder listens until the test ends. No fallback ports are set, so the server must fail
    // instead of moving.
    QTcpServer holder;
    QVERIFY(holder.listen(QHostAddress::LocalHost, 0));
    const quint16 port = holder.serverPort();

    loopback::CapturedStderr captured;
    LocalHTTPServer server(port, testToken);
    server.start();
    QVERIFY(!server.isListening());
    QVERIFY(!server.lastError().isEmpty());
    QCOMPARE(server.listeningPort(), quint16(0));
    // The log line ends with the same text that lastError() gives, so the two have to be kept in
    // step.
    QCOMPARE(serverLines(captured),
             QList<QByteArray>{"Brisklet: failed to start HTTP server on port " +
                               QByteArray::number(port) + ": " + server.lastError().toUtf8()});
}

void TestLocalHTTPServer::heldPortMovesWithinTheRange_data()
{
    QTest::addColumn<bool>("anotherUser");
    QTest::newRow("another program of this user") << false;
    QTest::newRow("a program of another user") << true;
}

void TestLocalHTTPServer::heldPortMovesWithinTheRange()
{
    QFETCH(bool, anotherUser);
    // The holder can only run under another user's id when the test itself runs as root, so that
    // row is skipped otherwise.
    if (anotherUser && !ports::canActAsAnotherUser()) {
        QSKIP("acting as another user needs root");
    }
    // A range of four free ports: the stored one and two others held, so the server can only
    // end up on the fourth, the one free port.
    std::vector<std::unique_ptr<QTcpServer>> held;
    const quint16 first = ports::freeRange(4, &held);
    QVERIFY(first != 0);
    // With first = 40000 the range is 40000 to 40003: 40001 is the stored port, 40002 is the free
    // one, and 40000 and 40003 stay occupied by held[0] and held[3].
    const quint16 stored = quint16(first + 1);
    const quint16 freeOne = quint16(first + 2);
    held[1].reset();
    held[2].reset();
    // The holder needs the stored port for itself, so held[1] had to be released first.
    ports::PortHolder holder(stored, anotherUser ? ports::PortHolder::nobody : ::geteuid());
    QVERIFY2(holder.start(), holder.errors().constData());

    loopback::CapturedStderr captured;
    LocalHTTPServer server(stored, testToken);
    // Both ends belong to the range, here first to first + 3, and it has to be set before start()
    // for the search to use it.
    server.setFallbackPorts({first, quint16(first + 3)});
    Recorder recorder(server);
    server.start();
    QVERIFY2(server.isListening(), qPrintable(server.lastError()));
    QVERIFY(server.hasMoved());
    // port() goes on giving the configured number after a move; the one to connect to comes from
    // listeningPort().
    QCOMPARE(server.port(), qint64(stored));
    QCOMPARE(server.listeningPort(), freeOne);
    QCOMPARE(loopback::exchange(freeOne, loopback::eventRequest("start", testToken.toUtf8())),
             okAnswer);
    QTRY_COMPARE(recorder.events, QList<Event>{Event::start});
    // The move is logged before any event, and the event's line already names the new port. The
    // extra parentheses keep the macro from splitting the list at its commas.
    QCOMPARE(serverLines(captured),
             (QList<QByteArray>{"Brisklet: port " + QByteArray::number(stored) +
                                    " is in use; listening on port " + QByteArray::number(freeOne),
                                receivedLine("start", freeOne)}));
    // Whatever holds the stored port must not have been sent anything, since an event request
    // carries the token.
    QVERIFY(holder.received().isEmpty());

    // A restart stays where it moved to, even once the stored port is free again.
    server.start();
    QCOMPARE(server.listeningPort(), freeOne);
    QVERIFY(server.hasMoved());
}

// Unlike the test before, nothing in `held` is released, so the stored port and both others stay
// occupied and the search runs out.
void TestLocalHTTPServer::everyPortOfTheRangeHeld()
{
    std::vector<std::unique_ptr<QTcpServer>> held;
    const quint16 first = ports::freeRange(3, &held);
    QVERIFY(first != 0);
    LocalHTTPServer server(first, testToken);
    server.setFallbackPorts({first, quint16(first + 2)});
    server.start();
    QCOMPARE(server.state(), LocalHTTPServer::State::failed);
    QVERIFY(!server.hasMoved());
    // One arg() call replaces both places marked %1: with first = 40000 the text reads "port 40000
    // is in use, and so is every port from 40000 to 40002".
    QCOMPARE(server.lastError(), QStringLiteral("port %1 is in use, and so is every port from %1 "
                                                "to %2")
                                     .arg(first)
                                     .arg(first + 2));
}

void TestLocalHTTPServer::socketFolderIsTheUsersAlone_data()
{
    QTest::addColumn<QString>("setUp");
    QTest::addColumn<bool>("listens");
    QTest::newRow("missing: made for the user alone") << "missing" << true;
    QTest::newRow("open to others: closed") << "open" << true;
    QTest::newRow("a link to a folder of ours") << "link" << false;
    QTest::newRow("a file in its place") << "file" << false;
    QTest::newRow("another user's") << "foreign" << false;
}

void TestLocalHTTPServer::socketFolderIsTheUsersAlone()
{
    QFETCH(QString, setUp);
    QFETCH(bool, listens);
    if (setUp == QLatin1String("foreign") && !ports::canActAsAnotherUser()) {
        QSKIP("a folder of another user needs root to make");
    }
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("run/brisklet"));
    const QByteArray native = QFile::encodeName(folder);
    // In the "missing" case the parent `run` is absent too, so the server has to create both
    // levels.
    if (setUp != QLatin1String("missing")) {
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("run"))));
    }
    if (setUp == QLatin1String("open") || setUp == QLatin1String("foreign")) {
        QCOMPARE(::mkdir(native.constData(), 0777), 0);
        // mkdir's mode is cut by the umask, so that 0777 becomes 0755 under a umask of 022; chmod
        // sets the full mode whatever the umask is.
        QCOMPARE(::chmod(native.constData(), 0777), 0);
    }
    if (setUp == QLatin1String("foreign")) {
        // The folder stays writable by everyone, so binding a socket in it would succeed. The
        // refusal therefore has to come from looking at the owner.
        QCOMPARE(::chown(native.constData(), ports::PortHolder::nobody, ports::PortHolder::nobody),
                 0);
    }
    if (setUp == QLatin1String("link")) {
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("elsewhere"))));
        // The target is an ordinary folder of this user, so a check that followed the link would
        // find nothing wrong with it.
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("elsewhere")), folder));
    }
    if (setUp == QLatin1String("file")) {
        QFile file(folder);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    const QString socket = folder + QStringLiteral("/events.sock");
    loopback::CapturedStderr captured;
    LocalHTTPServer server(0, testToken);
    server.setLocalSocketPath(socket);
    server.start();
    // The TCP listener is up either way.
    QVERIFY(server.listeningPort() != 0);
    // isListening() speaks for both listeners: it is false when the socket cannot be set up, even
    // with the TCP port open.
    QCOMPARE(server.isListening(), listens);
    if (!listens) {
        QCOMPARE(server.state(), LocalHTTPServer::State::failed);
        QVERIFY(server.lastError().contains(QDir::toNativeSeparators(folder)));
        QCOMPARE(serverLines(captured),
                 QList<QByteArray>{"Brisklet: failed to start HTTP server on " + native +
                                   "/events.sock: " + server.lastError().toUtf8()});
        QVERIFY(!QFileInfo::exists(socket));
        // For the link case this looks behind the link, where a bind that followed it would have
        // left its socket.
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("elsewhere/events.sock"))));
        return;
    }
    struct stat info
    {};
    // lstat does not follow links, so a link put in the folder's place would fail the directory
    // check below.
    QCOMPARE(::lstat(native.constData(), &info), 0);
    QVERIFY(S_ISDIR(info.st_mode));
    // In the "open" case the folder began as 0777, so this shows that start() narrows an existing
    // folder as well as making new ones private.
    QCOMPARE(info.st_mode & 0777, mode_t(0700));
    QCOMPARE(loopback::exchangeThrough(QFile::encodeName(socket), loopback::healthRequest),
             okAnswer);
    // Stopped, it leaves no socket to connect to.
    server.stop();
    QVERIFY(!QFileInfo::exists(socket));
}

void TestLocalHTTPServer::socketOfAnEarlierRunIsReplaced()
{
    QTemporaryDir dir;
    const QString socket = dir.filePath(QStringLiteral("brisklet/events.sock"));
    // What a run that ended without closing its socket (a crash) leaves: the file, and nobody
    // listening on it.
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("brisklet"))));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(socket);
    // The address was zero-filled, so the copied path stays NUL-terminated as long as it is
    // shorter than sun_path, which has 108 bytes on Linux.
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    // bind creates the file, and closing the descriptor does not remove it. A second plain bind to
    // that path would fail with "address in use", so the server has to clear the old file first.
    QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ::close(fd);
    QVERIFY(QFileInfo::exists(socket));

    LocalHTTPServer server(0, testToken);
    server.setLocalSocketPath(socket);
    server.start();
    QVERIFY2(server.isListening(), qPrintable(server.lastError()));
    QCOMPARE(loopback::exchangeThrough(native, loopback::healthRequest), okAnswer);
}

// Cut to 16 bits, these values would pass for valid ports: -1 becomes 65535 and 65536 becomes 0.
// The range must be checked on the full 64-bit number.
void TestLocalHTTPServer::portOutOfRangeIsReported_data()
{
    QTest::addColumn<qint64>("port");
    QTest::newRow("-1") << qint64(-1);
    QTest::newRow("65536") << qint64(65536);
    QTest::newRow("largest") << std::numeric_limits<qint64>::max();
    QTest::newRow("smallest") << std::numeric_limits<qint64>::min();
}

void TestLocalHTTPServer::portOutOfRangeIsReported()
{
    QFETCH(qint64, port);
    loopback::CapturedStderr captured;
    LocalHTTPServer server(port, testToken);
    server.start();
    QVERIFY(!server.isListening());
    QCOMPARE(server.lastError(), QStringLiteral("the port is outside 0 to 65535"));
    // The log shows the number as it was configured, not a shortened form of it.
    QCOMPARE(serverLines(captured),
             QList<QByteArray>{"Brisklet: failed to start HTTP server on port " +
                               QByteArray::number(port) + ": the port is outside 0 to 65535"});
}

void TestLocalHTTPServer::silentConnectionIsClosed()
{
    LocalHTTPServer server(0, testToken, 300ms);
    server.start();
    const quint16 port = server.listeningPort();

    const int silent = loopback::connectTo(port);
    QVERIFY(silent >= 0);
    QElapsedTimer clock;
    clock.start();
    bool closed = false;
    // A peer that sends nothing is dropped without a single byte of answer.
    QCOMPARE(loopback::readUntilClosed(silent, 10s, &closed), QByteArray());
    QVERIFY(closed);
    // The limit is 300 ms, but this clock starts only after the connection is made, so 200 ms
    // leaves room for that gap and for timer slack.
    QVERIFY2(clock.elapsed() >= 200, "closed before its time limit");
    ::close(silent);

    // A client that is slow but within the limit is answered as usual.
    const int slow = loopback::connectTo(port);
    QVERIFY(slow >= 0);
    std::this_thread::sleep_for(50ms);
    QVERIFY(loopback::sendAll(slow, loopback::healthRequest));
    QCOMPARE(loopback::readUntilClosed(slow, 10s), okAnswer);
    ::close(slow);
}

void TestLocalHTTPServer::halfClosedWithoutARequestIsAnswered()
{
    // Sending nothing and ending its side is an empty request, and gets that answer at once.
    LocalHTTPServer server(0, testToken);
    server.start();
    // Counted after start(), so the server's own standing descriptors are included and only those
    // of the connection have to go away again.
    const int descriptorsBefore = loopback::openDescriptors();
    const int fd = loopback::connectTo(server.listeningPort());
    QVERIFY(fd >= 0);
    // This ends only the sending side; the client can still read the answer.
    QCOMPARE(::shutdown(fd, SHUT_WR), 0);
    bool closed = false;
    // End of input counts as a malformed request and is answered, unlike mere silence, which is
    // cut off at the time limit with nothing sent.
    QCOMPARE(loopback::readUntilClosed(fd, 10s, &closed),
             loopback::answerBytes("400 Bad Request", "bad request"));
    QVERIFY(closed);
    ::close(fd);
    // The server's spare descriptor went with the connection.
    QTRY_COMPARE(loopback::openDescriptors(), descriptorsBefore);

    // A peer that sends its request and ends its side at once gets the answer to that request.
    const int eager = loopback::connectTo(server.listeningPort());
    QVERIFY(loopback::sendAll(eager, loopback::healthRequest));
    QCOMPARE(::shutdown(eager, SHUT_WR), 0);
    QCOMPARE(loopback::readUntilClosed(eager, 10s), okAnswer);
    ::close(eager);
}

void TestLocalHTTPServer::connectionLimit()
{
    // Counted before the server exists, so the comparison after the inner block also covers what
    // its destructor has to give back.
    const int descriptorsBefore = loopback::openDescriptors();
    {
        LocalHTTPServer server(0, testToken, 1500ms);
        server.start();
        const quint16 port = server.listeningPort();

        QList<int> silent;
        for (int i = 0; i < LocalHTTPServer::maxOpenConnections; ++i) {
            silent.append(loopback::connectTo(port));
            QVERIFY(silent.last() >= 0);
        }
        // The 65th gets its answer: the oldest silent peer made room for it.
        QCOMPARE(loopback::exchange(port, loopback::healthRequest), okAnswer);
        bool closed = false;
        // Connections are accepted in the order they were made, so the first in the list is the
        // oldest, and it is closed without an answer.
        QCOMPARE(loopback::readUntilClosed(silent.first(), 10s, &closed), QByteArray());
        QVERIFY(closed);
        for (int fd : std::as_const(silent)) {
            ::close(fd);
        }
    }
    QTRY_COMPARE(loopback::openDescriptors(), descriptorsBefore);
}

// Another local user keeps the table full of silent peers, opening a new one whenever the server
// drops one: the hooks' events still all arrive, in the order they were sent.
void TestLocalHTTPServer::silentFloodLocksNoHookOut()
{
    LocalHTTPServer server(0, testToken);
    Recorder recorder(server);
    server.start();
    const quint16 port = server.listeningPort();

    std::atomic<bool> stop = false;
    std::atomic<int> reopened = 0;
    std::thread flood([&] {
        QList<pollfd> peers;
        // 200 peers are far more than the server keeps open at once, so its table stays full and
        // newcomers keep pushing others out.
        for (int i = 0; i < 200; ++i) {
            peers.append({loopback::connectTo(port), POLLIN, 0});
        }
        // poll waits at most 20 ms, so the loop soon notices `stop` even when nothing happens on
        // its sockets.
        while (!stop) {
            ::poll(peers.data(), nfds_t(peers.size()), 20);
            for (pollfd &peer : peers) {
                // A negative descriptor is a connect that failed and is tried again; poll ignores
                // such entries. POLLIN here means the server closed the connection, as a silent
                // peer has no data to expect.
                if (peer.fd < 0 || (peer.revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
                    if (peer.fd >= 0) {
                        ::close(peer.fd);
                    }
                    peer = {loopback::connectTo(port), POLLIN, 0};
                    ++reopened;
                }
            }
        }
        for (const pollfd &peer : std::as_const(peers)) {
            ::close(peer.fd);
        }
    });
    // Declared after the thread, the guard runs before the thread's destructor, which would end
    // the program if the thread were still joinable. It also covers the early returns of the
    // QCOMPARE and QTRY macros.
    const auto endFlood = qScopeGuard([&] {
        stop = true;
        flood.join();
    });
    // The events start only once more than 100 peers have been reopened, when the server is
    // already under the flood.
    QTRY_VERIFY(reopened > 100);

    QList<Event> sent;
    for (int i = 0; i < 100; ++i) {
        const Event event = i % 2 == 0 ? Event::start : Event::stop;
        sent.append(event);
        // There is no retry: each event must be answered at the first attempt, despite the full
        // table.
        QCOMPARE(loopback::exchange(port,
                                    loopback::eventRequest(event == Event::start ? "start" : "stop",
                                                           testToken.toUtf8())),
                 okAnswer);
    }
    // Waiting for the count first lets the loop deliver everything; the next line then compares
    // the order once.
    QTRY_COMPARE(recorder.events.size(), sent.size());
    QCOMPARE(recorder.events, sent);
}

void TestLocalHTTPServer::answersWhileTheMainThreadIsBlocked()
{
    LocalHTTPServer server(0, testToken);
    Recorder recorder(server);
    server.start();
    const quint16 port = server.listeningPort();

    // The main thread waits without running its event loop while a client is served.
    auto answers = std::async(std::launch::async, [port] {
        return QList<QByteArray>{
            loopback::exchange(port, loopback::healthRequest),
            loopback::exchange(port, loopback::eventRequest("start", testToken.toUtf8()))};
    });
    // wait_for blocks without running the event loop, so a server that needed the main thread to
    // accept, route or answer would leave this to time out.
    QCOMPARE(answers.wait_for(30s), std::future_status::ready);
    QCOMPARE(answers.get(), (QList<QByteArray>{okAnswer, okAnswer}));
    QVERIFY(recorder.events.isEmpty()); // not delivered while the main thread was busy
    // Now the event loop runs again, and the event that was queued meanwhile arrives, once.
    QTRY_COMPARE(recorder.events, QList<Event>{Event::start});
}

void TestLocalHTTPServer::destroyedWithOpenConnections()
{
    // Held by pointer so that the test can destroy the server while the client's connection is
    // still open.
    auto server = std::make_unique<LocalHTTPServer>(0, testToken);
    server->start();
    const int fd = loopback::connectTo(server->listeningPort());
    QVERIFY(fd >= 0);
    // Make sure the server has taken the connection before it goes.
    std::this_thread::sleep_for(50ms);
    // The destructor has to finish although a peer is still connected, and close that connection:
    // the client then reads the end of the stream with no bytes before it.
    server.reset();
    bool closed = false;
    QCOMPARE(loopback::readUntilClosed(fd, 10s, &closed), QByteArray());
    QVERIFY(closed);
    ::close(fd);
}

// This main makes a QCoreApplication without any GUI, which supplies the event loop that queued
// events need.
QTEST_GUILESS_MAIN(TestLocalHTTPServer)
#include "tst_localhttpserver.moc"
