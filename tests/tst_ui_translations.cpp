/*
 * Installs Translations for a given locale on the running application and checks the texts that
 * come out of the model, the presenter and the agent code. Most tests follow one path: create the
 * object, install it, ask for a text, compare. The installed catalogues are state shared by the
 * whole process, so the object is a local in each test and its end puts the source texts back
 * before the next row or test. The desktop's own language is left to one test, which takes its
 * expectation from the environment.
 */
#include "agents/AgentConfigFile.h"
#include "agents/HookInstaller.h"
#include "agents/JsonFidelity.h"
#include "app/Translations.h"
#include "model/CsvExport.h"
#include "model/Exercise.h"
#include "views/MenuContentPresenter.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

// Which catalogue the desktop's language brings, the program's and Qt's, that they go with the
// object, and the texts whose form follows a count.

class TranslationsTest : public QObject
{
    Q_OBJECT

private slots:
    void countsChooseTheirForm_data();
    void countsChooseTheirForm();
    void language_data();
    void language();
    void qtOwnTexts();
    void germanForms();
    void agentFileErrors_data();
    void agentFileErrors();
    void missingFoldersLoadNothing();
    void followsTheDesktop();
    void csvHeaderStaysEnglish();
};

void TranslationsTest::countsChooseTheirForm_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("kind");
    // The rows write 1LL and not 1 because the streamed type must match the qint64 column; a plain
    // int would not.
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QString>("expected");

    QTest::newRow("1 second") << "en_US"
                              << "duration" << 1LL << "1 second";
    QTest::newRow("2 seconds") << "en_US"
                               << "duration" << 2LL << "2 seconds";
    // Zero takes the plural form in English, so the choice is not simply "more than one".
    QTest::newRow("0 seconds") << "en_US"
                               << "duration" << 0LL << "0 seconds";
    QTest::newRow("1 rep") << "en_GB"
                           << "reps" << 1LL << "1 rep";
    QTest::newRow("10 reps") << "en_GB"
                             << "reps" << 10LL << "10 reps";
    // Beyond an int the number is still printed whole.
    QTest::newRow("huge") << "en_US"
                          << "reps" << 9223372036854775807LL << "9223372036854775807 reps";
    // No translation of their own yet: the English forms, not the "any count" source text.
    QTest::newRow("French user") << "fr_FR"
                                 << "duration" << 1LL << "1 second";
    // The C locale names no language, yet it still needs the English forms: "1 rep", not a text
    // with its plural unresolved.
    QTest::newRow("C locale") << "C"
                              << "reps" << 1LL << "1 rep";
    QTest::newRow("streak of 1") << "en_US"
                                 << "streak" << 1LL << "Current streak: 1 day with all goals met";
    QTest::newRow("streak of 4") << "en_US"
                                 << "streak" << 4LL << "Current streak: 4 days with all goals met";
}

void TranslationsTest::countsChooseTheirForm()
{
    QFETCH(QString, locale);
    QFETCH(QString, kind);
    QFETCH(qint64, count);
    QFETCH(QString, expected);

    Translations translations;
    // English counts as a successful install too, since its singular and plural forms have to be
    // chosen as well.
    QVERIFY(translations.install(*QCoreApplication::instance(), QLocale(locale)));
    QString text;
    // "streak" is a word of this table, not an exercise kind. Any other value is handed to
    // kindFromRawValue and dereferenced unchecked, so a new row must use a valid raw value such as
    // "reps" or "duration".
    if (kind == QLatin1String("streak")) {
        text = MenuContentPresenter::streakToolTip(count);
    } else {
        // The count fills both the amount per alert and the daily goal; the text is made from the
        // amount.
        const Exercise exercise{QStringLiteral("A"),
                                QStringLiteral("Plank"),
                                *Exercise::kindFromRawValue(kind),
                                count,
                                count,
                                true,
                                {}};
        text = exercise.amountText();
    }
    QCOMPARE(text, expected);
}

