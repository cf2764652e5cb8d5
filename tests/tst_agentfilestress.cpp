/*
 * Checks that adding and removing the application's hooks either keeps a user's settings or
 * refuses the file and leaves its bytes alone. One test sends generated files through
 * HookInstaller in a temporary home and compares the result with what expectedAfterRoundTrip()
 * predicts from the generator's model; the other takes the entries of kinds() one by one. Both
 * rely on that table's valueChanges flag to know whether a refusal or a kept value is right. The
 * seed is fixed and all random choices come from one generator, so one more or one fewer draw
 * changes the files that follow.
 */
#include "FileBytes.h"
#include "agents/HookInstaller.h"
#include "agents/JsonFidelity.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <cstring>
#include <limits>

// Random agent settings files, written with random but valid spellings, through install and then
// uninstall. The generator keeps its own model of every value, so a value that the JSON layer
// changes while reading is caught as well as one it changes while writing.

namespace {

// The lists that are expected to exist, if only as empty arrays, after an install and an
// uninstall.
const QStringList eventKeys{QStringLiteral("UserPromptSubmit"), QStringLiteral("Stop")};

/// Values a user's file may hold that do not survive QJsonDocument unchanged, or only in
/// another spelling. Each is spliced into some of the random files as raw text.
struct Kind
{
    const char *name;
    // Kept as bytes because a QJsonObject could not hold some of these, such as a key that occurs
    // twice.
    QByteArray member; ///< raw text of one top-level member
    bool valueChanges; ///< reading and writing it back would change the value
    // Printed in the report only; no check compares it with what Qt does.
    const char *whatQtDoes;
};

// The list is built once and lives until the program ends, so the tests may keep pointers and
// indexes into it. The member names used here are neither in randomKey()'s pool nor can
// randomString() spell them, as its only plain letters are 'a' and 'Z'. A spliced member therefore
// does not collide with a generated key; a new entry has to keep to this.
const QList<Kind> &kinds()
{
    static const QList<Kind> all{
        {"integer above 64 bits", R"("big": 18446744073709551616)", true,
         "reads it as a double: written 18446744073709552000"},
        {"integer just above int64", R"("big": 9223372036854775808)", true,
         "reads it as a double: written 9223372036854776000"},
        {"integer below int64", R"("small": -9223372036854775809)", true,
         "clamps it: written -9223372036854775808"},
        {"negative zero integer", R"("zero": -0)", true, "written 0"},
        {"negative zero float", R"("zero": -0.0)", true, "written 0"},
        {"duplicate key", R"("dup": 1, "dup": 2)", true, "keeps the last member only"},
        {"text beginning with U+FEFF", "\"bom\": \"\xEF\xBB\xBFtext\"", true,
         "drops the character while reading"},
        {"escaped U+FEFF at the start", R"("bom": "\ufefftext")", true,
         "writes it unescaped, and drops it on the next read"},
        {"1e400", R"("huge": 1e400)", true, "rejects the document (illegal number)"},
        {"big float", R"("big": 1.5e300)", false, "same double, written 1.5e+300"},
        {"float with zero fraction", R"("whole": 2.50)", false, "same double, written 2.5"},
        {"decimal beyond double precision", R"("pi": 3.14159265358979323846264338327950288)", false,
         "the nearest double, written 3.141592653589793"},
        {"raw control character in a text",
         "\"ctl\": \"a\x01"
         "b\"",
         false, "accepts it (not strict JSON), written escaped \\u0001"},
        {"lone surrogate escape", R"("half": "\ud800")", false, "kept, written \\ud800"},
    };
    return all;
}

// Works in two steps: model() draws the values, then text() spells that same model out. Comparing
// against the model rather than against a parsed copy of the text is what exposes an error made
// while reading.
class FileGenerator
{
public:
    explicit FileGenerator(quint32 seed) : m_rng(seed) {}

    /// A random top-level object as a model, with a "hooks" member most of the time.
    QJsonObject model()
    {
        QJsonObject top = randomObject(0, 0, 6);
        // 0 to 6 give a usual hooks object, 7 any value at all, 8 and 9 a file without the member.
        const int hooksChoice = int(m_rng.bounded(10));
        if (hooksChoice < 7) {
            top.insert(QStringLiteral("hooks"), hooksObject());
        } else if (hooksChoice == 7) {
            top.insert(QStringLiteral("hooks"), randomValue(2)); // of another type, or not
        } else {
            top.remove(QStringLiteral("hooks"));
        }
        return top;
    }

