#include "agents/LocalHTTPServer.h"

#include "agents/RequestRouter.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QHostAddress>
#include <QMutexLocker>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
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
    void acceptPending(QTcpServer *listener);
    void serve(QTcpSocket *socket);
    void answer(QTcpSocket *socket, QTimer *deadline);
    void finish(QTcpSocket *socket, QTimer *deadline);
    void fail(const QString &reason);
    void answerEmptyRequest(QTcpSocket *socket);
    void releaseSpare(QTcpSocket *socket);
    /// Closes the connection open longest that has sent nothing for a while; false when there is
    /// none such.
    bool evictOldestSilent();
    /// At the limit with nobody to close: newcomers wait in the kernel's queue, in their order,
    /// until a connection ends or the oldest silent one may go.
    void waitForRoom(QTcpServer *listener);

    // The owner outlives the worker: its destructor shuts the worker down and joins the thread.
    LocalHTTPServer *const m_owner;
    QTcpServer *m_listener = nullptr;
    // Connections whose descriptor is still open, oldest first; what the connection limit counts.
    QList<QTcpSocket *> m_open;
    // Those of them that have not been read yet, with the time they were accepted.
    QHash<QTcpSocket *, QDeadlineTimer> m_unread;
    bool m_waitingForRoom = false;
    // A second descriptor of each connection not answered yet. Qt closes its own as soon as it
    // reads the peer's end of stream, so a peer that sends nothing and half-closes could not be
    // answered through the socket object; through this one it can.
    QHash<QTcpSocket *, int> m_spare;
};

void LocalHTTPServerWorker::listen()
{
    stopListening();

    const qint64 port = m_owner->m_port;
    if (port < 0 || port > 65535) {
        fail(QStringLiteral("the port is outside 0 to 65535"));
        return;
    }
    auto *listener = new QTcpServer(this);
    // Room in the kernel's queue for a burst of connections beyond those open: Qt's default of
    // 50 is less than the connection limit, and a full queue drops handshakes that clients then
    // only retry after a second.
    listener->setListenBacklogSize(listenBacklog);
    // Qt sets SO_REUSEADDR on listening sockets, so a restart on the same port binds at once.
    if (!listener->listen(QHostAddress::LocalHost, static_cast<quint16>(port))) {
        const QString reason = listener->errorString();
        delete listener;
        fail(reason);
        return;
    }
    connect(listener, &QTcpServer::newConnection, this,
            [this, listener] { acceptPending(listener); });
    connect(listener, &QTcpServer::acceptError, listener, [listener] {
        QTimer::singleShot(acceptRetryDelay, listener, [listener] { listener->resumeAccepting(); });
    });
    m_listener = listener;
    m_owner->setListening(true, listener->serverPort(), QString());
}

void LocalHTTPServerWorker::fail(const QString &reason)
{
    writeLogLine("Brisklet: failed to start HTTP server on port " +
                 QByteArray::number(m_owner->m_port) + ": " + reason.toUtf8());
    m_owner->setListening(false, 0, reason);
}

void LocalHTTPServerWorker::stopListening()
{
    // Only the listener goes: connections it accepted are children of the worker and finish.
    delete m_listener;
    m_listener = nullptr;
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
    const auto sockets = findChildren<QTcpSocket *>(Qt::FindDirectChildrenOnly);
    for (QTcpSocket *socket : sockets) {
        socket->disconnect(this);
        delete socket;
    }
}

void LocalHTTPServerWorker::acceptPending(QTcpServer *listener)
{
    while (listener->hasPendingConnections()) {
        // At the limit, the oldest peer that has sent nothing for a while makes room: silent
        // peers can neither run the process out of descriptors nor keep a hook out, however many
        // they open. A newcomer is never turned away; at worst it waits its turn.
        if (m_open.size() >= LocalHTTPServer::maxOpenConnections && !evictOldestSilent()) {
            waitForRoom(listener);
            return;
        }
        QTcpSocket *socket = listener->nextPendingConnection();
        // Accepted connections outlive a restart of the listener, so they belong to the worker.
        socket->setParent(this);
        m_open.append(socket);
        m_unread.insert(socket, QDeadlineTimer(silentBeforeEviction));
        serve(socket);
    }
}

