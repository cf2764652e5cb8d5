/*
 * Calls CsvExport's field(), encode() and write() with hand-built day records and compares the
 * resulting bytes, error texts and files. An empty string from write() means success, anything
 * else is the reason it failed. The tests share no state: those that write make their own
 * temporary folders, so they can run in any order.
 */
#include "FullDisk.h"
#include "model/CsvExport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

// The statistics export: the columns, RFC 4180 quoting of whatever a user may name an activity,
// no formulas, UTF-8, never a write through a link, and a write that fails saying why.

namespace {

// Leaves goals, names and completed for the test to fill in.
DayRecord day(const QString &date, bool met)
{
    DayRecord record;
    record.date = date;
    record.allGoalsMet = met;
    return record;
}

} // namespace

class CsvExportTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with its _data slot by name and runs it once per row; rename both
    // together.
    void fieldsAreQuotedWhenTheyMustBe_data();
    void fieldsAreQuotedWhenTheyMustBe();
    void oneRowPerDayAndActivity();
    void aFailedWriteSaysWhy();
    void aLinkAtThePathIsRefused_data();
    void aLinkAtThePathIsRefused();
};

void CsvExportTest::fieldsAreQuotedWhenTheyMustBe_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("field");
    QTest::newRow("plain") << QStringLiteral("Push-ups") << QByteArray("Push-ups");
    QTest::newRow("comma") << QStringLiteral("Squats, slow") << QByteArray("\"Squats, slow\"");
    // The two inner quotes are doubled and two more enclose the field, so 13 characters become 17.
    QTest::newRow("quote") << QStringLiteral("The \"big\" one")
                           << QByteArray("\"The \"\"big\"\" one\"");
    QTest::newRow("line feed") << QStringLiteral("two\nlines") << QByteArray("\"two\nlines\"");
    QTest::newRow("carriage return")
        << QStringLiteral("two\r\nlines") << QByteArray("\"two\r\nlines\"");
    // One quote becomes four: the opening one, the doubled one and the closing one.
    QTest::newRow("only a quote") << QStringLiteral("\"") << QByteArray("\"\"\"\"");
    QTest::newRow("empty") << QString() << QByteArray();
    QTest::newRow("utf-8") << QStringLiteral("Atemzüge — 呼吸")
                           << QStringLiteral("Atemzüge — 呼吸").toUtf8();
    // What a spreadsheet would run as a formula reads as text.
    QTest::newRow("equals") << QStringLiteral("=HYPERLINK(\"http://x\")")
                            << QByteArray("\"'=HYPERLINK(\"\"http://x\"\")\"");
    // The apostrophe alone does not call for quotes: without a comma, quote or line break the
    // field stays bare.
    QTest::newRow("plus") << QStringLiteral("+1+1") << QByteArray("'+1+1");
    QTest::newRow("minus") << QStringLiteral("-2+3") << QByteArray("'-2+3");
    QTest::newRow("at") << QStringLiteral("@SUM(A1)") << QByteArray("'@SUM(A1)");
    QTest::newRow("tab") << QStringLiteral("\t=1") << QByteArray("'\t=1");
    // Both rules apply here: the apostrophe goes inside the quotes, so it is the first character
    // of the cell's text.
    QTest::newRow("carriage return first") << QStringLiteral("\r=1") << QByteArray("\"'\r=1\"");
    QTest::newRow("formula with a comma") << QStringLiteral("=A1,B1") << QByteArray("\"'=A1,B1\"");
    // Only the first character decides: an equals sign further in, or after a space, gets no
    // apostrophe.
    QTest::newRow("sign inside") << QStringLiteral("Push-ups = 10") << QByteArray("Push-ups = 10");
    QTest::newRow("leading space") << QStringLiteral(" =1") << QByteArray(" =1");
}

void CsvExportTest::fieldsAreQuotedWhenTheyMustBe()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, field);
    QCOMPARE(CsvExport::field(text), field);
}

