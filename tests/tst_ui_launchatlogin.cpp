/*
 * Runs LaunchAtLogin on a temporary config folder, so the startup settings of whoever runs the
 * tests stay untouched. The state is expected to come from the desktop entry on disk, so several
 * tests write or delete that file directly and then ask again. A signal spy checks that `changed`
 * reports real changes only, and tables cover reading entries and quoting the program path. The
 * last test puts the switch widget on top and checks that it follows the file, including when a
 * write fails.
 */
#include "FileBytes.h"
#include "model/LaunchAtLogin.h"
#include "views/LaunchAtLoginSwitch.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class TestUiLaunchAtLogin : public QObject
{
    Q_OBJECT

private slots:
    void switchingOnWritesAnEntryForTheRunningProgram();
    void switchingOffRemovesTheEntry();
    void stateComesFromTheEntry_data();
    void stateComesFromTheEntry();
    void unwritableFolderSaysWhy();
    void execArgument_data();
    void execArgument();
    void entryIsValid();
    void switchFollowsTheEntry();
};

void TestUiLaunchAtLogin::switchingOnWritesAnEntryForTheRunningProgram()
{
    QTemporaryDir config;
    LaunchAtLogin launch(config.path(), LaunchAtLogin::runningProgram());
    QCOMPARE(launch.entryPath(), config.filePath(QStringLiteral("autostart/brisklet.desktop")));
    QVERIFY(!launch.isEnabled());

    QSignalSpy changed(&launch, &LaunchAtLogin::changed);
    QVERIFY(launch.setEnabled(true));
    QVERIFY(launch.isEnabled());
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toBool(), true);

    const QByteArray entry = readBytes(launch.entryPath());
    QVERIFY(entry.startsWith("[Desktop Entry]\n"));
    // The surrounding line breaks pin Exec to a whole line of its own. The path is quoted here
    // without escaping, so the test program must lie in a folder whose name needs none.
    QVERIFY2(
        entry.contains("\nExec=\"" + QCoreApplication::applicationFilePath().toUtf8() + "\"\n"),
        entry);

    // Once more: the same entry, no change to tell.
    QVERIFY(launch.setEnabled(true));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(readBytes(launch.entryPath()), entry);
}

void TestUiLaunchAtLogin::switchingOffRemovesTheEntry()
{
    QTemporaryDir config;
    LaunchAtLogin launch(config.path(), QStringLiteral("/usr/bin/brisklet"));
    QSignalSpy changed(&launch, &LaunchAtLogin::changed);
    // Switching off what is already off succeeds silently, as there is no entry to remove.
    QVERIFY(launch.setEnabled(false));
    QCOMPARE(changed.count(), 0);

    QVERIFY(launch.setEnabled(true));
    QVERIFY(launch.setEnabled(false));
    QVERIFY(!QFile::exists(launch.entryPath()));
    QVERIFY(!launch.isEnabled());
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.at(1).at(0).toBool(), false);
    // The folder is the desktop's, shared with other programs: it stays.
    QVERIFY(QFileInfo(config.filePath(QStringLiteral("autostart"))).isDir());
}

void TestUiLaunchAtLogin::stateComesFromTheEntry_data()
{
    QTest::addColumn<QByteArray>("entry"); // empty: no file
    QTest::addColumn<bool>("enabled");

    QTest::newRow("no entry") << QByteArray() << false;
    // Text from our own writer goes through our own reader, so the two must agree.
    QTest::newRow("ours") << LaunchAtLogin::entryText(QStringLiteral("/usr/bin/brisklet")) << true;
    QTest::newRow("written by the desktop")
        << QByteArray("[Desktop Entry]\nType=Application\nExec=brisklet\n") << true;
    QTest::newRow("hidden") << QByteArray("[Desktop Entry]\nExec=brisklet\nHidden=true\n") << false;
    // Spaces around the equals sign do not belong to the value; a search for the exact text
    // without them would call this entry enabled.
    QTest::newRow("switched off in GNOME")
        << QByteArray("[Desktop Entry]\nExec=brisklet\nX-GNOME-Autostart-enabled = false\n")
        << false;
    QTest::newRow("switched on in GNOME")
        << QByteArray("[Desktop Entry]\nExec=brisklet\nX-GNOME-Autostart-enabled=true\n") << true;
    // Hidden counts only within the [Desktop Entry] group, so a search through the whole file
    // would get this row wrong.
    QTest::newRow("hidden in another group only")
        << QByteArray("[Desktop Entry]\nExec=brisklet\n[Desktop Action x]\nHidden=true\n") << true;
}

void TestUiLaunchAtLogin::stateComesFromTheEntry()
{
    QFETCH(QByteArray, entry);
    QFETCH(bool, enabled);

    QTemporaryDir config;
    LaunchAtLogin launch(config.path(), QStringLiteral("/usr/bin/brisklet"));
    if (!entry.isEmpty()) {
        QVERIFY(writeBytes(launch.entryPath(), entry));
    }
    QCOMPARE(launch.isEnabled(), enabled);
}