void LocalHTTPServerWorker::serve(QTcpSocket *socket)
{
    // Qt reads no more than this from the kernel ahead of us, so one read sees at most 64 KiB.
    socket->setReadBufferSize(maxRequestBytes);
    const int spare = ::fcntl(int(socket->socketDescriptor()), F_DUPFD_CLOEXEC, 0);
    if (spare >= 0) {
        m_spare.insert(socket, spare);
    }

    // A peer that sends nothing in time is dropped without an answer; the same deadline bounds
    // the flush of the answer to a peer that never takes it.
    auto *deadline = new QTimer(socket);
    deadline->setSingleShot(true);
    deadline->setInterval(m_owner->m_idleTimeout);
    connect(deadline, &QTimer::timeout, this, [this, socket, deadline] {
        socket->abort();
        finish(socket, deadline);
    });
    connect(socket, &QTcpSocket::disconnected, this,
            [this, socket, deadline] { finish(socket, deadline); });
    // A reset or a failed write may leave the socket closed without a disconnected() signal.
    connect(socket, &QTcpSocket::errorOccurred, this, [this, socket, deadline] {
        if (socket->state() == QAbstractSocket::UnconnectedState) {
            finish(socket, deadline);
        }
    });
    connect(socket, &QTcpSocket::readyRead, this,
            [this, socket, deadline] { answer(socket, deadline); });
    deadline->start();
    // A connection that waited its turn in the listener's queue may have read its request
    // already, with nobody there to hear of it.
    if (socket->bytesAvailable() > 0) {
        answer(socket, deadline);
    }
}

void LocalHTTPServerWorker::answer(QTcpSocket *socket, QTimer *deadline)
{
    // Exactly one read per connection: whatever arrives later is never looked at.
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    m_unread.remove(socket);
    releaseSpare(socket);
    const QByteArray request = socket->read(maxRequestBytes);

    const RequestRouter::Answer routed = RequestRouter::route(request, m_owner->m_token);
    if (routed.event) {
        writeLogLine("Brisklet: received agent event '" +
                     LocalHTTPServer::rawValue(*routed.event).toUtf8() + "' on port " +
                     QByteArray::number(m_owner->m_port));
        m_owner->deliver(*routed.event);
    }

    socket->write(routed.responseBytes());
    socket->flush();
    socket->disconnectFromHost();
    if (socket->state() != QAbstractSocket::UnconnectedState) {
        deadline->start();
    }
}

void LocalHTTPServerWorker::finish(QTcpSocket *socket, QTimer *deadline)
{
    // The peer ended its side before a byte arrived: that is an empty request, and it gets the
    // answer to one. A peer silent until the deadline gets none.
    if (socket->error() == QAbstractSocket::RemoteHostClosedError) {
        answerEmptyRequest(socket);
    }
    releaseSpare(socket);
    // Counted as closed as soon as its descriptor is, not when the object goes later.
    m_open.removeOne(socket);
    m_unread.remove(socket);
    deadline->stop();
    socket->deleteLater();
}

void LocalHTTPServerWorker::answerEmptyRequest(QTcpSocket *socket)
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

void LocalHTTPServerWorker::waitForRoom(QTcpServer *listener)
{
    if (m_waitingForRoom) {
        return;
    }
    m_waitingForRoom = true;
    listener->pauseAccepting();
    QTimer::singleShot(silentBeforeEviction, listener, [this, listener] {
        m_waitingForRoom = false;
        listener->resumeAccepting();
        acceptPending(listener);
    });
}

bool LocalHTTPServerWorker::evictOldestSilent()
{
    for (QTcpSocket *socket : std::as_const(m_open)) {
        const auto unread = m_unread.constFind(socket);
        // A peer just accepted gets the time to send what it connected for.
        if (unread == m_unread.constEnd() || !unread->hasExpired()) {
            continue;
        }
        // Bytes waiting in the kernel that Qt has not told of yet: a request on its way.
        int waiting = 0;
        if (socket->bytesAvailable() > 0 ||
            (::ioctl(int(socket->socketDescriptor()), FIONREAD, &waiting) == 0 && waiting > 0)) {
            continue;
        }
        const auto deadline = socket->findChild<QTimer *>(QString(), Qt::FindDirectChildrenOnly);
        socket->abort();
        finish(socket, deadline);
        return true;
    }
    return false;
}

void LocalHTTPServerWorker::releaseSpare(QTcpSocket *socket)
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
      m_lastError(QStringLiteral("not started")),
      m_worker(std::make_unique<LocalHTTPServerWorker>(this))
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

void LocalHTTPServer::start()
{
    // Blocking, so that isListening() and lastError() tell the outcome as soon as start()
    // returns; the server's thread never waits for this one, so this cannot dead-lock.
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
            worker->stopListening();
            setListening(false, 0, QStringLiteral("stopped"));
        },
        Qt::BlockingQueuedConnection);
}

bool LocalHTTPServer::isListening() const
{
    QMutexLocker lock(&m_stateMutex);
    return m_listening;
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

void LocalHTTPServer::setListening(bool listening, quint16 boundPort, const QString &reason)
{
    QMutexLocker lock(&m_stateMutex);
    m_listening = listening;
    m_boundPort = boundPort;
    m_lastError = reason;
}

void LocalHTTPServer::deliver(Event event)
{
    // Posted to this object's thread: events arrive in the order they were routed, and a queued
    // delivery dies with this object if it is destroyed first.
    QMetaObject::invokeMethod(
        this, [this, event] { emit eventReceived(event); }, Qt::QueuedConnection);
}