void CsvExportTest::oneRowPerDayAndActivity()
{
    DayRecord first = day(QStringLiteral("2025-03-03"), true);
    // B stands before A in all three lists, so an export that sorted by id would fail.
    first.goals = {{QStringLiteral("B"), 40}, {QStringLiteral("A"), 10}};
    first.names = {{QStringLiteral("B"), QStringLiteral("Squats, \"deep\"")},
                   {QStringLiteral("A"), QStringLiteral("Water")}};
    first.completed = {{QStringLiteral("B"), 40}, {QStringLiteral("A"), 12}};
    // Today: one activity done while disabled (no goal, no name in the record).
    DayRecord today = day(QStringLiteral("2025-03-04"), false);
    today.goals = {{QStringLiteral("A"), 10}};
    today.names = {{QStringLiteral("A"), QStringLiteral("Water")}};
    today.completed = {{QStringLiteral("C"), 5}};

    // On the second day C has an amount but no goal, so its goal field is empty rather than 0; A
    // has a goal but no amount, so it shows 0. C's name comes from the second argument of
    // encode(), and its line feed stays a bare one inside the quotes while rows end in CR LF.
    const QByteArray expected = "date,activity id,name,completed,goal,all goals met\r\n"
                                "2025-03-03,B,\"Squats, \"\"deep\"\"\",40,40,true\r\n"
                                "2025-03-03,A,Water,12,10,true\r\n"
                                "2025-03-04,C,\"Stretch\nslowly\",5,,false\r\n"
                                "2025-03-04,A,Water,0,10,false\r\n";
    QCOMPARE(CsvExport::encode({first, today},
                               {{QStringLiteral("C"), QStringLiteral("Stretch\nslowly")}}),
             expected);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("brisklet.csv"));
    QCOMPARE(CsvExport::write(path, {first, today}), QString());
    QFile file(path);
    // Opened without QIODevice::Text, which would turn CR LF into a line feed and fail the check
    // of the ending.
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    // Also fails if a byte order mark precedes the header.
    QVERIFY(written.startsWith("date,"));
    QVERIFY(written.endsWith("\r\n"));
}

void CsvExportTest::aFailedWriteSaysWhy()
{
    QTemporaryDir dir;
    DayRecord record = day(QStringLiteral("2025-03-04"), false);
    record.goals = {{QStringLiteral("A"), 10}};

    // A folder that does not exist.
    const QString missing = dir.filePath(QStringLiteral("gone/brisklet.csv"));
    QVERIFY(!CsvExport::write(missing, {record}).isEmpty());
    QVERIFY(!QFile::exists(missing));

    // A full disk leaves the earlier export whole.
    const QString path = dir.filePath(QStringLiteral("brisklet.csv"));
    QCOMPARE(CsvExport::write(path, {record}), QString());
    const qint64 before = QFileInfo(path).size();
    // 365 rows make this export far longer than the one-row file already there.
    QList<DayRecord> year(365, record);
    {
        FullDisk disk(64);
        QVERIFY(disk.active());
        const QString error = CsvExport::write(path, year);
        QVERIFY2(error.contains(path), qPrintable(error));
    }
    // A finished year would be longer and an emptied file shorter, so the size shows either.
    QCOMPARE(QFileInfo(path).size(), before);
}

void CsvExportTest::aLinkAtThePathIsRefused_data()
{
    QTest::addColumn<bool>("targetExists");
    QTest::newRow("to a file of the user's") << true;
    // QFile::exists() follows links and is false for this one, so a check for an existing file
    // alone would miss it.
    QTest::newRow("to a file not there yet") << false;
}

void CsvExportTest::aLinkAtThePathIsRefused()
{
    // A link planted in a folder others can write to, pointing at a file of the user's.
    QFETCH(bool, targetExists);
    // Target and link lie in separate folders, so listing home shows whether anything was created
    // through the link.
    QTemporaryDir home;
    QTemporaryDir shared;
    const QString target = home.filePath(QStringLiteral(".bashrc"));
    if (targetExists) {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("export PATH\n");
    }
    const QString path = shared.filePath(QStringLiteral("brisklet.csv"));
    QVERIFY(QFile::link(target, path));

    const QString error = CsvExport::write(path, {day(QStringLiteral("2025-03-04"), true)});

    QCOMPARE(error, path + QStringLiteral(" is a link to another file; choose that file or "
                                          "another name"));
    // Had the export been renamed over the link, path would be a plain file with no link target.
    QCOMPARE(QFileInfo(path).symLinkTarget(), target);
    // QDir::Hidden is needed because the name starts with a dot; without it the list would be
    // empty in both rows.
    QCOMPARE(QDir(home.path()).entryList(QDir::Files | QDir::Hidden),
             targetExists ? QStringList{QStringLiteral(".bashrc")} : QStringList());
    if (targetExists) {
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("export PATH\n"));
    }
}

QTEST_GUILESS_MAIN(CsvExportTest)
#include "tst_csvexport.moc"
