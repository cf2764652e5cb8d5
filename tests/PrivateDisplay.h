#pragma once

#include <QProcess>
#include <QStandardPaths>
#include <QString>

/// A private X server for a test or benchmark that runs real windows.
namespace privatedisplay {

/// Whether a client can open `display` (xprop, where it is installed, asks the root window).
inline bool takesClients(const QString &display)
{
    const QString xprop = QStandardPaths::findExecutable(QStringLiteral("xprop"));
    if (xprop.isEmpty()) {
        return true;
    }
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    probe.setProcessEnvironment(env);
    probe.start(xprop, {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
    return probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit &&
           probe.exitCode() == 0;
}

/// One try of start() below.
inline QString startOnce(QProcess &xvfb, const QString &program, const QString &size)
{
    // -displayfd: the number is written once the server accepts clients.
    xvfb.setProgram(program);
    xvfb.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"),
                       QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                       QStringLiteral("-screen"), QStringLiteral("0"), size});
    xvfb.setStandardErrorFile(QProcess::nullDevice());
    xvfb.start();
    QByteArray number;
    while (xvfb.waitForStarted(10000) && !number.contains('\n') && xvfb.waitForReadyRead(10000)) {
        number += xvfb.readAllStandardOutput();
    }
    number = number.trimmed();
    return number.isEmpty() ? QString() : QStringLiteral(":") + QString::fromLatin1(number);
}

/// Starts Xvfb with one screen of `size` ("1280x800x24"); the display's name, or empty when
/// Xvfb is not installed or did not start. The server picks a free display number itself.
inline QString start(QProcess &xvfb, const QString &size = QStringLiteral("1280x800x24"))
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (program.isEmpty()) {
        return {};
    }
    // A display that the server announced but that then turns clients away (seen on a busy
    // machine running many servers at once) is given up for a new server.
    QString display;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (xvfb.state() != QProcess::NotRunning) {
            xvfb.kill();
            xvfb.waitForFinished(5000);
        }
        display = startOnce(xvfb, program, size);
        if (display.isEmpty() || takesClients(display)) {
            break;
        }
    }
    return display;
}

} // namespace privatedisplay
