#include "agents/LocalHTTPServer.h"

#include "agents/RequestRouter.h"
#include "agents/RuntimeFolder.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QHash>
#include <QHostAddress>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMutexLocker>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// One read per connection, of whatever the first delivery holds up to this many bytes.
constexpr qint64 maxRequestBytes = 65536;
constexpr int listenBacklog = 256;
// How long a connection must have been silent before a newcomer at the limit may push it out.
constexpr std::chrono::milliseconds silentBeforeEviction{25};
// After an accept failure (typically too many open files) Qt stops accepting for good; this is
// how long the listener rests before it tries again.
constexpr std::chrono::milliseconds acceptRetryDelay{100};

// Diagnostic lines go to standard error as they are, one write each, so lines written from the
// server's thread never interleave with others and a '%' in them is never taken as a format.
void writeLogLine(QByteArray line)
{
    line += '\n';
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    std::fflush(stderr);
}

// The few things a TCP connection and a Unix socket connection do differently; everything else
// is the same for both, as it is the same protocol.
int descriptorOf(QIODevice *peer)
{
    if (auto *tcp = qobject_cast<QTcpSocket *>(peer)) {
        return int(tcp->socketDescriptor());
    }
    return int(static_cast<QLocalSocket *>(peer)->socketDescriptor());
}

void abortPeer(QIODevice *peer)
{
    if (auto *tcp = qobject_cast<QTcpSocket *>(peer)) {
        tcp->abort();
    } else {
        static_cast<QLocalSocket *>(peer)->abort();
    }
}

// Sends what was written and closes once it is out.
void endPeer(QIODevice *peer)
{
    if (auto *tcp = qobject_cast<QTcpSocket *>(peer)) {
        tcp->flush();
        tcp->disconnectFromHost();
    } else {
        auto *local = static_cast<QLocalSocket *>(peer);
        local->flush();
        local->disconnectFromServer();
    }
}

bool isClosed(QIODevice *peer)
{
    if (auto *tcp = qobject_cast<QTcpSocket *>(peer)) {
        return tcp->state() == QAbstractSocket::UnconnectedState;
    }
    return static_cast<QLocalSocket *>(peer)->state() == QLocalSocket::UnconnectedState;
}

// The peer ended its side of the connection (rather than the deadline or an error ending it).
bool peerEndedIt(QIODevice *peer)
{
    if (auto *tcp = qobject_cast<QTcpSocket *>(peer)) {
        return tcp->error() == QAbstractSocket::RemoteHostClosedError;
    }
    return static_cast<QLocalSocket *>(peer)->error() == QLocalSocket::PeerClosedError;
}

} // namespace

/// The part of the server that lives on its own thread: the listener and every connection.
class LocalHTTPServerWorker : public QObject
{
public:
    explicit LocalHTTPServerWorker(LocalHTTPServer *owner) : m_owner(owner) {}

    void listen();
    void stopListening();
    void shutdown();

private:
    /// Binds 127.0.0.1 at `port`; the listener, or none with the reason in `reason` and whether
    /// another program holds the port in `taken`.
    QTcpServer *bind(quint16 port, QString *reason = nullptr, bool *taken = nullptr);
    /// A listener on a port of the fallback range that no other program holds, drawn at random
    /// among them; none when every one of them is held.
    QTcpServer *bindFreePortOf(LocalHTTPServer::PortRange range, quint16 skip);
    void listenTcp();
    void listenLocal();
    void acceptPending(QTcpServer *listener);
    void acceptPendingLocal();
    /// Whether a newcomer may be accepted now; at the limit the oldest silent connection goes,
    /// and with none such the newcomers wait.
    bool makeRoom();
    void admit(QIODevice *socket);
    void serve(QIODevice *socket);
    void answer(QIODevice *socket, QTimer *deadline);
    void finish(QIODevice *socket, QTimer *deadline);
    void fail(const QByteArray &where, const QString &reason);
    void answerEmptyRequest(QIODevice *socket);
    void releaseSpare(QIODevice *socket);
    /// Closes the connection open longest that has sent nothing for a while; false when there is
    /// none such.
    bool evictOldestSilent();
    /// At the limit with nobody to close: newcomers wait in the kernel's queue, in their order,
    /// until a connection ends or the oldest silent one may go.
    void waitForRoom();

