#pragma once

#include <QString>

/// The application's data folder holds the server token and the script the agents run, so only
/// its owner may enter it: another local user who could write there could replace that script.
class DataFolder
{
public:
    enum class Status
    {
        /// The folder exists, belongs to this user and is closed to everyone else.
        ready,
        /// The folder does not exist and could not be made, or a file stands in its place.
        unavailable,
        /// The folder belongs to another user; nothing of ours may go into it.
        foreign,
    };

    /// Makes `path` (and any missing parent) when it is missing, owner only; an existing folder
    /// of this user's is narrowed to owner only, whatever mode it had.
    static Status prepare(const QString &path);
};
