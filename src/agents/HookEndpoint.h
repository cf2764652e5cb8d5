#pragma once

#include <QByteArray>
#include <QString>

/// Where the companion script finds the event server and the token to show it: a curl
/// configuration file beside the script, readable by its owner only. The agents' files hold
/// neither, so a new token or port never changes their commands, and the token never appears on
/// a command line that another user could read from /proc.
class HookEndpoint
{
public:
    /// The file's name in the data folder; the companion script reads it from its own folder.
    static constexpr char fileName[] = "hook-endpoint.conf";

    static QString path(const QString &dataFolder);

    /// The file's text for `token` and the server's TCP port on 127.0.0.1; empty when the token
    /// holds a control character, which no header could carry.
    static QByteArray text(const QString &token, quint16 port);

    /// Writes the file (owner only, replaced whole) unless it holds that text already. Returns an
    /// empty string on success, otherwise why it could not be written.
    static QString write(const QString &dataFolder, const QString &token, quint16 port);
};
