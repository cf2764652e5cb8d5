#include "model/AtomicWriter.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

QString failure(const QString &path, const QString &reason)
{
    return QCoreApplication::translate("AtomicWriter", "cannot write %1: %2")
        .arg(path, reason.isEmpty() ? QCoreApplication::translate("AtomicWriter", "unknown error")
                                    : reason);
}

/// Sets the mode, then writes all of `bytes`; the reason when that fails.
QString fill(QFileDevice &file, QByteArrayView bytes, QFileDevice::Permissions permissions)
{
    // The mode is set on the temporary file before the first byte of a secret is in it.
    if (!file.setPermissions(permissions)) {
        return file.errorString();
    }
    // QSaveFile::commit() does not notice a short write that its final flush runs into (a full
    // disk, a file size limit) and would put the truncated file in place; flushing first does.
    if (file.write(bytes.data(), bytes.size()) != bytes.size() || !file.flush()) {
        return file.errorString();
    }
    return {};
}

QString followingLinks(const QString &path, QByteArrayView bytes,
                       QFileDevice::Permissions permissions)
{
    // QSaveFile resolves a symbolic link at `path` and replaces the file it points to.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return failure(path, file.errorString());
    }
    if (const QString reason = fill(file, bytes, permissions); !reason.isEmpty()) {
        file.cancelWriting();
        return failure(path, reason);
    }
    if (!file.commit()) {
        return failure(path, file.errorString());
    }
    return {};
}

QString replacingLinks(const QString &path, QByteArrayView bytes,
                       QFileDevice::Permissions permissions)
{
    // The temporary file is made beside the name itself, never beside a link's target, with
    // O_EXCL (a link planted at its random name makes it pick another), and rename(2) replaces
    // whatever entry then has the name without following it.
    const QFileInfo info(path);
    QTemporaryFile file(info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                        QStringLiteral(".XXXXXX"));
    if (!file.open()) {
        return failure(path, file.errorString());
    }
    if (const QString reason = fill(file, bytes, permissions); !reason.isEmpty()) {
        return failure(path, reason);
    }
    if (::fsync(file.handle()) != 0 ||
        std::rename(QFile::encodeName(file.fileName()).constData(),
                    QFile::encodeName(info.absoluteFilePath()).constData()) != 0) {
        return failure(path, QString::fromLocal8Bit(std::strerror(errno)));
    }
    file.setAutoRemove(false);
    return {};
}

} // namespace

QString AtomicWriter::write(const QString &path, QByteArrayView bytes,
                            QFileDevice::Permissions permissions, Links links)
{
    return links == Links::follow ? followingLinks(path, bytes, permissions)
                                  : replacingLinks(path, bytes, permissions);
}