    /// The model spelled out with random blanks, escapes and number spellings. `extra` is
    /// spliced in as one more top-level member.
    QByteArray text(const QJsonObject &top, const QByteArray &extra = {})
    {
        QByteArray out = blanks() + '{';
        bool first = true;
        for (auto it = top.begin(); it != top.end(); ++it) {
            out += first ? blanks() : blanks() + ',' + blanks();
            first = false;
            out += string(it.key()) + blanks() + ':' + blanks() + value(it.value());
        }
        // Goes in last and as raw bytes. The comma is left out when the model is empty, since "{,"
        // would not be valid JSON.
        if (!extra.isEmpty()) {
            out += (first ? QByteArray() : QByteArray(",")) + blanks() + extra;
        }
        return out + blanks() + '}' + blanks();
    }

    // Lets the test draw its own choices from the same sequence, so that they too repeat with the
    // seed.
    quint32 bounded(quint32 n) { return m_rng.bounded(n); }

private:
    QJsonValue randomValue(int depth)
    {
        // Choices 6 to 8 are the containers. Leaving them out beyond depth 3 ends the nesting: a
        // value at depth 3 may still be an object, but its members are drawn at depth 4 and are
        // plain values.
        const int choice = int(m_rng.bounded(depth > 3 ? 6 : 9));
        switch (choice) {
        case 0:
            return QJsonValue::Null;
        case 1:
            return m_rng.bounded(2) == 0;
        case 2:
            return randomInteger();
        case 3:
            return randomDouble();
        case 4:
        case 5:
            return randomString();
        case 6:
        case 7:
            return randomObject(depth + 1, 0, 5);
        default: {
            QJsonArray array;
            const int size = int(m_rng.bounded(5));
            for (int i = 0; i < size; ++i) {
                array.append(randomValue(depth + 1));
            }
            return array;
        }
        }
    }

    QJsonObject randomObject(int depth, int minSize, int maxSize)
    {
        QJsonObject object;
        // bounded() excludes its upper limit, hence the + 1: 0 and 6 give 0 to 6 draws. A key
        // drawn twice replaces the earlier value, so the object can end up smaller than size.
        const int size = minSize + int(m_rng.bounded(maxSize - minSize + 1));
        for (int i = 0; i < size; ++i) {
            object.insert(randomKey(), randomValue(depth));
        }
        return object;
    }

    QString randomKey()
    {
        // Keys that need escapes, several bytes in UTF-8 or a surrogate pair. "Stop" is also the
        // name of a hook list, and as a key elsewhere it has to be left alone.
        static const QStringList pool{
            QStringLiteral("model"),     QStringLiteral("permissions"), QStringLiteral("env"),
            QStringLiteral("ключ"),      QStringLiteral("été"),         QStringLiteral("😀 mood"),
            QStringLiteral(""),          QStringLiteral("Stop"),        QStringLiteral("a\"b\\c"),
            QStringLiteral("tab\there"), QStringLiteral("日本語"),      QStringLiteral("x\u200by")};
        if (m_rng.bounded(3) == 0) {
            return randomString().toString();
        }
        return pool.at(int(m_rng.bounded(quint32(pool.size()))));
    }

    QJsonValue randomInteger()
    {
        switch (m_rng.bounded(5)) {
        case 0:
            return qint64(m_rng.bounded(100)) - 50;
        case 1:
            return std::numeric_limits<qint64>::max();
        case 2:
            return std::numeric_limits<qint64>::min();
        case 3:
            // The random shift spreads the numbers over all lengths, from one bit to 64. With a
            // shift of 0 the top bit may be set, which gives a negative number.
            return qint64(m_rng.generate64() >> m_rng.bounded(64));
        default:
            // Shifting by at least 1 keeps the value at or below the largest qint64, so the
            // conversion stays positive and the negation cannot overflow.
            return -qint64(m_rng.generate64() >> (1 + m_rng.bounded(63)));
        }
    }

