#pragma once

#include <QByteArray>
#include <QString>

/// Where the companion script finds the event server and the token to show it: a curl
/// configuration file beside the script, readable by its owner only. The agents' files hold
/// neither, so a new token, port or socket never changes their commands, and the token never
/// appears on a command line that another user could read from /proc.
///
/// The application names its Unix socket there, and nothing else: while it is not running the
/// hooks then reach nobody, rather than whoever holds the TCP port meanwhile.
class HookEndpoint
{
public:
    /// The file's name in the data folder; the companion script reads it from its own folder.
    static constexpr char fileName[] = "hook-endpoint.conf";

    static QString path(const QString &dataFolder);

    /// The file's text for `token` and the server's Unix socket at `socketPath`; empty when the
    /// token or the path holds a control character, which curl's configuration cannot carry.
    static QByteArray socketText(const QString &token, const QString &socketPath);
    /// The same for the server's TCP port on 127.0.0.1, for clients that reach it that way.
    static QByteArray text(const QString &token, quint16 port);

    /// Writes the file (owner only, replaced whole) unless it holds that text already. Returns an
    /// empty string on success, otherwise why it could not be written.
    static QString writeSocket(const QString &dataFolder, const QString &token,
                               const QString &socketPath);
    static QString write(const QString &dataFolder, const QString &token, quint16 port);

private:
    static QString writeText(const QString &dataFolder, const QByteArray &bytes);
};
