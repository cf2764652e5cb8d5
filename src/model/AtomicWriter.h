#pragma once

#include <QByteArrayView>
#include <QFileDevice>
#include <QString>

/// Replaces a whole file so that a reader, a crash or a full disk never sees half of it: the
/// bytes go to a temporary file that is renamed over the old one only once all of them are on
/// disk.
class AtomicWriter
{
public:
    /// The mode of the files in the data folder: read and written by their owner only.
    static constexpr QFileDevice::Permissions ownerOnly =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner;

    /// Replaces `path` with `bytes` through QSaveFile: open, set `permissions` on the temporary
    /// file before anything is written/committed, write, flush, check for short writes
    /// (full disk), commit; cancel on any failure. Returns an empty string on success,
    /// otherwise the reason (a user-readable sentence).
    static QString write(const QString &path, QByteArrayView bytes,
                         QFileDevice::Permissions permissions);
};
