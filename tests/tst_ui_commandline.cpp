/*
 * Checks how a command line is turned into a request (exit status, text to print, window or hook
 * work) and then what the built program prints for a given LANG. The parser tests share one
 * scheme: a data table lists words and expected results, and the test puts a program name in
 * front, parses and compares. The last test starts the executable as a child process with a
 * cleaned environment, so it depends on the build naming that executable.
 */
#include "app/CommandLine.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

// The options as the parser reads them; tst_endtoend runs them through the real program, the
// last test here only for the language of what the program prints.

Q_DECLARE_METATYPE(CommandLine::Window)
Q_DECLARE_METATYPE(CommandLine::Hooks)

class CommandLineTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a table with its test by the _data suffix and runs the test once per row, so
    // both names must change together.
    void reads_data();
    void reads();
    void hookOptions_data();
    void hookOptions();
    void helpNamesEveryOptionAndTheProgram();
    void programPrintsInTheDesktopsLanguage_data();
    void programPrintsInTheDesktopsLanguage();
};

void CommandLineTest::reads_data()
{
    // Rows must stream their values in this order and with these types; Qt Test checks them
    // against the columns at run time, not when compiling.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitStatus"); // -1: the program goes on
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("error");
    QTest::addColumn<CommandLine::Window>("window");

    using W = CommandLine::Window;
    QTest::newRow("nothing") << QStringList{} << -1 << ""
                             << "" << W::none;
    QTest::newRow("version") << QStringList{"--version"} << 0 << "Brisklet 1.2.3\n"
                             << "" << W::none;
    QTest::newRow("short version") << QStringList{"-v"} << 0 << "Brisklet 1.2.3\n"
                                   << "" << W::none;
    // Help is asked for second and still wins: status 0 and no window left in the request.
    QTest::newRow("help wins over a window")
        << QStringList{"--settings", "--help"} << 0 << "Usage: brisklet"
        << "" << W::none;
    QTest::newRow("settings") << QStringList{"--settings"} << -1 << ""
                              << "" << W::settings;
    QTest::newRow("statistics") << QStringList{"--statistics"} << -1 << ""
                                << "" << W::statistics;
    QTest::newRow("unknown") << QStringList{"--bogus"} << 2 << ""
                             << "brisklet: Unknown option 'bogus'.\nTry 'brisklet --help'"
                             << W::none;
    // Not -b -o -g -u -s: one word after one dash is one option.
    QTest::newRow("unknown single dash") << QStringList{"-bogus"} << 2 << ""
                                         << "Unknown option 'bogus'." << W::none;
    // One bad word refuses the whole line, so the valid --settings beside it must not leave a
    // window in the request.
    QTest::newRow("unknown beside a known one") << QStringList{"--settings", "--setings"} << 2 << ""
                                                << "Unknown option 'setings'." << W::none;
    QTest::newRow("value to an option without one")
        << QStringList{"--settings=general"} << 2 << ""
        << "Unexpected value after '--settings'." << W::none;
    QTest::newRow("argument") << QStringList{"settings"} << 2 << ""
                              << "Unexpected argument 'settings'." << W::none;
    QTest::newRow("two windows") << QStringList{"--settings", "--statistics"} << 2 << ""
                                 << "cannot be used together" << W::none;
}

void CommandLineTest::reads()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitStatus);
    QFETCH(QString, output);
    QFETCH(QString, error);
    QFETCH(CommandLine::Window, window);

    CommandLine commandLine(QStringLiteral("1.2.3"));
    // The first entry is the program itself, as in argv, so a row's own words start at the second.
    // Rows expect "Usage: brisklet", so the folder must not show in the text.
    arguments.prepend(QStringLiteral("/usr/local/bin/brisklet"));
    const CommandLine::Request request = commandLine.parse(arguments);
    // A request without a status means the program goes on; -1 stands for that in the table.
    QCOMPARE(request.exitStatus.value_or(-1), exitStatus);
    // Output is compared by its start and errors by a part, so rows can stay short. Empty needs
    // its own case: every string starts with and contains the empty string, so stray text would
    // otherwise pass.
    QVERIFY2(output.isEmpty() ? request.output.isEmpty() : request.output.startsWith(output),
             qPrintable(request.output));
    QVERIFY2(error.isEmpty() ? request.error.isEmpty() : request.error.contains(error),
             qPrintable(request.error));
    QCOMPARE(request.window, window);
}

void CommandLineTest::hookOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitStatus"); // -1: the program goes on
    QTest::addColumn<CommandLine::Hooks>("hooks");
    using H = CommandLine::Hooks;
    QTest::newRow("none") << QStringList{} << -1 << H::none;
    QTest::newRow("install") << QStringList{"--install-hooks"} << -1 << H::install;
    QTest::newRow("uninstall") << QStringList{"--uninstall-hooks"} << -1 << H::uninstall;
    QTest::newRow("status") << QStringList{"--hook-status"} << -1 << H::status;
    // On a conflict neither option is picked: status 2 comes with no hook work at all.
    QTest::newRow("two at once") << QStringList{"--install-hooks", "--uninstall-hooks"} << 2
                                 << H::none;
    QTest::newRow("with a window") << QStringList{"--hook-status", "--settings"} << 2 << H::none;
    QTest::newRow("help wins") << QStringList{"--install-hooks", "--help"} << 0 << H::none;
}

