#pragma once

#include <QFileDevice>
#include <QFileInfo>
#include <QString>

/// The nine permission bits of a file's mode (rwx for owner, group and others).
inline constexpr QFileDevice::Permissions allModeBits =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
    QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
    QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

/// The permission bits as the file system has them (QFileInfo adds the "User" alias bits).
inline QFileDevice::Permissions fileMode(const QString &path)
{
    return QFileInfo(path).permissions() & allModeBits;
}
