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
    QTest::addColumn<QByteArray>("header");

    QTest::newRow("generated token")
        << "9F1C2B7A-0D4E-4C1B-8A77-3E5D6F708192"
        << QByteArray("header = \"X-Brisklet-Token: 9F1C2B7A-0D4E-4C1B-8A77-3E5D6F708192\"\n");
    // curl's configuration syntax escapes with backslashes inside quotes.
    QTest::newRow("quote and backslash")
        << "a\"b\\c" << QByteArray("header = \"X-Brisklet-Token: a\\\"b\\\\c\"\n");
    QTest::newRow("line break") << "a\nheader = \"X-Other: 1\"" << QByteArray();
    QTest::newRow("carriage return") << "a\rb" << QByteArray();
}

void TestHookEndpoint::text()
{
    QFETCH(QString, token);
    QFETCH(QByteArray, header);
    const QByteArray text = HookEndpoint::text(token, 51907);
    if (header.isEmpty()) {
        QCOMPARE(text, QByteArray());
        return;
    }
    QVERIFY2(text.contains('\n' + header), text.constData());
    QVERIFY2(text.endsWith("connect-to = \"127.0.0.1:80:127.0.0.1:51907\"\n"), text.constData());
    // Comments aside, nothing but the two options.
    const QList<QByteArray> lines = text.split('\n');
    qsizetype options = 0;
    for (const QByteArray &line : lines) {
        options += !line.isEmpty() && !line.startsWith('#');
    }
    QCOMPARE(options, 2);
}

void TestHookEndpoint::fileIsPrivateAndRewrittenOnlyOnChange()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/Brisklet");
    const QString path = HookEndpoint::path(folder);
    QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("hook-endpoint.conf"));

    QCOMPARE(HookEndpoint::write(folder, QStringLiteral("tok-1"), 51900), QString());
    QCOMPARE(readBytes(path), HookEndpoint::text(QStringLiteral("tok-1"), 51900));
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    QCOMPARE(QFileInfo(path).permissions() & others, QFileDevice::Permissions());
    QCOMPARE(QFileInfo(folder).permissions() & others, QFileDevice::Permissions());

    // The same values again: the file stays as it is.
    const QDateTime old = QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(old, QFileDevice::FileModificationTime));
    }
    QCOMPARE(HookEndpoint::write(folder, QStringLiteral("tok-1"), 51900), QString());
    QCOMPARE(QFileInfo(path).lastModified(), old);

    // A new token, a new port, or a file someone widened: written again, owner only.
    QCOMPARE(HookEndpoint::write(folder, QStringLiteral("tok-2"), 51900), QString());
    QCOMPARE(readBytes(path), HookEndpoint::text(QStringLiteral("tok-2"), 51900));
    QCOMPARE(HookEndpoint::write(folder, QStringLiteral("tok-2"), 52001), QString());
    QCOMPARE(readBytes(path), HookEndpoint::text(QStringLiteral("tok-2"), 52001));
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ReadOther));
    QCOMPARE(HookEndpoint::write(folder, QStringLiteral("tok-2"), 52001), QString());
    QCOMPARE(QFileInfo(path).permissions() & others, QFileDevice::Permissions());

    // A token no header can carry is never written.
    QVERIFY(!HookEndpoint::write(folder, QStringLiteral("a\nb"), 52001).isEmpty());
    QCOMPARE(readBytes(path), HookEndpoint::text(QStringLiteral("tok-2"), 52001));
}

void TestHookEndpoint::noFileOutsideAPrivateFolder()
{
    QVERIFY(!HookEndpoint::write(QString(), QStringLiteral("tok"), 51900).isEmpty());
    QTemporaryDir dir;
    const QString inTheWay = dir.path() + QStringLiteral("/Brisklet");
    QVERIFY(writeBytes(inTheWay, "a file"));
    QVERIFY(!HookEndpoint::write(inTheWay, QStringLiteral("tok"), 51900).isEmpty());
}

QTEST_GUILESS_MAIN(TestHookEndpoint)
#include "tst_hookendpoint.moc"