    // The owner outlives the worker: its destructor shuts the worker down and joins the thread.
    LocalHTTPServer *const m_owner;
    QTcpServer *m_listener = nullptr;
    QLocalServer *m_localListener = nullptr;
    // The port drawn from the fallback range, or moved to there when the configured one was
    // held; a restart listens there again.
    std::optional<quint16> m_chosen;
    bool m_moved = false;
    bool m_failed = false;
    // Connections whose descriptor is still open, oldest first; what the connection limit counts.
    QList<QIODevice *> m_open;
    // Those of them that have not been read yet, with the time they were accepted.
    QHash<QIODevice *, QDeadlineTimer> m_unread;
    bool m_waitingForRoom = false;
    // A second descriptor of each connection not answered yet. Qt closes its own as soon as it
    // reads the peer's end of stream, so a peer that sends nothing and half-closes could not be
    // answered through the socket object; through this one it can.
    QHash<QIODevice *, int> m_spare;
};

void LocalHTTPServerWorker::listen()
{
    stopListening();
    m_failed = false;
    listenTcp();
    listenLocal();
    if (!m_failed) {
        m_owner->setState(LocalHTTPServer::State::listening, m_listener->serverPort(), m_moved,
                          QString());
    }
}

QTcpServer *LocalHTTPServerWorker::bind(quint16 port, QString *reason, bool *taken)
{
    auto *listener = new QTcpServer(this);
    // Room in the kernel's queue for a burst of connections beyond those open: Qt's default of
    // 50 is less than the connection limit, and a full queue drops handshakes that clients then
    // only retry after a second.
    listener->setListenBacklogSize(listenBacklog);
    // Qt sets SO_REUSEADDR on listening sockets, so a restart on the same port binds at once,
    // and still no second listener can bind a port that one listens on.
    if (!listener->listen(QHostAddress::LocalHost, port)) {
        if (reason) {
            *reason = listener->errorString();
        }
        if (taken) {
            *taken = listener->serverError() == QAbstractSocket::AddressInUseError;
        }
        delete listener;
        return nullptr;
    }
    return listener;
}

QTcpServer *LocalHTTPServerWorker::bindFreePortOf(LocalHTTPServer::PortRange range, quint16 skip)
{
    QList<quint16> ports;
    for (int port = range.first; port <= range.last; ++port) {
        if (port != skip) {
            ports.append(quint16(port));
        }
    }
    // Tried in a random order, so the first that binds is drawn evenly among the free ones;
    // binding is the test, so a port another program takes meanwhile is simply passed over.
    std::shuffle(ports.begin(), ports.end(), *QRandomGenerator::system());
    for (const quint16 port : std::as_const(ports)) {
        if (QTcpServer *listener = bind(port)) {
            return listener;
        }
    }
    return nullptr;
}

void LocalHTTPServerWorker::listenTcp()
{
    const qint64 configured = m_owner->m_port;
    const std::optional<LocalHTTPServer::PortRange> range = m_owner->m_fallbackPorts;
    QTcpServer *listener = nullptr;
    QString reason;
    quint16 port = 0;
    if (m_chosen) {
        // A restart stays where the hooks were told to go.
        port = *m_chosen;
        listener = bind(port, &reason);
    } else if (range && (m_owner->m_drawFirstPort || configured <= 0 || configured > 65535)) {
        // A first launch, or a port no listener can have (a hand-edited state file): a port of
        // the range. A configured one from the range was drawn from it already: kept when it is
        // free, the draw stays even among the free ports.
        if (configured >= range->first && configured <= range->last) {
            listener = bind(quint16(configured));
        }
        if (!listener) {
            listener = bindFreePortOf(*range, 0);
        }
        if (listener) {
            m_chosen = listener->serverPort();
        } else {
            reason = LocalHTTPServer::tr("every port from %1 to %2 is in use")
                         .arg(range->first)
                         .arg(range->last);
        }
    } else if (configured < 0 || configured > 65535) {
        fail("port " + QByteArray::number(configured),
             LocalHTTPServer::tr("the port is outside 0 to 65535"));
        return;
    } else {
        port = quint16(configured);
        bool taken = false;
        listener = bind(port, &reason, &taken);
        if (!listener && taken && range && port != 0) {
            listener = bindFreePortOf(*range, port);
            if (listener) {
                m_chosen = listener->serverPort();
                m_moved = true;
                writeLogLine("Brisklet: port " + QByteArray::number(port) +
                             " is in use; listening on port " + QByteArray::number(*m_chosen));
            } else {
                reason =
                    LocalHTTPServer::tr("port %1 is in use, and so is every port from %2 to %3")
                        .arg(port)
                        .arg(range->first)
                        .arg(range->last);
            }
        }
    }
    if (!listener) {
        fail(port != 0 || !range ? "port " + QByteArray::number(port)
                                 : "ports " + QByteArray::number(range->first) + " to " +
                                       QByteArray::number(range->last),
             reason);
        return;
    }
    connect(listener, &QTcpServer::newConnection, this,
            [this, listener] { acceptPending(listener); });
    connect(listener, &QTcpServer::acceptError, listener, [listener] {
        QTimer::singleShot(acceptRetryDelay, listener, [listener] { listener->resumeAccepting(); });
    });
    m_listener = listener;
}

