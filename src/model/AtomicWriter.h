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

    /// What becomes of a symbolic link that stands at the path.
    enum class Links
    {
        /// The file it points to is replaced and the link stays: for the user's own files in
        /// folders only they can change (the state file, an agent's settings kept in a dotfiles
        /// repository through a link).
        follow,
        /// The link itself is replaced by the new file and whatever it points to is left alone,
        /// also when the link appears while the file is being written: for a path in a folder
        /// that others may write to.
        replace,
    };

    /// Replaces `path` with `bytes`: the temporary file gets `permissions` before anything is
    /// written, then the bytes, a flush that catches short writes (full disk) and a sync, then
    /// the rename; a failure on the way leaves the old file as it was. Returns an empty string
    /// on success, otherwise the reason (a user-readable sentence).
    static QString write(const QString &path, QByteArrayView bytes,
                         QFileDevice::Permissions permissions, Links links = Links::follow);
};
