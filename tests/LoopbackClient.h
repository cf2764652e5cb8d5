#pragma once

// Plain blocking POSIX clients on 127.0.0.1 for the server's tests and benchmark: they run on any
// thread, need no event loop, and behave like the hook's curl (one request, read until closed).

#include <QByteArray>
#include <QByteArrayView>
#include <QDir>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace loopback {

/// A connected socket to 127.0.0.1:port, or -1.
inline int connectTo(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

/// A connected socket to the Unix socket at `path`, or -1.
inline int connectToSocket(const QByteArray &path)
{
    sockaddr_un address{};
    if (size_t(path.size()) >= sizeof address.sun_path) {
        return -1;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

inline bool sendAll(int fd, QByteArrayView bytes)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n =
            ::send(fd, bytes.data() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        sent += n;
    }
    return true;
}

/// Everything the peer sends until it closes (or resets) the connection or `timeout` passes.
/// `closed` tells whether the peer closed it.
inline QByteArray readUntilClosed(int fd, std::chrono::milliseconds timeout, bool *closed = nullptr)
{
    QByteArray received;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    if (closed) {
        *closed = false;
    }
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return received;
        }
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, int(left.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return received;
        }
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (closed) {
                *closed = true;
            }
            return received;
        }
        received.append(buffer, n);
    }
}

/// One request on the connected `fd`, which it closes; the whole answer, empty when the server
/// closed without one (or `fd` is -1: it could not be reached).
inline QByteArray exchangeOn(int fd, QByteArrayView request, std::chrono::milliseconds timeout)
{
    if (fd < 0) {
        return {};
    }
    QByteArray answer;
    if (sendAll(fd, request)) {
        answer = readUntilClosed(fd, timeout);
    }
    ::close(fd);
    return answer;
}

/// One request on a fresh connection to 127.0.0.1:port.
inline QByteArray exchange(quint16 port, QByteArrayView request,
                           std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    return exchangeOn(connectTo(port), request, timeout);
}

/// The same through the Unix socket at `path`.
inline QByteArray exchangeThrough(const QByteArray &path, QByteArrayView request,
                                  std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    return exchangeOn(connectToSocket(path), request, timeout);
}

/// Descriptors this process has open right now.
inline int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot).size()) - 1;
}

inline QByteArray eventRequest(const QByteArray &event, const QByteArray &token)
{
    return QByteArray("POST /event/") + event + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
           "User-Agent: curl/7.88.1\r\nAccept: */*\r\nX-Brisklet-Token: " + token +
           "\r\nContent-Length: 0\r\n\r\n";
}

inline const QByteArray healthRequest =
    "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: curl/7.88.1\r\nAccept: */*\r\n\r\n";

inline QByteArray answerBytes(const QByteArray &status, const QByteArray &body)
{
    return QByteArray("HTTP/1.1 ") + status +
           "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

} // namespace loopback

#include <QFile>
#include <cstdio>
#include <fcntl.h>

namespace loopback {

/// Sends everything written to standard error (descriptor 2) into a scratch file until
/// destroyed, so a test can read the server's diagnostic lines exactly as written.
class CapturedStderr
{
public:
    CapturedStderr()
    {
        std::fflush(stderr);
        char path[] = "/tmp/brisklet-stderr-XXXXXX";
        m_file = ::mkstemp(path);
        ::unlink(path);
        m_saved = ::dup(2);
        ::dup2(m_file, 2);
    }
    ~CapturedStderr()
    {
        std::fflush(stderr);
        ::dup2(m_saved, 2);
        ::close(m_saved);
        ::close(m_file);
    }
    CapturedStderr(const CapturedStderr &) = delete;
    CapturedStderr &operator=(const CapturedStderr &) = delete;

    /// Everything written so far.
    QByteArray text() const
    {
        std::fflush(stderr);
        QByteArray all;
        char buffer[65536];
        off_t offset = 0;
        for (;;) {
            const ssize_t n = ::pread(m_file, buffer, sizeof buffer, offset);
            if (n <= 0) {
                return all;
            }
            all.append(buffer, n);
            offset += n;
        }
    }
    /// The lines written so far, without their line ends.
    QList<QByteArray> lines() const
    {
        QList<QByteArray> all = text().split('\n');
        if (!all.isEmpty() && all.last().isEmpty()) {
            all.removeLast();
        }
        return all;
    }

private:
    int m_file = -1;
    int m_saved = -1;
};

} // namespace loopback
