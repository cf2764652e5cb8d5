/*
 * Moves a file to a time-stamped name beside it, or copies it there when it cannot be renamed.
 */
#include "model/UnreadableFile.h"

#include <QFile>
#include <QFileInfo>

std::optional<QString> UnreadableFile::setAside(const QString &path, const QDateTime &now)
{
    const QString stamp = now.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QString backup = path + QStringLiteral(".unreadable-") + stamp;
    // A second file set aside within the same second gets "-1", the next "-2".
    for (int n = 1; QFileInfo::exists(backup); ++n) {
        backup =
            path + QStringLiteral(".unreadable-") + stamp + QLatin1Char('-') + QString::number(n);
    }
    if (QFile::rename(path, backup) || QFile::copy(path, backup)) {
        return backup;
    }
    return std::nullopt;
}
