/*
 * Checks the state model: the texts and errors an Exercise derives from its fields, the decoding
 * of JSON files into AppState, the encoding back to text, and the one date form IsoDate accepts.
 * Table tests come in pairs: a _data method fills the rows, and its partner runs once per row and
 * fetches the columns by name, so names and types must agree in both. Decoding tests read fixture
 * files from disk, while encoding tests build or alter a state in memory and inspect its text or
 * decode it again. The tests share no state, so each can run alone.
 */
#include "model/AppState.h"
#include "model/IsoDate.h"

#include <QFile>
#include <QJsonDocument>
#include <QTest>
#include <limits>

namespace {

// Aborts the whole run when the file can't be opened. Returning empty bytes instead would look
// like a refused state file, and the rows that expect decoding to fail would pass without their
// fixture.
QByteArray fixture(const QString &name)
{
    // BRISKLET_TEST_DATA must be a string literal, since the compiler joins it to "/state/" here.
    QFile file(QStringLiteral(BRISKLET_TEST_DATA "/state/") + name);
    if (!file.open(QIODevice::ReadOnly)) {
        qFatal("missing fixture %s", qPrintable(name));
    }
    return file.readAll();
}

} // namespace

// Qt Test runs the private slots as tests, apart from the _data ones, which supply rows. A helper
// that is not a test therefore belongs outside this section.
class TestModel : public QObject
{
    Q_OBJECT

private slots:
    void derivedTexts_data();
    void derivedTexts();
    void validationError_data();
    void validationError();
    void decodesFixtures_data();
    void decodesFixtures();
    void decodedValues();
    void writesMembersSortedOnePerLineWithoutNull();
    void roundTripsEveryField();
    void writesWhatQtWouldWrite();
    void isoDates_data();
    void isoDates();
};

void TestModel::derivedTexts_data()
{
    QTest::addColumn<int>("kind");
    // Qt Test checks each streamed value against its column's type, so the amounts below need the
    // LL suffix to arrive as qint64.
    QTest::addColumn<qint64>("amount");
    QTest::addColumn<QString>("unit"); // "<none>" for absent
    QTest::addColumn<QString>("effectiveUnit");
    QTest::addColumn<QString>("amountText");
    QTest::addColumn<QString>("incrementText");

    // Kinds travel through the table as int and are cast back in derivedTexts().
    const int reps = int(Exercise::Kind::reps);
    const int duration = int(Exercise::Kind::duration);
    const int check = int(Exercise::Kind::check);
    QTest::newRow("reps") << reps << 10LL << "<none>"
                          << ""
                          << "10 reps"
                          << "+10";
    // A unit of spaces counts as no unit, so the result equals the row above: "10 reps", not "10"
    // followed by blanks.
    QTest::newRow("reps, blank unit uses the kind's words") << reps << 10LL << "  "
                                                            << ""
                                                            << "10 reps"
                                                            << "+10";
    // White space is trimmed at both ends, including the newline: " km\n" gives "km" and then "15
    // km".
    QTest::newRow("reps with unit") << reps << 15LL << " km\n"
                                    << "km"
                                    << "15 km"
                                    << "+15";
    // Without a unit the increment carries an "s" of its own. With one, as in the next row, the
    // amount is no longer in seconds and the increment is a bare "+30".
    QTest::newRow("duration") << duration << 30LL << "<none>"
                              << ""
                              << "30 seconds"
                              << "+30s";
    QTest::newRow("duration with unit") << duration << 30LL << "min"
                                        << "min"
                                        << "30 min"
                                        << "+30";
    // A check has an empty increment text, with or without a unit; the unit changes only the
    // amount text.
    QTest::newRow("check") << check << 1LL << "<none>"
                           << ""
                           << "One check"
                           << "";
    QTest::newRow("check with unit") << check << 2LL << "cups"
                                     << "cups"
                                     << "2 cups"
                                     << "";
    // The largest qint64 must print digit for digit. A detour through int or double would change
    // the number.
    QTest::newRow("largest amount") << reps << std::numeric_limits<qint64>::max() << "<none>"
                                    << ""
                                    << "9223372036854775807 reps"
                                    << "+9223372036854775807";
}

