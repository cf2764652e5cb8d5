#include "app/Translations.h"
#include "model/Exercise.h"
#include "views/MenuContentPresenter.h"

#include <QCoreApplication>
#include <QTest>

// The texts whose form follows a count, with the translation the program installs at start.

class TranslationsTest : public QObject
{
    Q_OBJECT

private slots:
    void countsChooseTheirForm_data();
    void countsChooseTheirForm();
};

void TranslationsTest::countsChooseTheirForm_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QString>("expected");

    QTest::newRow("1 second") << "en_US"
                              << "duration" << 1LL << "1 second";
    QTest::newRow("2 seconds") << "en_US"
                               << "duration" << 2LL << "2 seconds";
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
    QVERIFY(translations.install(*QCoreApplication::instance(), QLocale(locale)));
    QString text;
    if (kind == QLatin1String("streak")) {
        text = MenuContentPresenter::streakToolTip(count);
    } else {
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

QTEST_GUILESS_MAIN(TranslationsTest)
#include "tst_ui_translations.moc"
