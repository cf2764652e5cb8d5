/*
 * Checks that AtomicWriter::write replaces a file as a whole or leaves the old one as it was, with
 * the permissions asked for and no temporary file left over. The call returns an empty string on
 * success and a message on failure, so its result is compared directly. Each test works in a
 * QTemporaryDir of its own, sets up earlier files with put, reads them back with contents and
 * lists the folder, hidden entries included, to find leftovers. AtomicWriter::Links decides what
 * becomes of a link at the path.
 */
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
// 0766 in octal, against 0600 for ownerOnly, so a mode carried over from the old file shows at
// once.
constexpr QFileDevice::Permissions wide = ownerOnly | QFileDevice::ExeOwner |
                                          QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                          QFileDevice::ReadOther | QFileDevice::WriteOther;

// A file that cannot be opened gives a marker instead of empty bytes, so the row that writes
// nothing can tell an empty file from a missing one.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A failing QVERIFY leaves only this helper. The test is marked as failed, but its caller carries
// on.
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
    void unwritablePathSaysWhy_data();
    void unwritablePathSaysWhy();
    void aLinkAtThePath_data();
    void aLinkAtThePath();
};

void TestAtomicWriter::writesTheBytesWithTheGivenMode_data()
{
    QTest::addColumn<bool>("existing");
    QTest::addColumn<QByteArray>("bytes");
    // The flags travel as an int and are turned back in the test.
    QTest::addColumn<int>("permissions");

    QTest::newRow("new file, owner only") << false << QByteArray("{\"a\":1}\n") << int(ownerOnly);
    QTest::newRow("new file, executable")
        << false << QByteArray("#!/bin/sh\n")
        << int(ownerOnly | QFileDevice::ExeOwner | QFileDevice::ReadOther);
    // An older file with wide permissions does not hand them on to a file holding a secret.
    QTest::newRow("wide old file narrowed") << true << QByteArray("token") << int(ownerOnly);
    // Nothing to write still means a file of length zero, not the old contents.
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
        // 36 bytes, longer than what any row writes: "token" put over them without cutting the
        // file would leave 31 old bytes behind.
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
        // The limit lasts for this block only and is gone before the checks read the folder.
        // active() comes first, because without the limit the write could succeed and prove
        // nothing.
        const FullDisk disk(64);
        QVERIFY(disk.active());
        error = AtomicWriter::write(path, bytes, ownerOnly);
    }

    // The message has to name the file; the reason it gives is not checked here.
    QVERIFY2(error.contains(path), qPrintable(error));
    QCOMPARE(contents(path), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("state.json")});
}

void TestAtomicWriter::unwritablePathSaysWhy_data()
{
    QTest::addColumn<AtomicWriter::Links>("links");
    QTest::newRow("following links") << AtomicWriter::Links::follow;
    QTest::newRow("replacing links") << AtomicWriter::Links::replace;
}

void TestAtomicWriter::unwritablePathSaysWhy()
{
    QFETCH(AtomicWriter::Links, links);
    QTemporaryDir dir;
    // A folder where the file should be makes the write fail, also for root.
    const QString path = dir.filePath(QStringLiteral("state.json"));
    QVERIFY(QDir().mkdir(path));
    const QString error = AtomicWriter::write(path, QByteArray("x"), ownerOnly, links);
    // Only the fixed beginning is compared, since the reason after the colon comes from the
    // system.
    QVERIFY2(error.startsWith(QStringLiteral("cannot write ") + path + QStringLiteral(": ")),
             qPrintable(error));
    QVERIFY(QFileInfo(path).isDir());
    // No temporary file is left beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("state.json")});
}

void TestAtomicWriter::aLinkAtThePath_data()
{
    QTest::addColumn<AtomicWriter::Links>("links");
    QTest::addColumn<bool>("linkedFolder");
    // The user's own link (an agent's settings kept in a dotfiles repository) still points at
    // the file, which holds the new bytes.
    QTest::newRow("followed") << AtomicWriter::Links::follow << false;
    // A link that appeared in a folder others can write to: the file it points to is left alone.
    QTest::newRow("replaced") << AtomicWriter::Links::replace << false;
    // A data folder that is itself a link is used as any folder, whatever becomes of links at
    // the file's name.
    QTest::newRow("linked folder, following") << AtomicWriter::Links::follow << true;
    QTest::newRow("linked folder, replacing") << AtomicWriter::Links::replace << true;
}

// Sets up elsewhere/settings.json as the target and folder/settings.json as a link to it, then
// writes through the link's path. With linkedFolder the folder is a link too and must stay usable
// under both settings.
void TestAtomicWriter::aLinkAtThePath()
{
    QFETCH(AtomicWriter::Links, links);
    QFETCH(bool, linkedFolder);
    QTemporaryDir dir;
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    const QString folder = dir.filePath(QStringLiteral("folder"));
    QVERIFY(QDir().mkdir(elsewhere));
    if (linkedFolder) {
        const QString real = dir.filePath(QStringLiteral("real folder"));
        QVERIFY(QDir().mkdir(real));
        QVERIFY(QFile::link(real, folder));
    } else {
        QVERIFY(QDir().mkdir(folder));
    }
    const QString target = QDir(elsewhere).filePath(QStringLiteral("settings.json"));
    put(target, QByteArray("theirs"), ownerOnly);
    const QString path = QDir(folder).filePath(QStringLiteral("settings.json"));
    QVERIFY(QFile::link(target, path));

    QCOMPARE(AtomicWriter::write(path, QByteArray("new"), ownerOnly, links), QString());

    // With follow the link stays and both paths read "new". With replace the path becomes a plain
    // file with "new" and the target keeps "theirs".
    const bool followed = links == AtomicWriter::Links::follow;
    QCOMPARE(QFileInfo(path).isSymLink(), followed);
    QCOMPARE(contents(path), QByteArray("new"));
    QCOMPARE(contents(target), followed ? QByteArray("new") : QByteArray("theirs"));
    QCOMPARE(fileMode(path), ownerOnly);
    // Both folders are listed, as a temporary file could be left beside the link or beside its
    // target.
    for (const QString &place : {elsewhere, folder}) {
        QCOMPARE(QDir(place).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("settings.json")});
    }
}

QTEST_GUILESS_MAIN(TestAtomicWriter)
#include "tst_atomicwriter.moc"
