/*
 * Checks the curl configuration that tells the hook script which socket to reach and which token
 * to send. The first test looks at the text that socketText builds, including the input it must
 * refuse; the others look at what writeSocket does with that text on disk. There the folder and
 * the file must be closed to other users, and the file is rewritten only when its content or its
 * rights are wrong. An empty QByteArray from socketText and a non-empty QString from writeSocket
 * are the two signs of refusal.
 */
#include "FileBytes.h"
#include "agents/HookEndpoint.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

class TestHookEndpoint : public QObject
{
    Q_OBJECT

private slots:
    void text_data();
    void text();
    void fileIsPrivateAndRewrittenOnlyOnChange();
    void noFileOutsideAPrivateFolder();
};

void TestHookEndpoint::text_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("socket");
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QByteArray>("address");

    const QString socket = QStringLiteral("/run/user/1000/brisklet/events.sock");
    const QByteArray address("unix-socket = \"/run/user/1000/brisklet/events.sock\"\n");
    QTest::newRow("generated token")
        << "9F1C2B7A-0D4E-4C1B-8A77-3E5D6F708192" << socket
        << QByteArray("header = \"X-Brisklet-Token: 9F1C2B7A-0D4E-4C1B-8A77-3E5D6F708192\"\n")
        << address;
    // curl's configuration syntax escapes with backslashes inside quotes.
    QTest::newRow("quote and backslash")
        << "a\"b\\c" << socket << QByteArray("header = \"X-Brisklet-Token: a\\\"b\\\\c\"\n")
        << address;
    // The path holds one quote and one backslash: the quote becomes \" and the backslash \\, while
    // the slash after it stays as it is.
    QTest::newRow("quote in the socket's path")
        << "tok"
        << "/home/o\"k\\/s" << QByteArray("header = \"X-Brisklet-Token: tok\"\n")
        << QByteArray("unix-socket = \"/home/o\\\"k\\\\/s\"\n");
    // A raw line break would end the header line, and the rest of the token would be read as an
    // option of its own. Such input is refused whole, not escaped.
    QTest::newRow("line break") << "a\nheader = \"X-Other: 1\"" << socket << QByteArray()
                                << QByteArray();
    QTest::newRow("carriage return") << "a\rb" << socket << QByteArray() << QByteArray();
    QTest::newRow("line break in the path")
        << "tok"
        << "/a\nconnect-to = \"x\"" << QByteArray() << QByteArray();
    QTest::newRow("no socket") << "tok" << QString() << QByteArray() << QByteArray();
}

void TestHookEndpoint::text()
{
    QFETCH(QString, token);
    QFETCH(QString, socket);
    QFETCH(QByteArray, header);
    QFETCH(QByteArray, address);
    const QByteArray text = HookEndpoint::socketText(token, socket);
    // An empty header marks the rows that expect refusal, and then the whole text must be empty,
    // not only lack that line.
    if (header.isEmpty()) {
        QCOMPARE(text, QByteArray());
        return;
    }
    // The line break in front makes sure that the option starts a line of its own. It also means
    // that something, such as a comment, has to come before it.
    QVERIFY2(text.contains('\n' + header), text.constData());
    // The socket and nothing else: no port to fall back to.
    QVERIFY2(text.endsWith('\n' + address), text.constData());
    const QList<QByteArray> lines = text.split('\n');
    qsizetype options = 0;
    // Blank lines and # comments do not count. The two that remain are header and unix-socket, so
    // a third option slipping into the text fails here.
    for (const QByteArray &line : lines) {
        options += !line.isEmpty() && !line.startsWith('#');
    }
    QCOMPARE(options, 2);
}

void TestHookEndpoint::fileIsPrivateAndRewrittenOnlyOnChange()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/Brisklet");
    const QString first = dir.path() + QStringLiteral("/run/brisklet/events.sock");
    const QString second = dir.path() + QStringLiteral("/other/events.sock");
    const QString path = HookEndpoint::path(folder);
    QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("hook-endpoint.conf"));

    // The folder does not exist yet, so writeSocket has to create it, and the folder's own rights
    // are checked below as well. An empty return value means success.
    QCOMPARE(HookEndpoint::writeSocket(folder, QStringLiteral("tok-1"), first), QString());
    QCOMPARE(readBytes(path), HookEndpoint::socketText(QStringLiteral("tok-1"), first));
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    QCOMPARE(QFileInfo(path).permissions() & others, QFileDevice::Permissions());
    QCOMPARE(QFileInfo(folder).permissions() & others, QFileDevice::Permissions());

    // The same values again: the file stays as it is.
    const QDateTime old = QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC);
    {
        // Dating the file back makes a rewrite with identical bytes visible. The inner scope
        // closes the file before writeSocket gets to it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(old, QFileDevice::FileModificationTime));
    }
    QCOMPARE(HookEndpoint::writeSocket(folder, QStringLiteral("tok-1"), first), QString());
    QCOMPARE(QFileInfo(path).lastModified(), old);

    // A new token, a new socket, or a file someone widened: written again, owner only.
    QCOMPARE(HookEndpoint::writeSocket(folder, QStringLiteral("tok-2"), first), QString());
    QCOMPARE(readBytes(path), HookEndpoint::socketText(QStringLiteral("tok-2"), first));
    QCOMPARE(HookEndpoint::writeSocket(folder, QStringLiteral("tok-2"), second), QString());
    QCOMPARE(readBytes(path), HookEndpoint::socketText(QStringLiteral("tok-2"), second));
    // Token and socket stay the same here, so comparing the content alone would leave the file
    // readable by others. The rights have to be part of the decision to rewrite.
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ReadOther));
    QCOMPARE(HookEndpoint::writeSocket(folder, QStringLiteral("tok-2"), second), QString());
    QCOMPARE(QFileInfo(path).permissions() & others, QFileDevice::Permissions());

    // A token no header can carry is never written.
    QVERIFY(!HookEndpoint::writeSocket(folder, QStringLiteral("a\nb"), second).isEmpty());
    // The refused write must leave the last good file as it was, neither emptied nor removed.
    QCOMPARE(readBytes(path), HookEndpoint::socketText(QStringLiteral("tok-2"), second));
}

void TestHookEndpoint::noFileOutsideAPrivateFolder()
{
    const QString first = QStringLiteral("/run/user/1000/brisklet/events.sock");
    QVERIFY(!HookEndpoint::writeSocket(QString(), QStringLiteral("tok"), first).isEmpty());
    QTemporaryDir dir;
    const QString inTheWay = dir.path() + QStringLiteral("/Brisklet");
    // A plain file stands where the folder should be, so the folder cannot be made and writeSocket
    // has to report it.
    QVERIFY(writeBytes(inTheWay, "a file"));
    QVERIFY(!HookEndpoint::writeSocket(inTheWay, QStringLiteral("tok"), first).isEmpty());
}

QTEST_GUILESS_MAIN(TestHookEndpoint)
#include "tst_hookendpoint.moc"