void LocalHTTPServerWorker::listenLocal()
{
    const QString path = m_owner->m_socketPath;
    if (path.isEmpty()) {
        return;
    }
    const QByteArray where = QFile::encodeName(path);
    const QString folderProblem = RuntimeFolder::prepare(QFileInfo(path).absolutePath());
    if (!folderProblem.isEmpty()) {
        fail(where, folderProblem);
        return;
    }
    auto *listener = new QLocalServer(this);
    // The folder is the user's alone already; the socket itself is too.
    listener->setSocketOptions(QLocalServer::UserAccessOption);
    listener->setListenBacklogSize(listenBacklog);
    // What an earlier run left when it ended without closing its socket. Only one copy of the
    // application runs per user, so nobody listens there any more.
    QLocalServer::removeServer(path);
    if (!listener->listen(path)) {
        const QString reason = listener->errorString();
        delete listener;
        fail(where, reason);
        return;
    }
    connect(listener, &QLocalServer::newConnection, this, [this] { acceptPendingLocal(); });
    m_localListener = listener;
}

void LocalHTTPServerWorker::fail(const QByteArray &where, const QString &reason)
{
    writeLogLine("Brisklet: failed to start HTTP server on " + where + ": " + reason.toUtf8());
    // The first failure is what the user is told; a listener that did come up stays up.
    if (!m_failed) {
        m_failed = true;
        m_owner->setState(LocalHTTPServer::State::failed, m_listener ? m_listener->serverPort() : 0,
                          m_moved, reason);
    }
}

void LocalHTTPServerWorker::stopListening()
{
    // Only the listeners go: connections they accepted are children of the worker and finish.
    delete m_listener;
    m_listener = nullptr;
    if (m_localListener) {
        // Its socket file goes with it, so that nothing stale is left to connect to.
        m_localListener->close();
        delete m_localListener;
        m_localListener = nullptr;
    }
    m_waitingForRoom = false;
}

void LocalHTTPServerWorker::shutdown()
{
    stopListening();
    m_open.clear();
    m_unread.clear();
    for (const int spare : std::as_const(m_spare)) {
        ::close(spare);
    }
    m_spare.clear();
    // Every connection, open or waiting for its deferred deletion, is a child of the worker;
    // deleting them here, on their own thread, also stops their timers where they run.
    const auto sockets = findChildren<QIODevice *>(Qt::FindDirectChildrenOnly);
    for (QIODevice *socket : sockets) {
        socket->disconnect(this);
        delete socket;
    }
}

bool LocalHTTPServerWorker::makeRoom()
{
    // At the limit, the oldest peer that has sent nothing for a while makes room: silent peers
    // can neither run the process out of descriptors nor keep a hook out, however many they
    // open. A newcomer is never turned away; at worst it waits its turn.
    if (m_open.size() >= LocalHTTPServer::maxOpenConnections && !evictOldestSilent()) {
        waitForRoom();
        return false;
    }
    return true;
}

void LocalHTTPServerWorker::acceptPending(QTcpServer *listener)
{
    while (listener->hasPendingConnections()) {
        if (!makeRoom()) {
            return;
        }
        admit(listener->nextPendingConnection());
    }
}

void LocalHTTPServerWorker::acceptPendingLocal()
{
    while (m_localListener && m_localListener->hasPendingConnections()) {
        if (!makeRoom()) {
            return;
        }
        admit(m_localListener->nextPendingConnection());
    }
}

void LocalHTTPServerWorker::admit(QIODevice *socket)
{
    // Accepted connections outlive a restart of the listener, so they belong to the worker.
    socket->setParent(this);
    m_open.append(socket);
    m_unread.insert(socket, QDeadlineTimer(silentBeforeEviction));
    serve(socket);
}

