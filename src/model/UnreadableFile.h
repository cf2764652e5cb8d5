#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

/// A file we cannot read is still the user's history: before a fresh file is written in its
/// place, it is kept under a name that says what happened and when.
class UnreadableFile
{
public:
    /// Moves (or, where that fails, copies) `path` to `path.unreadable-<now in UTC>`, with a
    /// number added while that name is taken. Returns the name it was kept under, or nothing
    /// when it could be neither moved nor copied: writing over it then would lose it.
    static std::optional<QString> setAside(const QString &path, const QDateTime &now);
};
