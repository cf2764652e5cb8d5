#pragma once

// Another program on the machine that holds a TCP port on 127.0.0.1 and keeps whatever anyone
// sends it: the test's own process, or one of another user (the tests run as root; an
// unprivileged uid through setpriv). Ports come from the system's free ones, never fixed, so a
// test never meets a Brisklet the machine already runs.

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTcpServer>
#include <QTest>
#include <memory>
#include <unistd.h>
#include <vector>

namespace ports {

/// A port nobody listens on right now (the system's choice for a listener closed again).
inline quint16 freePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

/// `count` consecutive ports that were all free a moment ago, as the first one; 0 when none
/// were found. The listeners that proved it are handed back in `held` when given, so that the
/// caller decides which stay taken.
inline quint16 freeRange(int count, std::vector<std::unique_ptr<QTcpServer>> *held = nullptr)
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        const quint16 first = freePort();
        if (first == 0 || int(first) + count - 1 > 65535) {
            continue;
        }
        std::vector<std::unique_ptr<QTcpServer>> listeners;
        for (int i = 0; i < count; ++i) {
            auto listener = std::make_unique<QTcpServer>();
            if (!listener->listen(QHostAddress::LocalHost, quint16(first + i))) {
                break;
            }
            listeners.push_back(std::move(listener));
        }
        if (int(listeners.size()) == count) {
            if (held) {
                *held = std::move(listeners);
            }
            return first;
        }
    }
    return 0;
}

/// Whether the tests may run a program as another user (they must run as root).
inline bool canActAsAnotherUser()
{
    return ::geteuid() == 0;
}

/// A listener in a process of its own, as `uid` (its own uid when it is the test's), that
/// accepts every connection and writes a line "got <bytes in hex>" for what each one sent.
class PortHolder
{
public:
    static constexpr uid_t nobody = 65534;

    explicit PortHolder(quint16 port, uid_t uid = ::geteuid()) : m_port(port)
    {
        static const char script[] = "import socket, sys\n"
                                     "s = socket.socket()\n"
                                     "s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)\n"
                                     "s.bind(('127.0.0.1', int(sys.argv[1])))\n"
                                     "s.listen(64)\n"
                                     "print('listening', flush=True)\n"
                                     "while True:\n"
                                     "    c, _ = s.accept()\n"
                                     "    c.settimeout(3)\n"
                                     "    data = b''\n"
                                     "    try:\n"
                                     "        while True:\n"
                                     "            chunk = c.recv(65536)\n"
                                     "            if not chunk: break\n"
                                     "            data += chunk\n"
                                     "            if b'\\r\\n\\r\\n' in data: break\n"
                                     "    except OSError: pass\n"
                                     "    print('got ' + data.hex(), flush=True)\n"
                                     "    c.close()\n";
        QStringList arguments;
        QString program = QStringLiteral("/usr/bin/python3");
        if (uid != ::geteuid()) {
            arguments << QStringLiteral("--reuid=%1").arg(uid)
                      << QStringLiteral("--regid=%1").arg(uid) << QStringLiteral("--clear-groups")
                      << program;
            program = QStringLiteral("setpriv");
        }
        arguments << QStringLiteral("-c") << QString::fromLatin1(script) << QString::number(port);
        m_process.setProgram(program);
        m_process.setArguments(arguments);
        m_process.setWorkingDirectory(QStringLiteral("/"));
        m_process.setStandardInputFile(QProcess::nullDevice());
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
    }

    ~PortHolder()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    PortHolder(const PortHolder &) = delete;
    PortHolder &operator=(const PortHolder &) = delete;

    /// Starts it and waits until it listens; false when it could not take the port.
    bool start()
    {
        m_process.start();
        if (!m_process.waitForStarted(10000)) {
            return false;
        }
        while (!m_output.contains("listening\n")) {
            if (!m_process.waitForReadyRead(10000)) {
                return false;
            }
            m_output += m_process.readAllStandardOutput();
        }
        return true;
    }

    /// What every connection so far sent, one entry each.
    QList<QByteArray> received()
    {
        m_process.waitForReadyRead(0);
        m_output += m_process.readAllStandardOutput();
        QList<QByteArray> sent;
        for (const QByteArray &line : m_output.split('\n')) {
            if (line.startsWith("got ")) {
                sent.append(QByteArray::fromHex(line.mid(4)));
            }
        }
        return sent;
    }

    quint16 port() const { return m_port; }
    QByteArray errors() { return m_process.readAllStandardError(); }

private:
    quint16 m_port;
    QProcess m_process;
    QByteArray m_output;
};

} // namespace ports