void TranslationsTest::language_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("general");
    QTest::newRow("German") << "de_DE"
                            << "de"
                            << "Allgemein";
    // The region is dropped when it has no catalogue of its own: de_AT reports "de", not "de_AT".
    QTest::newRow("Austrian German falls back to German") << "de_AT"
                                                          << "de"
                                                          << "Allgemein";
    QTest::newRow("English is the source") << "en_US"
                                           << "en"
                                           << "General";
    // An unsupported language is not a failure: install() still succeeds and the language reported
    // is "en", the one the user really gets to see.
    QTest::newRow("a language without a catalogue") << "sw_KE"
                                                    << "en"
                                                    << "General";
    QTest::newRow("C") << "C"
                       << "en"
                       << "General";
}

void TranslationsTest::language()
{
    QFETCH(QString, locale);
    QFETCH(QString, language);
    QFETCH(QString, general);
    {
        // The inner block ends this object's life before the last comparison, which then has to
        // find the source text again. Without the block, the German rows would still read
        // "Allgemein" there.
        Translations translations;
        QVERIFY(translations.install(*QCoreApplication::instance(), QLocale(locale)));
        QCOMPARE(translations.language(), language);
        QCOMPARE(QCoreApplication::translate("SettingsWindowController", "General"), general);
        // Qt's own dialogs speak the same language, and stay English with the program.
        QCOMPARE(translations.hasQtCatalogue(), language != QLatin1String("en"));
    }
    QCOMPARE(QCoreApplication::translate("SettingsWindowController", "General"),
             QStringLiteral("General"));
}

void TranslationsTest::qtOwnTexts()
{
    Translations translations;
    QVERIFY(translations.install(*QCoreApplication::instance(), QLocale(QStringLiteral("de_DE"))));
    // QPlatformTheme is the context in which Qt looks up its standard button labels, so this asks
    // for a text of Qt's and not one of the program's.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
}

void TranslationsTest::germanForms()
{
    Translations translations;
    QVERIFY(translations.install(*QCoreApplication::instance(), QLocale(QStringLiteral("de_DE"))));
    // One exercise is altered step by step, so each text differs from the one before by a single
    // cause: the amount from 1 to 12, then the kind, and finally the name.
    Exercise pushUps{
        Exercise::newId(), QStringLiteral("Liegestütze"), Exercise::Kind::reps, 1, 40, true,
        std::nullopt};
    QCOMPARE(pushUps.amountText(), QStringLiteral("1 Wiederholung"));
    pushUps.amountPerAlert = 12;
    QCOMPARE(pushUps.amountText(), QStringLiteral("12 Wiederholungen"));
    pushUps.kind = Exercise::Kind::duration;
    QCOMPARE(pushUps.amountText(), QStringLiteral("12 Sekunden"));
    // No error is reported while the name is there, which ties the message below to the cleared
    // name alone.
    QCOMPARE(pushUps.validationError(), std::nullopt);
    pushUps.name.clear();
    QCOMPARE(pushUps.validationError(), QStringLiteral("Der Name darf nicht leer sein."));
}

void TranslationsTest::agentFileErrors_data()
{
    QTest::addColumn<QString>("locale");
    // The order of the parts is that of the list called got in the test, and they are matched by
    // index. They are beginnings, since the rest holds Qt's reason or a formatted number.
    QTest::addColumn<QStringList>("parts");
    QTest::newRow("German") << "de_DE"
                            << QStringList{"/h/settings.json ist leer",
                                           "/h/settings.json ist kein gültiges JSON: ",
                                           "die Zahl 18446744073709551615 würde als ",
                                           "Begleitskript: es gibt keinen Datenordner"};
    QTest::newRow("English") << "en_US"
                             << QStringList{"/h/settings.json is empty",
                                            "/h/settings.json is not valid JSON: ",
                                            "the number 18446744073709551615 would be written as ",
                                            "companion script: there is no data folder"};
}

