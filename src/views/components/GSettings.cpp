/*
 * Runs the gsettings tool as a child process and blocks the caller until it has printed the value
 * or the time is up.
 */
#include "views/components/GSettings.h"

#include <QProcess>
#include <QStandardPaths>

namespace {

/// gsettings answers in milliseconds; one that hangs must not hold the program.
constexpr int readTimeoutMs = 1000;

} // namespace

QString GSettings::get(const QString &schema, const QString &key)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (program.isEmpty()) {
        return {};
    }
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, {QStringLiteral("get"), schema, key});
    // waitForFinished() is also false when the program could not start. After a timeout the kill
    // ends the child, and the short wait lets it go before `process` is destroyed.
    if (!process.waitForFinished(readTimeoutMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        process.kill();
        process.waitForFinished(100);
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}
