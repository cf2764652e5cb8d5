/*
 * Makes the folder if it is missing, then judges whatever stands at the path, so a failed creation
 * and a file in the way both end as unavailable. Ownership is checked before the mode is touched.
 */
#include "model/DataFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <unistd.h>

namespace {

constexpr QFileDevice::Permissions ownerOnlyFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr QFileDevice::Permissions everyMode =
    ownerOnlyFolder | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
    QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

} // namespace

DataFolder::Status DataFolder::prepare(const QString &path)
{
    if (!QFileInfo::exists(path)) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QDir().mkdir(path, ownerOnlyFolder);
    }
    // A symbolic link is followed: what matters is who owns the folder the files end up in.
    const QFileInfo info(path);
    if (!info.isDir()) {
        return Status::unavailable;
    }
    if (info.ownerId() != ::geteuid()) {
        return Status::foreign;
    }
    // The mask drops the separate bits Qt reports for the current user, which would spoil the
    // comparison.
    if ((info.permissions() & everyMode) != ownerOnlyFolder) {
        QFile::setPermissions(path, ownerOnlyFolder);
    }
    return Status::ready;
}