// What the core says about an agent's file reaches the Hooks tab: in the user's language, with
// the path and Qt's own reason put in.
void TranslationsTest::agentFileErrors()
{
    QFETCH(QString, locale);
    QFETCH(QStringList, parts);
    Translations translations;
    QVERIFY(translations.install(*QCoreApplication::instance(), QLocale(locale)));
    const QString path = QStringLiteral("/h/settings.json");
    QString empty;
    // A blank and a line break count as an empty file, not as invalid JSON, and so get the plainer
    // message.
    QVERIFY(!AgentConfigFile::parseObject(path, " \n", &empty));
    QString invalid;
    QVERIFY(!AgentConfigFile::parseObject(path, "{", &invalid));
    // The number is 2^64 - 1, too large for a signed 64-bit integer. As a double it becomes
    // 18446744073709551616, one more than was written, and that loss is what the message reports.
    const QString number = JsonFidelity::unrepresentableValue(R"({"a": 18446744073709551615})");
    // A temporary home keeps the installer away from the real agent files of whoever runs the
    // test.
    const QTemporaryDir home;
    const HookInstaller::Result result = HookInstaller(home.path(), QString()).install();
    // Guards errors.first() below: a failed QCOMPARE leaves the function, so an empty list is
    // never read.
    QCOMPARE(result.errors.size(), 1);
    const QStringList got{empty, invalid, number, result.errors.first()};
    for (int i = 0; i < parts.size(); ++i) {
        QVERIFY2(got.at(i).startsWith(parts.at(i)), qPrintable(got.at(i)));
    }
}

void TranslationsTest::missingFoldersLoadNothing()
{
    Translations translations(QStringLiteral("/nonexistent"), QStringLiteral("/nonexistent"));
    // With no catalogue to load, install() returns false and the language stays empty. That
    // differs from an unsupported language, which falls back to "en" and returns true.
    QVERIFY(!translations.install(*QCoreApplication::instance(), QLocale(QStringLiteral("de_DE"))));
    QVERIFY(translations.language().isEmpty());
    QVERIFY(!translations.hasQtCatalogue());
    QCOMPARE(QCoreApplication::translate("SettingsWindowController", "General"),
             QStringLiteral("General"));
}

// Run once as the suite runs (C.UTF-8: English) and once more as a German desktop sets it up
// (LANGUAGE, LANG), which says what to expect in BRISKLET_EXPECTED_LANGUAGE.
void TranslationsTest::followsTheDesktop()
{
    const QString expected =
        qEnvironmentVariable("BRISKLET_EXPECTED_LANGUAGE", QStringLiteral("en"));
    Translations translations;
    // Called without a locale, so the choice comes from the process's surroundings and not from
    // the test.
    QVERIFY(translations.install(*QCoreApplication::instance()));
    QCOMPARE(translations.language(), expected);
    if (expected == QLatin1String("de")) {
        QCOMPARE(QCoreApplication::translate("MenuContentView", "Settings"),
                 QStringLiteral("Einstellungen"));
        // The decimal comma shows that the default QLocale is German as well, so numbers agree
        // with the texts around them.
        QCOMPARE(QLocale().toString(1.5), QStringLiteral("1,5"));
    }
}

// A file format, not a view: the same columns whatever the user's language.
void TranslationsTest::csvHeaderStaysEnglish()
{
    Translations translations;
    QVERIFY(translations.install(*QCoreApplication::instance(), QLocale(QStringLiteral("de_DE"))));
    // Makes sure German is really active; otherwise an English header would prove nothing.
    QCOMPARE(translations.language(), QStringLiteral("de"));
    // Even without any data the header row is written, ended by a carriage return and a line feed.
    QVERIFY(CsvExport::encode({}, {}).startsWith(
        "date,activity id,name,completed,goal,all goals met\r\n"));
}

// A QCoreApplication is enough, as texts are looked up without a window, and the test needs no
// display.
QTEST_GUILESS_MAIN(TranslationsTest)
#include "tst_ui_translations.moc"