void TestUiLaunchAtLogin::unwritableFolderSaysWhy()
{
    QTemporaryDir config;
    // A file where the autostart folder should be.
    QVERIFY(writeBytes(config.filePath(QStringLiteral("autostart")), "not a folder"));
    // Nothing can be created below a plain file, whatever rights the account has, so the failure
    // also occurs when the tests run as root.
    LaunchAtLogin launch(config.path(), QStringLiteral("/usr/bin/brisklet"));
    QSignalSpy changed(&launch, &LaunchAtLogin::changed);
    QVERIFY(!launch.setEnabled(true));
    QVERIFY(!launch.lastError().isEmpty());
    QVERIFY(!launch.isEnabled());
    QCOMPARE(changed.count(), 0);

    // The next success clears the reason.
    QVERIFY(launch.setEnabled(false));
    QVERIFY(launch.lastError().isEmpty());
}

// Two layers of escaping add up. Quoting puts a backslash before a double quote, dollar, backtick
// or backslash, and the string rule of desktop entries then doubles each backslash. C++ doubles
// them once more in these literals.
void TestUiLaunchAtLogin::execArgument_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("written");

    QTest::newRow("plain") << "/usr/bin/brisklet"
                           << "\"/usr/bin/brisklet\"";
    QTest::newRow("space") << "/opt/my apps/brisklet"
                           << "\"/opt/my apps/brisklet\"";
    QTest::newRow("double quote") << "/opt/a\"b"
                                  << "\"/opt/a\\\\\"b\"";
    QTest::newRow("dollar and backtick") << "/opt/$x`y"
                                         << "\"/opt/\\\\$x\\\\`y\"";
    // One backslash becomes two by quoting and four by the string rule.
    QTest::newRow("backslash") << "/opt/a\\b"
                               << "\"/opt/a\\\\\\\\b\"";
    // A single percent sign would start a field code such as %f, so it is doubled.
    QTest::newRow("percent") << "/opt/100%/b"
                             << "\"/opt/100%%/b\"";
    // A real line break would end the Exec line. It is written as \n with one backslash, because
    // only the string rule applies to it.
    QTest::newRow("newline") << "/opt/a\nb"
                             << "\"/opt/a\\nb\"";
}

void TestUiLaunchAtLogin::execArgument()
{
    QFETCH(QString, argument);
    QFETCH(QString, written);
    QCOMPARE(LaunchAtLogin::execArgument(argument), written);
}

void TestUiLaunchAtLogin::entryIsValid()
{
    // The desktop's own validator reads what we write, with an awkward path.
    const QString validator =
        QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (validator.isEmpty()) {
        // Fails instead of skipping, so a machine without the validator cannot pass unnoticed.
        QFAIL("desktop-file-validate is missing (scripts/install-deps.sh installs it)");
    }
    QTemporaryDir config;
    // Space, double quotes, percent, dollar and backslash together, so the escapes are also
    // checked in combination.
    LaunchAtLogin launch(config.path(), QStringLiteral("/opt/my \"apps\"/100%/$HOME\\brisklet"));
    QVERIFY(launch.setEnabled(true));
    QProcess validate;
    validate.start(validator, {launch.entryPath()});
    QVERIFY(validate.waitForFinished(30000));
    const QByteArray said = validate.readAllStandardOutput() + validate.readAllStandardError();
    // The validator can print warnings and still exit with 0, so its output has to be empty too.
    QVERIFY2(validate.exitCode() == 0 && said.isEmpty(), said);
}

void TestUiLaunchAtLogin::switchFollowsTheEntry()
{
    QTemporaryDir config;
    LaunchAtLogin launch(config.path(), QStringLiteral("/usr/bin/brisklet"));
    QWidget window;
    auto *toggle = new LaunchAtLoginSwitch(launch, &window);
    QCOMPARE(toggle->accessibleName(), QStringLiteral("Launch at login"));
    window.show();
    QVERIFY(!toggle->isChecked());

    QTest::mouseClick(toggle, Qt::LeftButton);
    QVERIFY(toggle->isChecked());
    QVERIFY(launch.isEnabled());

    // Removed in the desktop's startup settings while the window was closed: shown as off when
    // it opens again.
    window.hide();
    // Deleted without going through `launch`, so the switch has to look at the entry again when it
    // is shown.
    QVERIFY(QFile::remove(launch.entryPath()));
    window.show();
    QVERIFY(!toggle->isChecked());

    // A flip that cannot be written springs back and says why.
    QVERIFY(QDir(config.filePath(QStringLiteral("autostart"))).removeRecursively());
    QVERIFY(writeBytes(config.filePath(QStringLiteral("autostart")), "in the way"));
    QTest::mouseClick(toggle, Qt::LeftButton);
    QVERIFY(!toggle->isChecked());
    QVERIFY(!toggle->toolTip().isEmpty());
}

QTEST_MAIN(TestUiLaunchAtLogin)
#include "tst_ui_launchatlogin.moc"