void TestModel::derivedTexts()
{
    QFETCH(int, kind);
    QFETCH(qint64, amount);
    QFETCH(QString, unit);
    QFETCH(QString, effectiveUnit);
    QFETCH(QString, amountText);
    QFETCH(QString, incrementText);

    Exercise e;
    e.kind = Exercise::Kind(kind);
    e.amountPerAlert = amount;
    // Leaves the optional unset for the marker, so an absent unit and a blank one are tested as
    // different inputs.
    if (unit != QLatin1String("<none>")) {
        e.unit = unit;
    }
    // No value and an empty string compare alike here, so the tables write "" for an absent
    // effective unit.
    QCOMPARE(e.effectiveUnit().value_or(QString()), effectiveUnit);
    QCOMPARE(e.amountText(), amountText);
    QCOMPARE(e.incrementText(), incrementText);
}

void TestModel::validationError_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("amount");
    QTest::addColumn<qint64>("goal");
    // An empty error text stands for a valid exercise.
    QTest::addColumn<QString>("error");

    // Name and amount are both wrong here, which fixes the order of the checks: the name is
    // reported first.
    QTest::newRow("blank name wins over amount") << "   " << 0LL << 0LL << "Name can't be empty.";
    QTest::newRow("amount below one")
        << "Squats" << 0LL << 10LL << "Amount per alert must be at least 1.";
    // The boundary case: a goal of 5 is reached by a single alert of 5. The next row goes one
    // lower, to 4, and is refused.
    QTest::newRow("goal equal to amount is fine") << "Squats" << 5LL << 5LL << "";
    QTest::newRow("goal below amount")
        << "Squats" << 5LL << 4LL
        << QString::fromUtf8("Daily goal must be \u2265 amount per alert.");
}

void TestModel::validationError()
{
    QFETCH(QString, name);
    QFETCH(qint64, amount);
    QFETCH(qint64, goal);
    QFETCH(QString, error);
    // The values are matched by position. Amount and goal are neighbours and both integers, so
    // swapping them would still compile.
    const Exercise e{QStringLiteral("X"), name, Exercise::Kind::reps, amount, goal, true, {}};
    QCOMPARE(e.validationError().value_or(QString()), error);
}

// These rows settle only whether a file is accepted; decodedValues() looks at what was read.
void TestModel::decodesFixtures_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("decodes");

    QTest::newRow("complete file") << "full.json" << true;
    QTest::newRow("without history") << "no-history.json" << true;
    QTest::newRow("history null reads as absent") << "history-null.json" << true;
    QTest::newRow("without soundEnabled") << "no-sound.json" << true;
    QTest::newRow("optionals written as null") << "null-optionals.json" << true;
    QTest::newRow("unknown members are ignored") << "unknown-members.json" << true;
    QTest::newRow("64-bit extremes") << "integer-extremes.json" << true;
    QTest::newRow("kind in capitals") << "kind-capital.json" << false;
    QTest::newRow("rotation in camel case") << "rotation-camel.json" << false;
    QTest::newRow("required member missing") << "missing-required.json" << false;
    QTest::newRow("number written as text") << "wrong-type.json" << false;
    // A number that doesn't fit its integer field makes decoding fail; it is neither rounded nor
    // clamped.
    QTest::newRow("fractional integer") << "fractional-integer.json" << false;
    QTest::newRow("integer beyond 64 bits") << "integer-overflow.json" << false;
    QTest::newRow("fractional seconds") << "snooze-fraction.json" << false;
    QTest::newRow("zone offset instead of Z") << "snooze-offset.json" << false;
    QTest::newRow("empty file") << "empty.json" << false;
    QTest::newRow("truncated file") << "truncated.json" << false;
    QTest::newRow("top level is an array") << "top-level-array.json" << false;
}

void TestModel::decodesFixtures()
{
    QFETCH(QString, file);
    QFETCH(bool, decodes);
    QCOMPARE(AppState::decode(fixture(file)).has_value(), decodes);
}