    QJsonValue randomDouble()
    {
        double d = 0;
        // Draws again for infinities and NaN, which JSON cannot spell, and for negative zero,
        // which belongs to the values that must be refused and would count here as a wrong
        // refusal.
        do {
            if (m_rng.bounded(2) == 0) {
                // Any bit pattern taken as a double reaches the extreme exponents that a decimal
                // draw would hardly hit.
                const quint64 bits = m_rng.generate64();
                std::memcpy(&d, &bits, sizeof d);
            } else {
                // Everyday decimals with up to 11 places: a draw of 1234567 and a power of 3 give
                // 234567 / 1000 = 234.567.
                d = double(qint64(m_rng.bounded(2000000)) - 1000000) /
                    std::pow(10.0, double(m_rng.bounded(12)));
            }
        } while (!std::isfinite(d) || (d == 0 && std::signbit(d)));
        return d;
    }

    QJsonValue randomString()
    {
        // Code points, not UTF-16 units: quotes, control characters, both ends of the surrogate
        // range and characters beyond U+FFFF.
        static const QList<uint> pool{
            'a',  'Z',  '0',   ' ',    '"',    '\\',   '/',    '\n',    '\t',     0x01,   0x1f,
            0x7f, 0xe9, 0x416, 0x65e5, 0x200b, 0xfeff, 0xfffd, 0x1f600, 0x10ffff, 0xd800, 0xdfff};
        QString text;
        const int length = int(m_rng.bounded(12));
        for (int i = 0; i < length; ++i) {
            const uint code = pool.at(int(m_rng.bounded(quint32(pool.size()))));
            // As text is still empty after a skip, several in a row are skipped as well. Further
            // inside a text the character is kept.
            if (code == 0xfeff && text.isEmpty()) {
                continue; // a leading U+FEFF is one of the kinds Qt cannot carry
            }
            // Such a code point takes two UTF-16 units, while a QChar holds one. The lone
            // surrogates 0xd800 and 0xdfff go through the other branch as single units; drawn one
            // after the other they happen to form a valid pair.
            if (code > 0xffff) {
                const char32_t c = code;
                text += QString::fromUcs4(&c, 1);
            } else {
                text += QChar(char16_t(code));
            }
        }
        return text;
    }