void LocalHTTPServerWorker::serve(QIODevice *socket)
{
    // Qt reads no more than this from the kernel ahead of us, so one read sees at most 64 KiB.
    // A peer that sends nothing in time is dropped without an answer; the same deadline bounds
    // the flush of the answer to a peer that never takes it.
    auto *deadline = new QTimer(socket);
    deadline->setSingleShot(true);
    deadline->setInterval(m_owner->m_idleTimeout);
    const auto ended = [this, socket, deadline] { finish(socket, deadline); };
    // A reset or a failed write may leave the socket closed without a disconnected() signal.
    const auto failed = [this, socket, deadline] {
        if (isClosed(socket)) {
            finish(socket, deadline);
        }
    };
    if (auto *tcp = qobject_cast<QTcpSocket *>(socket)) {
        tcp->setReadBufferSize(maxRequestBytes);
        connect(tcp, &QTcpSocket::disconnected, this, ended);
        connect(tcp, &QTcpSocket::errorOccurred, this, failed);
    } else {
        auto *local = static_cast<QLocalSocket *>(socket);
        local->setReadBufferSize(maxRequestBytes);
        connect(local, &QLocalSocket::disconnected, this, ended);
        connect(local, &QLocalSocket::errorOccurred, this, failed);
    }
    const int spare = ::fcntl(descriptorOf(socket), F_DUPFD_CLOEXEC, 0);
    if (spare >= 0) {
        m_spare.insert(socket, spare);
    }
    connect(deadline, &QTimer::timeout, this, [this, socket, deadline] {
        abortPeer(socket);
        finish(socket, deadline);
    });
    connect(socket, &QIODevice::readyRead, this,
            [this, socket, deadline] { answer(socket, deadline); });
    deadline->start();
    // A connection that waited its turn in the listener's queue may have read its request
    // already, with nobody there to hear of it.
    if (socket->bytesAvailable() > 0) {
        answer(socket, deadline);
    }
}

void LocalHTTPServerWorker::answer(QIODevice *socket, QTimer *deadline)
{
    // Exactly one read per connection: whatever arrives later is never looked at.
    disconnect(socket, &QIODevice::readyRead, this, nullptr);
    m_unread.remove(socket);
    releaseSpare(socket);
    const QByteArray request = socket->read(maxRequestBytes);

    const RequestRouter::Answer routed = RequestRouter::route(request, m_owner->m_token);
    if (routed.event) {
        // The port the server answers on, also for an event that came through the socket.
        writeLogLine(
            "Brisklet: received agent event '" + LocalHTTPServer::rawValue(*routed.event).toUtf8() +
            "' on port " +
            QByteArray::number(m_listener ? qint64(m_listener->serverPort()) : m_owner->m_port));
        m_owner->deliver(*routed.event);
    }

    socket->write(routed.responseBytes());
    endPeer(socket);
    if (!isClosed(socket)) {
        deadline->start();
    }
}

void LocalHTTPServerWorker::finish(QIODevice *socket, QTimer *deadline)
{
    // The peer ended its side before a byte arrived: that is an empty request, and it gets the
    // answer to one. A peer silent until the deadline gets none.
    if (peerEndedIt(socket)) {
        answerEmptyRequest(socket);
    }
    releaseSpare(socket);
    // Counted as closed as soon as its descriptor is, not when the object goes later.
    m_open.removeOne(socket);
    m_unread.remove(socket);
    deadline->stop();
    socket->deleteLater();
}

