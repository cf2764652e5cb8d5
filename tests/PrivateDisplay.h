#pragma once

#include <QProcess>
#include <QStandardPaths>
#include <QString>

/// A private X server for a test or benchmark that runs real windows.
namespace privatedisplay {

/// Starts Xvfb with one screen of `size` ("1280x800x24"); the display's name, or empty when
/// Xvfb is not installed or did not start. The server picks a free display number itself.
inline QString start(QProcess &xvfb, const QString &size = QStringLiteral("1280x800x24"))
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (program.isEmpty()) {
        return {};
    }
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

} // namespace privatedisplay