    // Builds one group in the agent's format: a "hooks" array with a single command in it, and a
    // "matcher" beside it if asked for.
    QJsonObject hookEntry(const QString &command, bool withMatcher)
    {
        QJsonObject entry{
            {QStringLiteral("hooks"),
             QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("command")},
                                    {QStringLiteral("command"), command}}}}};
        if (withMatcher) {
            entry.insert(QStringLiteral("matcher"), QStringLiteral("Bash"));
        }
        return entry;
    }

    QJsonObject hooksObject()
    {
        // Two lists that the install fills and two that it does not. Entries of ours may turn up
        // in all four, and expectedAfterRoundTrip() takes them out of all four.
        static const QStringList keys{QStringLiteral("UserPromptSubmit"), QStringLiteral("Stop"),
                                      QStringLiteral("PreToolUse"), QStringLiteral("Notification")};
        QJsonObject hooks;
        for (const QString &key : keys) {
            if (m_rng.bounded(4) == 0) {
                continue;
            }
            QJsonArray entries;
            const int size = int(m_rng.bounded(4));
            for (int i = 0; i < size; ++i) {
                switch (m_rng.bounded(6)) {
                case 0: // a stale entry of ours
                    // The port lies between 51800 and 52199, and the token and the path are old
                    // ones, so the entry differs from what a new install would write.
                    entries.append(hookEntry(
                        QStringLiteral("BRISKLET_EVENT=start BRISKLET_PORT=%1 BRISKLET_TOKEN=old "
                                       "\"/old/brisklet-hook.sh\"")
                            .arg(51800 + m_rng.bounded(400)),
                        false));
                    break;
                case 1: { // a group holding ours next to the user's
                    QJsonObject group = hookEntry(QStringLiteral("echo mine"), true);
                    // toArray() returns a copy, so the longer list has to be put back into the
                    // group below. Whether the mixed group is expected to stay is left to
                    // HookInstaller::isApplicationEntry().
                    QJsonArray inner = group.value(QStringLiteral("hooks")).toArray();
                    inner.append(QJsonObject{
                        {QStringLiteral("command"), QStringLiteral("/x/brisklet-hook.sh")}});
                    group.insert(QStringLiteral("hooks"), inner);
                    entries.append(group);
                    break;
                }
                case 2:
                    entries.append(randomObject(2, 0, 3)); // something the agent may not know
                    break;
                default:
                    // The added " run" keeps the command from being empty when the random text is.
                    // This branch takes 3 of the 6 draws.
                    entries.append(hookEntry(randomString().toString() + QStringLiteral(" run"),
                                             m_rng.bounded(2) == 0));
                }
            }
            // The value drawn may itself be an object, and then the list is still well formed. The
            // prediction therefore looks at the content with isArrayOfObjects() and does not rely
            // on this branch.
            if (m_rng.bounded(12) == 0) {
                entries.append(randomValue(3)); // not an array of objects any more
            }
            hooks.insert(key, entries);
        }
        return hooks;
    }

    QByteArray blanks()
    {
        // Just the four characters that JSON allows as blanks. The number of choices has to match
        // the bounded(8) below.
        static const char *const choices[] = {"", "", "", " ", "\n", "\n    ", "\t", "\r\n  "};
        return QByteArray(choices[m_rng.bounded(8)]);
    }

    QByteArray string(const QString &text)
    {
        QByteArray out = "\"";
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = text.at(i).unicode();
            // JSON demands an escape for quotes, backslashes and control characters. A single
            // surrogate is added because it has no UTF-8 form.
            const bool mustEscape = c == '"' || c == '\\' || c < 0x20 || QChar::isSurrogate(c);
            const bool highPair =
                QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
            if (highPair && m_rng.bounded(2) == 0) {
                out += text.mid(i, 2).toUtf8();
                // The low half is already written; without this step the next round would add it
                // again as an escape.
                ++i;
            } else if (mustEscape || m_rng.bounded(8) == 0) {
                if (c == '"' || c == '\\' || (c == '/' && m_rng.bounded(2) == 0)) {
                    out += '\\';
                    out += char(c);
                } else if (c == '\n' && m_rng.bounded(2) == 0) {
                    out += "\\n";
                } else {
                    out += "\\u" + QByteArray::number(int(c), 16).rightJustified(4, '0');
                    if (m_rng.bounded(2) == 0) {
                        out = out.left(out.size() - 4) + out.right(4).toUpper();
                    }
                }
            } else {
                out += QString(QChar(c)).toUtf8();
            }
        }
        return out + '"';
    }

    QByteArray number(const QJsonValue &v)
    {
        const double d = v.toDouble();
        QByteArray text;
        // Each spelling reads back as the same double: 17 significant digits are enough for that,
        // and the 'e' forms reach them with one digit before the point and 16 after it. The last
        // one is the shortest text that still does.
        switch (m_rng.bounded(4)) {
        case 0:
            text = QByteArray::number(d, 'g', 17);
            break;
        case 1:
            text = QByteArray::number(d, 'e', 16);
            break;
        case 2:
            text = QByteArray::number(d, 'E', 16);
            break;
        default:
            text = QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
        }
        // Keep a fraction or exponent so the text denotes a double, as the model says.
        if (!text.contains('.') && !text.contains('e') && !text.contains('E')) {
            text += ".0";
        }
        return text;
    }

    QByteArray value(const QJsonValue &v)
    {
        switch (v.type()) {
        case QJsonValue::Null:
            return "null";
        case QJsonValue::Bool:
            return v.toBool() ? "true" : "false";
        case QJsonValue::Double:
            // The model knows whether a number was made as an integer or as a double.
            if (v.toVariant().typeId() == QMetaType::LongLong) {
                // Written from the integer itself. By way of a double, 9223372036854775807 would
                // turn into 9223372036854775808, which no longer fits into 64 bits.
                return QByteArray::number(v.toInteger());
            }
            return number(v);
        case QJsonValue::String:
            return string(v.toString());
        case QJsonValue::Array: {
            QByteArray out = "[";
            const QJsonArray array = v.toArray();
            for (qsizetype i = 0; i < array.size(); ++i) {
                out += (i ? QByteArray(",") : QByteArray()) + blanks() + value(array.at(i));
            }
            return out + blanks() + ']';
        }
        case QJsonValue::Object: {
            QByteArray out = "{";
            const QJsonObject object = v.toObject();
            bool first = true;
            for (auto it = object.begin(); it != object.end(); ++it) {
                out += (first ? QByteArray() : QByteArray(",")) + blanks() + string(it.key()) +
                       ':' + blanks() + value(it.value());
                first = false;
            }
            return out + blanks() + '}';
        }
        default:
            return "null";
        }
    }

    QRandomGenerator m_rng;
};