void LocalHTTPServerWorker::answerEmptyRequest(QIODevice *socket)
{
    const auto spare = m_spare.constFind(socket);
    if (spare == m_spare.constEnd()) {
        return;
    }
    const QByteArray bytes = RequestRouter::route({}, m_owner->m_token).responseBytes();
    // A hundred-odd bytes always fit the empty send buffer of a fresh connection: one
    // non-blocking send, and a peer that is gone altogether costs nothing but an error code.
    const ssize_t sent =
        ::send(*spare, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
    Q_UNUSED(sent);
}

void LocalHTTPServerWorker::waitForRoom()
{
    if (m_waitingForRoom) {
        return;
    }
    m_waitingForRoom = true;
    // The Unix socket's listener has no pause: its newcomers wait in Qt's queue and then the
    // kernel's, as they are not taken meanwhile.
    if (m_listener) {
        m_listener->pauseAccepting();
    }
    QTimer::singleShot(silentBeforeEviction, this, [this] {
        if (!m_waitingForRoom) {
            return;
        }
        m_waitingForRoom = false;
        if (m_listener) {
            m_listener->resumeAccepting();
            acceptPending(m_listener);
        }
        acceptPendingLocal();
    });
}

bool LocalHTTPServerWorker::evictOldestSilent()
{
    for (QIODevice *socket : std::as_const(m_open)) {
        const auto unread = m_unread.constFind(socket);
        // A peer just accepted gets the time to send what it connected for.
        if (unread == m_unread.constEnd() || !unread->hasExpired()) {
            continue;
        }
        // Bytes waiting in the kernel that Qt has not told of yet: a request on its way.
        int waiting = 0;
        if (socket->bytesAvailable() > 0 ||
            (::ioctl(descriptorOf(socket), FIONREAD, &waiting) == 0 && waiting > 0)) {
            continue;
        }
        const auto deadline = socket->findChild<QTimer *>(QString(), Qt::FindDirectChildrenOnly);
        abortPeer(socket);
        finish(socket, deadline);
        return true;
    }
    return false;
}

void LocalHTTPServerWorker::releaseSpare(QIODevice *socket)
{
    const auto spare = m_spare.find(socket);
    if (spare != m_spare.end()) {
        ::close(*spare);
        m_spare.erase(spare);
    }
}

LocalHTTPServer::LocalHTTPServer(qint64 port, QString token, QObject *parent)
    : LocalHTTPServer(port, std::move(token), defaultIdleTimeout, parent)
{}

LocalHTTPServer::LocalHTTPServer(qint64 port, QString token, std::chrono::milliseconds idleTimeout,
                                 QObject *parent)
    : QObject(parent), m_port(port), m_token(std::move(token)), m_idleTimeout(idleTimeout),
      m_lastError(tr("not started")), m_worker(std::make_unique<LocalHTTPServerWorker>(this))
{
    m_thread.setObjectName(QStringLiteral("com.brisklet.httpserver"));
    m_worker->moveToThread(&m_thread);
    m_thread.start();
}

LocalHTTPServer::~LocalHTTPServer()
{
    LocalHTTPServerWorker *worker = m_worker.get();
    QMetaObject::invokeMethod(
        worker, [worker] { worker->shutdown(); }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
    // Deleted here, after its thread has ended: it no longer holds a timer or a socket.
    m_worker.reset();
}

void LocalHTTPServer::setFallbackPorts(PortRange range, FirstPort firstPort)
{
    m_fallbackPorts = range;
    m_drawFirstPort = firstPort == FirstPort::drawn;
}

void LocalHTTPServer::setLocalSocketPath(const QString &path)
{
    m_socketPath = path;
}

QString LocalHTTPServer::localSocketPath() const
{
    return m_socketPath;
}

void LocalHTTPServer::start()
{
    // Blocking, so that isListening() and lastError() tell the outcome as soon as start()
    // returns; the server's thread never waits for this one, so this cannot dead-lock. The
    // settings made before are seen by the worker through the same hand-over.
    LocalHTTPServerWorker *worker = m_worker.get();
    QMetaObject::invokeMethod(
        worker, [worker] { worker->listen(); }, Qt::BlockingQueuedConnection);
}

void LocalHTTPServer::stop()
{
    LocalHTTPServerWorker *worker = m_worker.get();
    QMetaObject::invokeMethod(
        worker,
        [this, worker] {
            const bool moved = hasMoved();
            worker->stopListening();
            setState(State::stopped, 0, moved, tr("stopped"));
        },
        Qt::BlockingQueuedConnection);
}

bool LocalHTTPServer::isListening() const
{
    return state() == State::listening;
}

LocalHTTPServer::State LocalHTTPServer::state() const
{
    QMutexLocker lock(&m_stateMutex);
    return m_state;
}

QString LocalHTTPServer::lastError() const
{
    QMutexLocker lock(&m_stateMutex);
    return m_lastError;
}

quint16 LocalHTTPServer::listeningPort() const
{
    QMutexLocker lock(&m_stateMutex);
    return m_boundPort;
}

bool LocalHTTPServer::hasMoved() const
{
    QMutexLocker lock(&m_stateMutex);
    return m_moved;
}

void LocalHTTPServer::setState(State state, quint16 boundPort, bool moved, const QString &reason)
{
    QMutexLocker lock(&m_stateMutex);
    m_state = state;
    m_boundPort = boundPort;
    m_moved = moved;
    m_lastError = reason;
}

void LocalHTTPServer::deliver(Event event)
{
    // Posted to this object's thread: events arrive in the order they were routed, and a queued
    // delivery dies with this object if it is destroyed first.
    QMetaObject::invokeMethod(
        this, [this, event] { emit eventReceived(event); }, Qt::QueuedConnection);
}