void TestModel::decodedValues()
{
    const auto full = AppState::decode(fixture(QStringLiteral("full.json")));
    // QVERIFY leaves the test on failure, so the lines below dereference only a state that was
    // decoded.
    QVERIFY(full);
    QCOMPARE(full->exercises.size(), 2);
    QCOMPARE(full->exercises[1].kind, Exercise::Kind::duration);
    QCOMPARE(full->exercises[1].unit, QStringLiteral("min"));
    QVERIFY(!full->exercises[0].unit);
    QCOMPARE(full->settings.snoozeUntil, QDateTime(QDate(2025, 3, 4), QTime(15, 20), Qt::UTC));
    QCOMPARE(full->settings.soundsOn(), false);
    QCOMPARE(full->streak.lastCompletedDate, QStringLiteral("2025-03-03"));
    QCOMPARE(full->history->size(), 1);
    QCOMPARE(full->progress.amountFor(QStringLiteral("A1")), 20);
    QCOMPARE(full->progress.amountFor(QStringLiteral("B2")), 0);

    const auto noHistory = AppState::decode(fixture(QStringLiteral("no-history.json")));
    // A missing history stays distinct from an empty list; historyOrEmpty() is for callers that
    // don't care about the difference.
    QVERIFY(!noHistory->history);
    QVERIFY(noHistory->historyOrEmpty().isEmpty());

    const auto noSound = AppState::decode(fixture(QStringLiteral("no-sound.json")));
    QVERIFY(!noSound->settings.soundEnabled);
    // Sounds are on unless the file turns them off: unset reads as true, while the stored value
    // above gave false.
    QCOMPARE(noSound->settings.soundsOn(), true);

    const auto nulls = AppState::decode(fixture(QStringLiteral("null-optionals.json")));
    QVERIFY(!nulls->settings.snoozeUntil);
    QVERIFY(!nulls->settings.soundEnabled);

    const auto extremes = AppState::decode(fixture(QStringLiteral("integer-extremes.json")));
    QCOMPARE(extremes->settings.cooldownMinutes, std::numeric_limits<qint64>::max());
    // The lowest qint64 is no hour of the day, yet it decodes. Decoding doesn't limit this field
    // to meaningful hours, so code that uses it can't assume a range.
    QCOMPARE(extremes->settings.resetHour, std::numeric_limits<qint64>::min());
    // Stored values are kept exactly as they were, also at the limits.
    QCOMPARE(AppState::decode(extremes->encode()), extremes);
}

void TestModel::writesMembersSortedOnePerLineWithoutNull()
{
    AppState state;
    state.exercises = {Exercise{QStringLiteral("ID"), QStringLiteral("Push-ups"),
                                Exercise::Kind::reps, 10, 40, true, std::nullopt}};
    state.progress = DailyProgress{QStringLiteral("2025-03-04"), {}};
    state.settings.serverPort = 51900;
    state.settings.serverToken = QStringLiteral("T");
    state.settings.soundEnabled = true;
    // "b" is given before "a" so that insertion order can't satisfy the sorting check further
    // down.
    state.history = QList<DayRecord>{DayRecord{QStringLiteral("2025-03-03"),
                                               {{QStringLiteral("b"), 1}, {QStringLiteral("a"), 2}},
                                               {{QStringLiteral("a"), 40}},
                                               {{QStringLiteral("a"), QStringLiteral("A")}},
                                               true}};
    const QByteArray text = state.encode();
    // These searches cover the whole text, values included, so the sample state must not contain
    // the words itself.
    QVERIFY(!text.contains("null"));
    QVERIFY(!text.contains("unit"));
    QVERIFY(!text.contains("snoozeUntil"));
    QVERIFY(!text.contains("lastCompletedDate"));
    QVERIFY(text.contains("\"soundEnabled\": true"));

    auto position = [&](const char *key) { return text.indexOf(QByteArray("\"") + key + "\""); };
    const QList<const char *> topLevel{"exercises", "history", "progress", "settings", "streak"};
    for (qsizetype i = 1; i < topLevel.size(); ++i) {
        QVERIFY2(position(topLevel[i - 1]) < position(topLevel[i]), topLevel[i]);
    }
    const QList<const char *> record{"allGoalsMet", "completed", "date", "goals", "names"};
    // Searching from here finds the record's own members. The progress object also has a
    // "completed" member, but it sorts after the history and so isn't met first.
    const qsizetype historyAt = position("history");
    auto positionAfter = [&](const char *key) {
        return text.indexOf(QByteArray("\"") + key + "\"", historyAt);
    };
    for (qsizetype i = 1; i < record.size(); ++i) {
        QVERIFY2(positionAfter(record[i - 1]) < positionAfter(record[i]), record[i]);
    }
    QVERIFY(text.indexOf("\"a\": 2") < text.indexOf("\"b\": 1"));

    // One member per line: no line holds two members.
    for (const QByteArray &line : text.split('\n')) {
        // A closing quote followed by a colon marks a member. A line such as "a": 2, "b": 1 would
        // count two and fail.
        QVERIFY2(line.count("\":") <= 1, line.constData());
    }
}