// An empty array passes too, so an empty hook list counts as well formed.
bool isArrayOfObjects(const QJsonValue &value)
{
    if (!value.isArray()) {
        return false;
    }
    for (const QJsonValue &element : value.toArray()) {
        if (!element.isObject()) {
            return false;
        }
    }
    return true;
}

/// What install and then uninstall leave of a model file.
QJsonObject expectedAfterRoundTrip(const QJsonObject &model)
{
    QJsonObject top = model;
    const QJsonValue hooksValue = model.value(QStringLiteral("hooks"));
    // A "hooks" member of another type is expected to be replaced, so the prediction starts from
    // an empty object.
    QJsonObject hooks = hooksValue.isObject() ? hooksValue.toObject() : QJsonObject{};
    // keys() returns a list of its own, so the inserts in the loop do not disturb the iteration.
    for (const QString &key : hooks.keys()) {
        // A list in another shape is left as it is here; only for the two event keys does the next
        // loop replace it.
        if (isArrayOfObjects(hooks.value(key))) {
            QJsonArray kept;
            for (const QJsonValue &entry : hooks.value(key).toArray()) {
                if (!HookInstaller::isApplicationEntry(entry)) {
                    kept.append(entry);
                }
            }
            hooks.insert(key, kept);
        }
    }
    for (const QString &key : eventKeys) {
        if (!isArrayOfObjects(hooks.value(key))) {
            hooks.insert(key, QJsonArray{}); // replaced by the install, emptied by the uninstall
        }
    }
    // Set even if the model had no hooks: such a file ends with "UserPromptSubmit" and "Stop" as
    // empty arrays.
    top.insert(QStringLiteral("hooks"), hooks);
    return top;
}

// Integers and doubles share the type QJsonValue::Double; the type of the variant is what tells
// them apart.
bool isIntegerValue(const QJsonValue &v)
{
    return v.toVariant().typeId() == QMetaType::LongLong;
}

// Equal JSON values. Qt writes a large whole double such as 3.5534378750203706e17 as
// 355343787502037060, which it reads back as that integer: the same number, and the same double
// to any reader of doubles, so a double in the model matches any number with its double value.
bool sameValue(const QJsonValue &a, const QJsonValue &b)
{
    if (a.type() != b.type()) {
        return false;
    }
    switch (a.type()) {
    case QJsonValue::Double: {
        // As doubles, 9223372036854775807 and 9223372036854775806 are equal, so two integers are
        // compared exactly or such a change would slip through.
        if (isIntegerValue(a) && isIntegerValue(b)) {
            return a.toInteger() == b.toInteger();
        }
        const double x = a.toDouble();
        const double y = b.toDouble();
        // Comparing the bits tells 0.0 from -0.0, which == would treat as equal.
        return std::memcmp(&x, &y, sizeof x) == 0;
    }
    case QJsonValue::Array: {
        const QJsonArray x = a.toArray();
        const QJsonArray y = b.toArray();
        if (x.size() != y.size()) {
            return false;
        }
        for (qsizetype i = 0; i < x.size(); ++i) {
            if (!sameValue(x.at(i), y.at(i))) {
                return false;
            }
        }
        return true;
    }
    case QJsonValue::Object: {
        const QJsonObject x = a.toObject();
        const QJsonObject y = b.toObject();
        // With equal sizes, finding each key of x in y is enough to prove that the keys are the
        // same.
        if (x.size() != y.size()) {
            return false;
        }
        for (auto it = x.begin(); it != x.end(); ++it) {
            if (!y.contains(it.key()) || !sameValue(it.value(), y.value(it.key()))) {
                return false;
            }
        }
        return true;
    }
    default:
        return a == b;
    }
}

