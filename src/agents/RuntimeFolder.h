#pragma once

#include <QString>

/// The folder of the hooks' socket: only its owner may enter it, so only the user's own hooks
/// reach Brisklet through it, and nobody else can put a socket of theirs in its place.
class RuntimeFolder
{
public:
    /// "brisklet" in the session's runtime folder (`xdgRuntimeDir`, which the system makes for
    /// the user alone); without one, ".local/state/brisklet" in the home folder. Never a shared
    /// folder such as /tmp, where another user could make the name first. Empty when neither is
    /// known.
    static QString location(const QString &xdgRuntimeDir, const QString &homeFolder);

    /// Makes `path` owner only when it is missing (its parents as usual), and checks that what
    /// stands there is a real folder of this user's, not a symbolic link; a folder of ours that
    /// others may enter is closed to them. Returns an empty string when the folder is fit for
    /// the socket, otherwise why not.
    static QString prepare(const QString &path);
};
