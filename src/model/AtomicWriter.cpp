#include "model/AtomicWriter.h"

#include <QCoreApplication>
#include <QSaveFile>

namespace {

QString failure(const QString &path, const QString &reason)
{
    return QCoreApplication::translate("AtomicWriter", "cannot write %1: %2")
        .arg(path, reason.isEmpty() ? QCoreApplication::translate("AtomicWriter", "unknown error")
                                    : reason);
}

} // namespace

QString AtomicWriter::write(const QString &path, QByteArrayView bytes,
                            QFileDevice::Permissions permissions)
{
    // QSaveFile writes through a symbolic link to its target and carries the old file's
    // permissions over to the new one; the mode is set here, on the temporary file, before the
    // first byte of a secret is in it.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return failure(path, file.errorString());
    }
    if (!file.setPermissions(permissions)) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return failure(path, reason);
    }
    // QSaveFile::commit() does not notice a short write that its final flush runs into (a full
    // disk, a file size limit) and would put the truncated file in place; flushing first does.
    if (file.write(bytes.data(), bytes.size()) != bytes.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return failure(path, reason);
    }
    if (!file.commit()) {
        return failure(path, file.errorString());
    }
    return {};
}