/// User members (top-level ones and hook lists) that differ.
int changedMembers(const QJsonObject &expected, const QJsonObject &actual)
{
    // Goes on after a difference, so that the caller can report a total and the log shows each
    // differing member.
    int changed = 0;
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        if (it.key() == QLatin1String("hooks")) {
            const QJsonObject want = it.value().toObject();
            const QJsonObject got = actual.value(it.key()).toObject();
            for (auto h = want.begin(); h != want.end(); ++h) {
                if (!sameValue(got.value(h.key()), h.value())) {
                    ++changed;
                    // The value is wrapped in an array because a QJsonDocument takes an array or
                    // an object at the top, not a plain value.
                    qWarning("DIFF hooks/%s\nwant %s\ngot %s", qPrintable(h.key()),
                             QJsonDocument(QJsonArray{h.value()}).toJson().constData(),
                             QJsonDocument(QJsonArray{got.value(h.key())}).toJson().constData());
                }
            }
            // Adds lists that came on top: 2 wanted and 3 found add 1. A missing list was already
            // counted in the loop, so a negative difference adds nothing.
            changed += int(got.size() - want.size() > 0 ? got.size() - want.size() : 0);
        } else {
            if (!sameValue(actual.value(it.key()), it.value())) {
                ++changed;
                qWarning("DIFF %s\nwant %s\ngot %s", qPrintable(it.key()),
                         QJsonDocument(QJsonArray{it.value()}).toJson().constData(),
                         QJsonDocument(QJsonArray{actual.value(it.key())}).toJson().constData());
            }
        }
    }
    // The loop above goes by the expected keys and cannot see new top-level members; this one
    // counts them.
    for (auto it = actual.begin(); it != actual.end(); ++it) {
        changed += expected.contains(it.key()) ? 0 : 1;
    }
    return changed;
}

} // namespace

class TestAgentFileStress : public QObject
{
    Q_OBJECT

private slots:
    void randomFilesKeepEveryUserValue();
    void valuesTheJsonLayerCannotCarry_data();
    void valuesTheJsonLayerCannotCarry();
};

// Each round writes a file, installs and then either accounts for the refusal or uninstalls and
// compares. The totals are checked at the end, so one run reports all kinds of failure.
void TestAgentFileStress::randomFilesKeepEveryUserValue()
{
    constexpr int files = 10000;
    // The loop ends at the file count or at this time limit, whichever comes first. The check for
    // 1000 files below keeps a slow run from passing on a handful.
    constexpr qint64 budgetMs = 150000;
    QTemporaryDir dir;
    const QString home = dir.path() + QStringLiteral("/home");
    // Opening a file for writing does not create its folder, so the folder has to be there first.
    QDir().mkpath(home + QStringLiteral("/.claude"));
    HookInstaller installer(home, dir.path() + QStringLiteral("/Brisklet"));
    const QString path = installer.configPath(AgentId::claudeCode);

    FileGenerator generator(20261218);
    QMap<QString, int> refusedByKind;
    int changed = 0;
    int refused = 0;
    int wrongRefusals = 0;
    int done = 0;
    QElapsedTimer clock;
    clock.start();
    for (; done < files && clock.elapsed() < budgetMs; ++done) {
        const QJsonObject model = generator.model();
        // One file in ten carries one of the values Qt cannot carry, or only respelled.
        const Kind *kind = nullptr;
        if (generator.bounded(10) == 0) {
            kind = &kinds().at(int(generator.bounded(quint32(kinds().size()))));
        }
        const QByteArray text = generator.text(model, kind ? kind->member : QByteArray());
        {
            // The inner block closes the file and so flushes it before the installer reads it.
            // Truncating removes the rest of a longer file from the round before.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(text);
        }
        const HookInstaller::Result installed = installer.install();
        // A refusal is right only for a kind whose value would change; any other is counted as
        // wrong and logged with the whole file. In both cases the bytes on disk must be the ones
        // just written.
        if (!installed.errors.isEmpty()) {
            ++refused;
            QCOMPARE(readBytes(path), text);
            QVERIFY(installed.errors.first().startsWith(QStringLiteral("Claude Code: ")));
            if (kind && kind->valueChanges) {
                ++refusedByKind[QString::fromLatin1(kind->name)];
            } else {
                ++wrongRefusals;
                qWarning("refused a file it could carry: %s\n%s",
                         qPrintable(installed.errors.first()), text.constData());
            }
            // Nothing was installed, so there is nothing to uninstall; the next round overwrites
            // the file.
            continue;
        }
        // The install went through, so the file must not hold a value that reading and writing
        // would change.
        QVERIFY2(!kind || !kind->valueChanges, kind ? kind->name : "");
        const HookInstaller::Result removed = installer.uninstall();
        QVERIFY2(removed.errors.isEmpty(), qPrintable(removed.errors.join('\n')));
        const QJsonObject actual =
            JsonFidelity::normalized(QJsonDocument::fromJson(readBytes(path)).object());
        QJsonObject expected = expectedAfterRoundTrip(model);
        if (kind) {
            // The respelled kinds must keep their value too.
            const QJsonObject extra = JsonFidelity::normalized(
                QJsonDocument::fromJson("{" + kind->member + "}").object());
            // The model knows nothing of the spliced member. Without adding it here,
            // changedMembers() would count it as a member too many.
            for (auto it = extra.begin(); it != extra.end(); ++it) {
                expected.insert(it.key(), it.value());
            }
        }
        const int difference = changedMembers(expected, actual);
        // Only the first changed file is printed in full, to keep the log readable if many differ.
        if (difference != 0 && changed == 0) {
            qWarning("first changed file:\n%s\nafter:\n%s", text.constData(),
                     QJsonDocument(actual).toJson().constData());
        }
        changed += difference;
    }
    qInfo("%d random files through install and uninstall in %lld ms: %d user members changed, "
          "%d files refused (%d wrongly)",
          done, clock.elapsed(), changed, refused, wrongRefusals);
    for (auto it = refusedByKind.begin(); it != refusedByKind.end(); ++it) {
        qInfo("  refused, %s: %d", qPrintable(it.key()), it.value());
    }
    QVERIFY2(done >= 1000, "too few files in the time budget");
    QCOMPARE(changed, 0);
    QCOMPARE(wrongRefusals, 0);
}

