#include "app/SingleInstance.h"

#include "agents/RuntimeFolder.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QThread>
#include <QTimer>
#include <array>
#include <sys/socket.h>
#include <unistd.h>

namespace {

Q_LOGGING_CATEGORY(lcInstance, "brisklet.instance", QtInfoMsg)

const QString lockFileName = QStringLiteral("brisklet.lock");
const QString socketFileName = QStringLiteral("brisklet.socket");
/// The line a later copy writes for each request; the request's position is its value.
const std::array<QByteArray, 3> requestLines = {"show\n", "settings\n", "statistics\n"};

/// Whether the process listening at the other end of `socket` runs as this user.
bool listenerIsOurs(const QLocalSocket &socket)
{
    struct ucred peer
    {};
    socklen_t size = sizeof peer;
    return ::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) ==
               0 &&
           peer.uid == ::geteuid();
}

} // namespace

SingleInstance::SingleInstance(QString runtimeFolder, QObject *parent)
    : SingleInstance(std::move(runtimeFolder), defaultRequestTimeout, parent)
{}

SingleInstance::SingleInstance(QString runtimeFolder, std::chrono::milliseconds requestTimeout,
                               QObject *parent)
    : QObject(parent), m_folder(std::move(runtimeFolder)), m_requestTimeout(requestTimeout)
{}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::lockFilePath() const
{
    return QDir(m_folder).filePath(lockFileName);
}

QString SingleInstance::socketPath() const
{
    return QDir(m_folder).filePath(socketFileName);
}

QString SingleInstance::defaultRuntimeFolder()
{
    // Not QStandardPaths: without XDG_RUNTIME_DIR, or with one it finds unfit, it falls back to
    // a guessable name in /tmp.
    return runtimeFolderFor(qEnvironmentVariable("XDG_RUNTIME_DIR"), QDir::homePath());
}

QString SingleInstance::runtimeFolderFor(const QString &xdgRuntimeDir, const QString &homeFolder)
{
    // Only an absolute runtime folder counts: a relative one would depend on where we started.
    if (!xdgRuntimeDir.isEmpty() && QDir::isAbsolutePath(xdgRuntimeDir)) {
        return QDir::cleanPath(xdgRuntimeDir);
    }
    // Without one, the folder the hooks' socket falls back to.
    return RuntimeFolder::location(QString(), homeFolder);
}

SingleInstance::Role SingleInstance::acquire(Request request)
{
    if (!m_role) {
        m_role = becomePrimary(request);
    }
    return *m_role;
}

SingleInstance::Role SingleInstance::becomePrimary(Request request)
{
    // The same rule as for the hooks' socket: a real folder of ours (not a link), closed to
    // others; another user could otherwise swap the lock or the socket under us.
    if (const QString problem = RuntimeFolder::prepare(m_folder); !problem.isEmpty()) {
        // Without a folder of our own there is no safe place for the lock. Running twice is the
        // smaller harm than not running at all.
        qCDebug(lcInstance) << "no private runtime folder:" << problem;
        return Role::primary;
    }

    m_lock = std::make_unique<QLockFile>(lockFilePath());
    // Never stale by age: the application holds the lock all day. tryLock() still takes over a
    // lock whose process is gone.
    m_lock->setStaleLockTime(0);
    bool locked = m_lock->tryLock(0);
    if (!locked && m_lock->error() == QLockFile::LockFailedError) {
        const Answer answer = askPrimary(request);
        if (answer == Answer::delivered) {
            m_lock.reset();
            return Role::secondary;
        }
        if (answer == Answer::stranger) {
            // Not a copy of ours: leaving would let another user keep us from running.
            qCDebug(lcInstance) << "another user listens on" << socketPath();
            m_lock.reset();
            return Role::primary;
        }
        // A running copy listens from the moment it holds the lock, and the system accepts a
        // connection to a listening socket even while that copy's main thread is busy. Nobody
        // listening means the lock names a process that is not ours any more (its number was
        // given to another program after a crash). The removal below cannot hurt a live
        // holder: QLockFile also holds a system lock on the open file, and removes the file only
        // when it can take that lock itself.
        qCDebug(lcInstance) << "taking over a lock nobody answers for" << lockFilePath();
        locked = m_lock->removeStaleLockFile() && m_lock->tryLock(0);
        if (!locked && m_lock->error() == QLockFile::LockFailedError) {
            // Another copy, started at the same moment, took it over first.
            const bool stranger = askPrimary(request) == Answer::stranger;
            m_lock.reset();
            return stranger ? Role::primary : Role::secondary;
        }
    }
    if (!locked) {
        qCDebug(lcInstance) << "cannot take the lock" << lockFilePath() << m_lock->error();
        m_lock.reset();
        return Role::primary;
    }

    // The socket file of a copy that was killed is still there and would make listen() fail.
    QLocalServer::removeServer(socketPath());
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server.get(), &QLocalServer::newConnection, this, &SingleInstance::readRequests);
    if (!m_server->listen(socketPath())) {
        qCDebug(lcInstance) << "cannot listen on" << socketPath() << m_server->errorString();
    }
    return Role::primary;
}

SingleInstance::Answer SingleInstance::askPrimary(Request request) const
{
    // The first copy takes the lock a moment before it listens: keep trying for a while.
    const QDeadlineTimer deadline(connectTimeoutMs);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(socketPath());
        if (socket.waitForConnected(int(std::max<qint64>(1, deadline.remainingTime())))) {
            if (!listenerIsOurs(socket)) {
                socket.abort();
                return Answer::stranger;
            }
            socket.write(requestLines.at(size_t(request)));
            const bool written =
                socket.waitForBytesWritten(int(std::max<qint64>(1, deadline.remainingTime())));
            socket.disconnectFromServer();
            return written ? Answer::delivered : Answer::nobody;
        }
        QThread::msleep(20);
    }
    return Answer::nobody;
}

void SingleInstance::readRequests()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        if (m_openRequests >= maxOpenRequests) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Counted until the object goes, which is soon after its descriptor is closed.
        ++m_openRequests;
        connect(socket, &QObject::destroyed, this, [this] { --m_openRequests; });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // A second copy writes its line at once; a peer that stays silent is not one.
        auto *deadline = new QTimer(socket);
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        deadline->start(m_requestTimeout);
        const auto handle = [this, socket] {
            // A request is a short line; anything longer is not one of ours.
            if (socket->bytesAvailable() > 64) {
                socket->abort();
                return;
            }
            if (!socket->canReadLine()) {
                return;
            }
            const QByteArray line = socket->readLine();
            for (size_t index = 0; index < requestLines.size(); ++index) {
                if (line == requestLines.at(index)) {
                    const auto request = Request(index);
                    qCDebug(lcInstance) << "a second copy asked this one for" << request;
                    emit requested(request);
                }
            }
            socket->disconnectFromServer();
        };
        connect(socket, &QLocalSocket::readyRead, this, handle);
        // The request may already be waiting when the connection is taken.
        handle();
    }
}
