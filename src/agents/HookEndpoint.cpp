/*
 * Builds and stores the curl configuration that gives the hook script its token and the server's
 * address. Each public writer takes its text from a matching builder, turns an empty text into a
 * translated reason, and otherwise hands the bytes to one shared step that prepares the folder and
 * replaces the file if needed. An empty byte array from a builder means refusal, while an empty
 * string from a writer means success.
 */
#include "agents/HookEndpoint.h"

#include "model/AtomicWriter.h"
#include "model/DataFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// A quoted value of curl's configuration syntax, where the backslash escapes.
QByteArray quoted(const QString &value)
{
    // Backslashes go first: a"b becomes a\"b, whereas the other order would double the backslash
    // just added and let the quote end the value early.
    QByteArray bytes = value.toUtf8();
    bytes.replace('\\', "\\\\");
    bytes.replace('"', "\\\"");
    return '"' + bytes + '"';
}

// quoted() leaves these characters as they are, and a raw line break would end the setting in
// curl's line-based file, so both builders refuse such a text.
bool holdsControlCharacter(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
            return true;
        }
    }
    return false;
}

} // namespace

QString HookEndpoint::path(const QString &dataFolder)
{
    return dataFolder + QLatin1Char('/') + QLatin1String(fileName);
}

QByteArray HookEndpoint::socketText(const QString &token, const QString &socketPath)
{
    if (holdsControlCharacter(token) || holdsControlCharacter(socketPath) || socketPath.isEmpty()) {
        return {};
    }
    // The script asks for http://127.0.0.1/event/<event>; curl sends it through the socket
    // instead and never opens a TCP connection.
    return "# How Brisklet's hooks reach it, rewritten by Brisklet whenever its token or socket\n"
           "# changes. It holds the token: keep it private.\n"
           "header = " +
           quoted(QStringLiteral("X-Brisklet-Token: ") + token) +
           "\nunix-socket = " + quoted(socketPath) + '\n';
}

QByteArray HookEndpoint::text(const QString &token, quint16 port)
{
    if (holdsControlCharacter(token)) {
        return {};
    }
    // The script asks for http://127.0.0.1/event/<event>; curl goes to the server's port instead,
    // so the script itself never names one.
    const QByteArray portText = QByteArray::number(port);
    return "# How Brisklet's hooks reach it, rewritten by Brisklet whenever its token or port\n"
           "# changes. It holds the token: keep it private.\n"
           "header = " +
           quoted(QStringLiteral("X-Brisklet-Token: ") + token) +
           "\n"
           "connect-to = \"127.0.0.1:80:127.0.0.1:" +
           portText + "\"\n";
}

QString HookEndpoint::writeSocket(const QString &dataFolder, const QString &token,
                                  const QString &socketPath)
{
    const QByteArray bytes = socketText(token, socketPath);
    // The builder's empty result does not say which value it refused, so the token is tested
    // again; when both are bad, the message names the token.
    if (bytes.isEmpty() && holdsControlCharacter(token)) {
        return QCoreApplication::translate("HookEndpoint",
                                           "the token holds a character that a hook cannot send");
    }
    if (bytes.isEmpty()) {
        return QCoreApplication::translate("HookEndpoint",
                                           "the socket's path %1 cannot be given to a hook")
            .arg(QDir::toNativeSeparators(socketPath));
    }
    return writeText(dataFolder, bytes);
}

QString HookEndpoint::write(const QString &dataFolder, const QString &token, quint16 port)
{
    const QByteArray bytes = text(token, port);
    if (bytes.isEmpty()) {
        return QCoreApplication::translate("HookEndpoint",
                                           "the token holds a character that a hook cannot send");
    }
    return writeText(dataFolder, bytes);
}

QString HookEndpoint::writeText(const QString &dataFolder, const QByteArray &bytes)
{
    if (dataFolder.isEmpty() || DataFolder::prepare(dataFolder) != DataFolder::Status::ready) {
        return QCoreApplication::translate("HookEndpoint",
                                           "there is no private data folder to keep %1 in")
            .arg(QLatin1String(fileName));
    }
    const QString file = path(dataFolder);
    const QFileInfo info(file);
    QFile existing(file);
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    // Equal bytes are not enough: a file with mode 0644 is written anew, and so is a symbolic
    // link, which isFile() alone would follow.
    if (info.isFile() && !info.isSymLink() && (info.permissions() & others) == 0 &&
        existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes) {
        return {};
    }
    return AtomicWriter::write(file, bytes, AtomicWriter::ownerOnly);
}