void TestModel::roundTripsEveryField()
{
    auto decoded = AppState::decode(fixture(QStringLiteral("full.json")));
    QVERIFY(decoded);
    QCOMPARE(AppState::decode(decoded->encode()), decoded);
    // Compares text as well as values: encoding, decoding and encoding again must give the same
    // bytes.
    QCOMPARE(decoded->encode(), AppState::decode(decoded->encode())->encode());
}

void TestModel::writesWhatQtWouldWrite()
{
    // The writer skips the QJsonObject tree for speed; its text must still be exactly the sorted,
    // indented text Qt writes for the same values, including every kind of escape.
    AppState state = *AppState::decode(fixture(QStringLiteral("full.json")));
    // Mixes characters that have a short escape with controls that have none, such as \x01, and
    // adds a character beyond 16 bits, which QString holds as two units.
    const QString awkward =
        QString::fromUtf8("q\"\\/\b\f\n\r\t\x01\x1f\x7f \u00e9 \u2028 \U0001F600");
    state.exercises[0].name = awkward;
    // The optional now holds an empty string, which differs from being unset and must survive the
    // round trip.
    state.exercises[1].unit = QString();
    // The emoji and U+FFFD expose the sort order. By UTF-16 units the emoji comes first, as it
    // starts with D83D; by code point or UTF-8 bytes it comes last.
    state.progress.completed = {{awkward, -1},
                                {QString::fromUtf8("\u00e9"), 2},
                                {QStringLiteral("Z"), 3},
                                {QString::fromUtf8("\U0001F600"), 4},
                                {QString::fromUtf8("\uFFFD"), 5},
                                {QString(), 6}};
    // A default record brings empty containers into the comparison, whose layout must match Qt's
    // too.
    state.history->append(DayRecord{});
    state.streak.lastCompletedDate.reset();
    const QByteArray ours = state.encode();
    const QByteArray qts = QJsonDocument::fromJson(ours).toJson(QJsonDocument::Indented);
    QCOMPARE(ours, qts);
    // Needed beside the text comparison: a value dropped by the writer would be missing from both
    // texts, and they would still agree.
    QCOMPARE(AppState::decode(ours), state);
}

void TestModel::isoDates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("whole seconds, Z") << "2025-03-04T15:20:00Z" << true;
    QTest::newRow("fraction") << "2025-03-04T15:20:00.5Z" << false;
    // The same instant as with Z, but refused, because only one spelling is accepted.
    QTest::newRow("offset") << "2025-03-04T15:20:00+00:00" << false;
    QTest::newRow("lower-case z") << "2025-03-04T15:20:00z" << false;
    QTest::newRow("no seconds") << "2025-03-04T15:20Z" << false;
    QTest::newRow("space for T") << "2025-03-04 15:20:00Z" << false;
    QTest::newRow("no such day") << "2025-02-30T15:20:00Z" << false;
    QTest::newRow("hour 24") << "2025-03-04T24:00:00Z" << false;
    // Unicode classes these as decimal digits, so a test with QChar::isDigit() alone would let
    // them through.
    QTest::newRow("Arabic-Indic digits") << QString::fromUtf8("٢٠٢٥-03-04T15:20:00Z") << false;
}

void TestModel::isoDates()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    const auto parsed = IsoDate::parse(text);
    QCOMPARE(parsed.has_value(), valid);
    if (valid) {
        // Formatting must restore the accepted text exactly, so a date doesn't change when a state
        // is loaded and saved.
        QCOMPARE(IsoDate::format(*parsed), text);
    }
}

QTEST_GUILESS_MAIN(TestModel)
#include "tst_model.moc"
