#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <csignal>

/// A D-Bus daemon for one test, on a configuration of the test's own: it listens in a
/// temporary folder, lets every client talk to every other and own any name, and activates
/// only the services whose files the test keeps in `serviceFolder` (none without one). The
/// standard session configuration would start whatever the machine has installed under
/// /usr/share/dbus-1/services (screen savers, notification servers, portals, dconf) the moment
/// a call names one of them: on a machine with a desktop installed those would answer instead
/// of the test's fakes, or keep it waiting while they start.
class PrivateBus
{
public:
    /// Starts the daemon; address() is empty when dbus-daemon is missing or did not start.
    /// `environment` is what the daemon, and so every service it activates, runs with.
    explicit PrivateBus(
        const QString &serviceFolder = QString(),
        const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (program.isEmpty() || !m_folder.isValid()) {
            return;
        }
        const QString config = m_folder.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly)) {
            return;
        }
        const QString services =
            serviceFolder.isEmpty()
                ? QString()
                : QStringLiteral("  <servicedir>%1</servicedir>\n").arg(serviceFolder);
        file.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC "
                                  "\"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                                  "\"http://www.freedesktop.org/standards/dbus/1.0/"
                                  "busconfig.dtd\">\n"
                                  "<busconfig>\n"
                                  "  <type>session</type>\n"
                                  "  <listen>unix:dir=%1</listen>\n"
                                  "  <auth>EXTERNAL</auth>\n"
                                  "%2"
                                  "  <policy context=\"default\">\n"
                                  "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                                  "    <allow eavesdrop=\"true\"/>\n"
                                  "    <allow own=\"*\"/>\n"
                                  "  </policy>\n"
                                  "</busconfig>\n")
                       .arg(m_folder.path(), services)
                       .toUtf8());
        file.close();
        m_daemon.setProgram(program);
        m_daemon.setArguments({QStringLiteral("--config-file=") + config,
                               QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        m_daemon.setProcessEnvironment(environment);
        m_daemon.setStandardErrorFile(QProcess::nullDevice());
        m_daemon.start();
        if (!m_daemon.waitForStarted()) {
            return;
        }
        while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(10000)) {
        }
        m_address = QString::fromUtf8(m_daemon.readLine().trimmed());
    }

    ~PrivateBus() { stop(); }

    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;

    /// What DBUS_SESSION_BUS_ADDRESS takes, and QDBusConnection::connectToBus().
    const QString &address() const { return m_address; }

    /// Ends the daemon (and with it the services it started) before the test ends.
    void stop()
    {
        if (m_daemon.state() != QProcess::NotRunning) {
            ::kill(pid_t(m_daemon.processId()), SIGTERM);
            if (!m_daemon.waitForFinished(10000)) {
                m_daemon.kill();
                m_daemon.waitForFinished(10000);
            }
        }
    }

private:
    QTemporaryDir m_folder;
    QProcess m_daemon;
    QString m_address;
};