void CommandLineTest::hookOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitStatus);
    QFETCH(CommandLine::Hooks, hooks);
    CommandLine commandLine(QStringLiteral("1.2.3"));
    arguments.prepend(QStringLiteral("brisklet"));
    const CommandLine::Request request = commandLine.parse(arguments);
    QCOMPARE(request.exitStatus.value_or(-1), exitStatus);
    QCOMPARE(request.hooks, hooks);
    // In this table status 2 comes only from options that exclude each other, so one message fits
    // each such row. A row refused for another reason would need an error column.
    if (exitStatus == 2) {
        QVERIFY2(request.error.contains("cannot be used together"), qPrintable(request.error));
    }
}

void CommandLineTest::helpNamesEveryOptionAndTheProgram()
{
    CommandLine commandLine(QStringLiteral("1.2.3"));
    const QString help =
        commandLine.parse({QStringLiteral("./brisklet"), QStringLiteral("--help")}).output;
    for (const char *option : {"--help", "--version", "--settings", "--statistics",
                               "--install-hooks", "--uninstall-hooks", "--hook-status"}) {
        QVERIFY2(help.contains(QLatin1String(option)), option);
    }
    // Qt's parser writes this placeholder for the program's name when no application object
    // exists.
    QVERIFY(!help.contains(QLatin1String("<executable_name>")));
    // Qt's own options are not read, so they are not offered either.
    QVERIFY(!help.contains(QLatin1String("--help-all")));
}

void CommandLineTest::programPrintsInTheDesktopsLanguage_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("option");
    QTest::addColumn<int>("exitStatus");
    QTest::addColumn<QStringList>("printed"); // on standard output, then on standard error
    // Ours and Qt's texts ("Optionen:", "Unbekannte Option"), in one language.
    QTest::newRow("German help") << "de_DE.UTF-8"
                                 << "--help" << 0
                                 << QStringList{"Aufruf: brisklet [Optionen]",
                                                "Optionen:", "Diese Hilfe anzeigen und beenden."};
    QTest::newRow("German refusal") << "de_DE.UTF-8"
                                    << "--bogus" << 2
                                    << QStringList{"brisklet: Unbekannte Option 'bogus'.",
                                                   "„brisklet --help“ zeigt die Optionen."};
    // No number is expected, since the built program brings its own version and not the "1.2.3"
    // handed to the parser above.
    QTest::newRow("German version") << "de_DE.UTF-8"
                                    << "--version" << 0 << QStringList{"Brisklet "};
    // No option at all, and no display to show in (the test gives it none).
    QTest::newRow("German, no display")
        << "de_DE.UTF-8"
        << "" << 1
        << QStringList{"Brisklet: keine grafische Sitzung", "weder DISPLAY noch WAYLAND_DISPLAY"};
    QTest::newRow("English help") << "en_US.UTF-8"
                                  << "--help" << 0
                                  << QStringList{"Usage: brisklet [options]",
                                                 "Options:", "Show this help and exit."};
}

// The program prints these before it has a window or a display: the texts must be translated
// all the same.
void CommandLineTest::programPrintsInTheDesktopsLanguage()
{
    QFETCH(QString, lang);
    QFETCH(QString, option);
    QFETCH(int, exitStatus);
    QFETCH(QStringList, printed);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The first three override LANG, so a value inherited from the tester's session would decide
    // the language instead of the row. The others could give the program a display or platform,
    // and the "no display" row needs it to have none.
    for (const char *name :
         {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        environment.remove(QLatin1String(name));
    }
    environment.insert(QStringLiteral("LANG"), lang);
    QProcess program;
    program.setProcessEnvironment(environment);
    // An empty option must become no argument; passing "" would still hand the program one, empty,
    // word.
    program.start(QStringLiteral(BRISKLET_EXECUTABLE),
                  option.isEmpty() ? QStringList() : QStringList{option});
    // Also false when the program could not be started, so a wrong path fails here and not at the
    // text comparison.
    QVERIFY(program.waitForFinished(30000));
    // Checked before the exit code, which means nothing after a crash.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), exitStatus);
    // Both streams are joined, so a row need not say which one carries its text; neither the
    // stream nor the order of the parts is verified.
    const QString text = QString::fromUtf8(program.readAllStandardOutput()) +
                         QString::fromUtf8(program.readAllStandardError());
    for (const QString &part : printed) {
        QVERIFY2(text.contains(part), qPrintable(text));
    }
}

// Creates a QCoreApplication only, so the test itself runs without a display.
QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_ui_commandline.moc"
