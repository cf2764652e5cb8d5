#include "FileMode.h"
#include "FullDisk.h"
#include "model/AtomicWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions wide = ownerOnly | QFileDevice::ExeOwner |
                                          QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                          QFileDevice::ReadOther | QFileDevice::WriteOther;

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void put(const QString &path, const QByteArray &bytes, QFileDevice::Permissions permissions)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
    QVERIFY(file.setPermissions(permissions));
}

} // namespace

class TestAtomicWriter : public QObject
{
    Q_OBJECT

private slots:
    void writesTheBytesWithTheGivenMode_data();
    void writesTheBytesWithTheGivenMode();
    void fullDiskKeepsTheOldFile();
    void unwritablePathSaysWhy();
};

void TestAtomicWriter::writesTheBytesWithTheGivenMode_data()
{
    QTest::addColumn<bool>("existing");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("permissions");

    QTest::newRow("new file, owner only") << false << QByteArray("{\"a\":1}\n") << int(ownerOnly);
    QTest::newRow("new file, executable")
        << false << QByteArray("#!/bin/sh\n")
        << int(ownerOnly | QFileDevice::ExeOwner | QFileDevice::ReadOther);
    // An older file with wide permissions does not hand them on to a file holding a secret.
    QTest::newRow("wide old file narrowed") << true << QByteArray("token") << int(ownerOnly);
    QTest::newRow("empty bytes") << true << QByteArray() << int(ownerOnly);
}

void TestAtomicWriter::writesTheBytesWithTheGivenMode()
{
    QFETCH(bool, existing);
    QFETCH(QByteArray, bytes);
    QFETCH(int, permissions);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("file.json"));
    if (existing) {
        put(path, QByteArray("old and longer than the new contents"), wide);
    }

    QCOMPARE(AtomicWriter::write(path, bytes, QFileDevice::Permissions(permissions)), QString());

    QCOMPARE(contents(path), bytes);
    QCOMPARE(fileMode(path), QFileDevice::Permissions(permissions));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("file.json")});
}

void TestAtomicWriter::fullDiskKeepsTheOldFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("state.json"));
    const QByteArray before("the whole old file");
    put(path, before, ownerOnly);
    // Fewer bytes than the device buffers: the short write shows only in the final flush.
    const QByteArray bytes(1000, 'x');

    QString error;
    {
        const FullDisk disk(64);
        QVERIFY(disk.active());
        error = AtomicWriter::write(path, bytes, ownerOnly);
    }

    QVERIFY2(error.contains(path), qPrintable(error));
    QCOMPARE(contents(path), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("state.json")});
}

void TestAtomicWriter::unwritablePathSaysWhy()
{
    QTemporaryDir dir;
    // A folder where the file should be makes the write fail, also for root.
    const QString path = dir.filePath(QStringLiteral("state.json"));
    QVERIFY(QDir().mkdir(path));
    const QString error = AtomicWriter::write(path, QByteArray("x"), ownerOnly);
    QVERIFY2(error.startsWith(QStringLiteral("cannot write ") + path + QStringLiteral(": ")),
             qPrintable(error));
    QVERIFY(QFileInfo(path).isDir());
}

QTEST_GUILESS_MAIN(TestAtomicWriter)
#include "tst_atomicwriter.moc"
