#pragma once

// What the benchmarks that run real programs share: reading /proc, a free loopback port, one
// program started and ended, and how figures are summed up.

#include "LoopbackClient.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <optional>
#include <vector>

namespace bench {

inline QByteArray readProc(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// The number after "name:" in a /proc status or smaps text (kB for the memory fields).
inline qint64 procField(const QByteArray &text, const QByteArray &name)
{
    for (const QByteArray &line : text.split('\n')) {
        if (line.startsWith(name + ':')) {
            return line.mid(name.size() + 1).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return 0;
}

inline quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

inline const char *verdict(bool met)
{
    return met ? "goal met" : "goal missed";
}

/// A system tray on `display` (trayer, so that icon frames really travel to a tray over XEmbed);
/// false when trayer is not installed.
inline bool startTray(QProcess &tray, const QString &display)
{
    if (QStandardPaths::findExecutable(QStringLiteral("trayer")).isEmpty()) {
        return false;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    tray.setProcessEnvironment(env);
    tray.setStandardOutputFile(QProcess::nullDevice());
    tray.setStandardErrorFile(QProcess::nullDevice());
    tray.start(QStringLiteral("trayer"),
               {"--edge", "top", "--align", "right", "--widthtype", "request", "--height", "24"});
    QThread::msleep(500);
    return tray.waitForStarted(5000);
}

/// One running program; ended (SIGTERM, then SIGKILL) when dropped.
class Program
{
public:
    Program(const QString &path, const QStringList &arguments, const QProcessEnvironment &env)
    {
        m_process.setProgram(path);
        m_process.setArguments(arguments);
        m_process.setProcessEnvironment(env);
        m_process.setStandardInputFile(QProcess::nullDevice());
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());
    }
    ~Program()
    {
        if (m_process.state() != QProcess::NotRunning) {
            ::kill(pid_t(m_process.processId()), SIGTERM);
            if (!m_process.waitForFinished(10000)) {
                m_process.kill();
                m_process.waitForFinished(10000);
            }
        }
    }
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    /// Starts the program and waits until `port` answers the health request; the milliseconds
    /// from exec until then, or none when it ended or never answered.
    std::optional<double> startAndWaitListening(quint16 port)
    {
        QElapsedTimer timer;
        timer.start();
        m_process.start();
        if (!m_process.waitForStarted(10000)) {
            return std::nullopt;
        }
        const QByteArray expected = loopback::answerBytes("200 OK", "ok");
        while (timer.elapsed() < 30000 && m_process.state() == QProcess::Running) {
            if (loopback::exchange(port, loopback::healthRequest, std::chrono::seconds(5)) ==
                expected) {
                return timer.nsecsElapsed() / 1e6;
            }
            QThread::usleep(500);
        }
        return std::nullopt;
    }

    qint64 pid() const { return m_process.processId(); }
    QProcess &process() { return m_process; }

private:
    QProcess m_process;
};

} // namespace bench