// Passes on an index into kinds() and names the row after the kind, so a failure shows which value
// it was.
void TestAgentFileStress::valuesTheJsonLayerCannotCarry_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < kinds().size(); ++i) {
        QTest::newRow(kinds().at(i).name) << i;
    }
}

// Lists each kind of value with what Qt's JSON layer does to it and what the installer does.
void TestAgentFileStress::valuesTheJsonLayerCannotCarry()
{
    QFETCH(int, index);
    const Kind &kind = kinds().at(index);
    QTemporaryDir dir;
    const QString home = dir.path() + QStringLiteral("/home");
    QDir().mkpath(home + QStringLiteral("/.codex"));
    HookInstaller installer(home, dir.path() + QStringLiteral("/Brisklet"));
    // The ordinary "theme" member stands next to the special one, so a file that is written is
    // checked for both.
    const QByteArray text = "{\"theme\": \"dark\", " + kind.member + "}";
    {
        QFile file(installer.configPath(AgentId::codex));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    const HookInstaller::Result result = installer.install();
    const QByteArray after = readBytes(installer.configPath(AgentId::codex));
    // A refusal means exactly one error that names the agent, no agent marked as updated and a
    // file that is the same byte for byte.
    if (kind.valueChanges) {
        QCOMPARE(result.errors.size(), 1);
        QVERIFY2(result.errors.first().startsWith(QStringLiteral("Codex: ")),
                 qPrintable(result.errors.first()));
        QVERIFY(!result.isUpdated(AgentId::codex));
        QCOMPARE(after, text);
        qInfo("%s: Qt %s; the installer refuses: %s", kind.name, kind.whatQtDoes,
              qPrintable(result.errors.first()));
    } else {
        QVERIFY2(result.errors.isEmpty(), qPrintable(result.errors.join('\n')));
        const QJsonObject before = JsonFidelity::normalized(QJsonDocument::fromJson(text).object());
        const QJsonObject written =
            JsonFidelity::normalized(QJsonDocument::fromJson(after).object());
        // Goes by the members that were there before, because the installed file also holds the
        // new hooks.
        for (auto it = before.begin(); it != before.end(); ++it) {
            QCOMPARE(written.value(it.key()), it.value());
        }
        qInfo("%s: Qt %s; the installer writes it (same value)", kind.name, kind.whatQtDoes);
    }
}

QTEST_GUILESS_MAIN(TestAgentFileStress)
#include "tst_agentfilestress.moc"
