/*
 * Edits JSON text that may hold comments by splicing small byte ranges instead of writing the
 * document out again. Each round of applyAll checks the text, blanks its comments, scans the
 * layout into a tree of byte offsets, asks an edit finder for one change and splices it into the
 * commented text. This works because the blanked copy has the same length, so an offset found in
 * it is valid in the original. A splice moves everything behind it, so no offset or node may be
 * kept from one round to the next. The rounds end when the finder has nothing left to change.
 */
#include "agents/JsoncText.h"

#include "agents/AgentConfigFile.h"
#include "agents/JsonFidelity.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QList>

namespace JsoncText {

namespace {

/// One value of the comment-free text, with where it starts and ends.
struct Node
{
    // Callers only compare this with Object; whether a list is usable is decided on the parsed
    // value instead.
    QJsonValue::Type type = QJsonValue::Null;
    qsizetype begin = 0;
    qsizetype end = 0; ///< one past the last character
    // Held decoded, so a key written with escapes still matches a plain name. Stays empty for
    // anything but an object, and otherwise runs parallel to `children`.
    QList<QString> keys;
    QList<Node> children; ///< members (in the order of `keys`) or elements
};

/// Reads the layout of a text QJsonDocument has already accepted.
class Scanner
{
public:
    // A byte order mark before the value, as editors on Windows write one, is not part of it
    // (the file's reader skips it too).
    explicit Scanner(const QByteArray &text)
        : m_text(text), m_pos(text.startsWith("\xEF\xBB\xBF") ? 3 : 0)
    {}

    // Reads one value recursively and leaves m_pos just past it. It reports no errors, so the text
    // must have passed the parser first. For ` [1, 2] ` the node gets begin 1 and end 7.
    Node value()
    {
        skipBlanks();
        Node node;
        node.begin = m_pos;
        const char c = at(m_pos);
        if (c == '{') {
            node.type = QJsonValue::Object;
            ++m_pos;
            skipBlanks();
            // Past the end at() yields a zero byte, which is no closing brace, so the size check
            // is what ends the loop there.
            while (at(m_pos) != '}' && m_pos < m_text.size()) {
                const qsizetype keyBegin = m_pos;
                skipString();
                node.keys.append(decodeString(keyBegin, m_pos));
                skipBlanks();
                ++m_pos; // the colon
                node.children.append(value());
                skipBlanks();
                if (at(m_pos) == ',') {
                    ++m_pos;
                    skipBlanks();
                }
            }
            ++m_pos;
        } else if (c == '[') {
            node.type = QJsonValue::Array;
            ++m_pos;
            skipBlanks();
            while (at(m_pos) != ']' && m_pos < m_text.size()) {
                node.children.append(value());
                skipBlanks();
                if (at(m_pos) == ',') {
                    ++m_pos;
                    skipBlanks();
                }
            }
            ++m_pos;
        } else if (c == '"') {
            node.type = QJsonValue::String;
            skipString();
        } else {
            node.type = QJsonValue::Double; // numbers, true, false, null: their kind is no matter
            // A scalar has no closing mark of its own: it runs up to the next separator, bracket
            // or blank.
            while (m_pos < m_text.size() && !QByteArrayView(",]} \t\r\n").contains(at(m_pos))) {
                ++m_pos;
            }
        }
        node.end = m_pos;
        return node;
    }

private:
    char at(qsizetype pos) const { return pos < m_text.size() ? m_text.at(pos) : '\0'; }
    void skipBlanks()
    {
        while (m_pos < m_text.size() && QByteArrayView(" \t\r\n").contains(at(m_pos))) {
            ++m_pos;
        }
    }
    // Starts on the opening quote and ends just past the closing one.
    void skipString()
    {
        ++m_pos;
        while (m_pos < m_text.size() && at(m_pos) != '"') {
            m_pos += at(m_pos) == '\\' ? 2 : 1;
        }
        ++m_pos;
    }
    QString decodeString(qsizetype begin, qsizetype end) const
    {
        const QByteArray array = '[' + m_text.mid(begin, end - begin) + ']';
        return QJsonDocument::fromJson(array).array().at(0).toString();
    }

    // Only a reference, so the text must outlive the scanner. The nodes it returns hold offsets
    // and do not depend on it.
    const QByteArray &m_text;
    qsizetype m_pos;
};

// Replaces the bytes from `begin` up to but not including `end`. Equal offsets insert, and an
// empty replacement deletes.
struct Edit
{
    qsizetype begin = 0;
    qsizetype end = 0;
    QByteArray replacement;
};

// The blanks that open the line holding `pos`, not the column of `pos`. In `{`, line break, `
// "a": 1`, the offset of the 1 gives two spaces.
QByteArray lineIndent(const QByteArray &text, qsizetype pos)
{
    // Position 0 is kept at 0 because lastIndexOf takes -1 as a search from the end of the text.
    qsizetype lineStart = text.lastIndexOf('\n', pos > 0 ? pos - 1 : 0);
    lineStart = lineStart < 0 ? 0 : lineStart + 1;
    qsizetype end = lineStart;
    while (end < text.size() && (text.at(end) == ' ' || text.at(end) == '\t')) {
        ++end;
    }
    return text.mid(lineStart, end - lineStart);
}

// One line of JSON for an object or array. Anything else goes through toArray() and comes out as
// `[]`.
QByteArray compact(const QJsonValue &value)
{
    const QJsonDocument document =
        value.isObject() ? QJsonDocument(value.toObject()) : QJsonDocument(value.toArray());
    return document.toJson(QJsonDocument::Compact);
}

/// The value as the whole file's reader sees it (keys rebuilt as JsonFidelity does, so that a
/// lookup finds what a lookup in the whole file finds).
QJsonValue parsed(const QByteArray &plain, const Node &node)
{
    // The wrapper lets a node of any kind be parsed, scalars included: `[1]` becomes `{"v":[1]}`.
    const QByteArray wrapped = "{\"v\":" + plain.mid(node.begin, node.end - node.begin) + '}';
    return JsonFidelity::normalized(QJsonDocument::fromJson(wrapped).object())
        .value(QStringLiteral("v"));
}

/// `"key": value` added to an object, on a line of its own when the object spans lines.
Edit insertMember(const QByteArray &plain, const Node &object, const QString &key,
                  const QByteArray &value)
{
    // Qt quotes and escapes the key as the sole element of an array; cutting the brackets off
    // `["hooks"]` leaves `"hooks"`.
    const QByteArray member = QJsonDocument(QJsonArray{key}).toJson(QJsonDocument::Compact);
    const QByteArray pair = member.mid(1, member.size() - 2) + ": " + value;
    if (!object.children.isEmpty()) {
        const Node &last = object.children.last();
        const bool multiline =
            plain.mid(object.begin, object.children.first().begin - object.begin).contains('\n');
        const QByteArray separator =
            multiline ? QByteArray(",\n") + lineIndent(plain, last.begin) : QByteArray(", ");
        // Directly behind the last value, ahead of any comment that follows it, so the new comma
        // cannot land inside a comment.
        return {last.end, last.end, separator + pair};
    }
    const QByteArray indent = lineIndent(plain, object.begin);
    return {object.begin + 1, object.begin + 1, "\n" + indent + "  " + pair + "\n" + indent};
}

/// The element removed with the comma that tied it to its neighbour (and the blanks after that
/// comma, but no comment: it belongs to what follows).
Edit removeElement(const QByteArray &text, const QByteArray &plain, const Node &array,
                   qsizetype index)
{
    const Node &element = array.children.at(index);
    if (array.children.size() == 1) {
        // A sole element has no comma to take along; the brackets and whatever else stands between
        // them stay.
        return {element.begin, element.end, {}};
    }
    if (index + 1 < array.children.size()) {
        // Searched in the blanked text, where a comma inside a comment cannot be mistaken for the
        // separator. Removing B from `[A, B, C]` leaves `[A, C]`.
        qsizetype end = plain.indexOf(',', element.end) + 1;
        // Tested on the commented text, since in the blanked one a comment would count as blanks
        // and be cut too.
        while (end < text.size() && QByteArrayView(" \t\r\n").contains(text.at(end))) {
            ++end;
        }
        return {element.begin, std::min(end, array.children.at(index + 1).begin), {}};
    }
    // The last element takes the comma before it, as a trailing comma would fail the next round's
    // parse: `[A, B]` becomes `[A]`.
    const qsizetype comma = plain.indexOf(',', array.children.at(index - 1).end);
    return {comma, element.end, {}};
}

// Same separator rule as insertMember, but an empty array gets the value right after its bracket,
// with no line break.
Edit appendElement(const QByteArray &plain, const Node &array, const QByteArray &value)
{
    if (array.children.isEmpty()) {
        return {array.begin + 1, array.begin + 1, value};
    }
    const Node &last = array.children.last();
    const bool multiline =
        plain.mid(array.begin, array.children.first().begin - array.begin).contains('\n');
    const QByteArray separator =
        multiline ? QByteArray(",\n") + lineIndent(plain, last.begin) : QByteArray(", ");
    return {last.end, last.end, separator + value};
}

/// The next change that adds ours under one event, or nullopt when the list is as it should be.
std::optional<Edit> nextAddingEdit(const QByteArray &text, const QByteArray &plain, const Node &top,
                                   const HookEntries::EventKeys &keys, const HookCommand &command)
{
    // When a key is repeated, its last occurrence is the one used.
    const qsizetype hooksIndex = top.keys.lastIndexOf(QStringLiteral("hooks"));
    if (hooksIndex < 0 || top.children.at(hooksIndex).type != QJsonValue::Object) {
        const QJsonObject hooks =
            HookEntries::adding({}, keys, command).value(QStringLiteral("hooks")).toObject();
        QByteArray value = QJsonDocument(hooks).toJson(QJsonDocument::Indented).trimmed();
        const QByteArray indent =
            hooksIndex < 0
                ? lineIndent(plain, top.children.isEmpty() ? top.begin : top.children.last().begin)
                : lineIndent(plain, top.children.at(hooksIndex).begin);
        // Every line after the first is shifted to the file's depth. Strings are unaffected, since
        // JSON writes a line break inside one as an escape.
        value.replace("\n", "\n" + indent);
        if (hooksIndex < 0) {
            return insertMember(plain, top, QStringLiteral("hooks"), value);
        }
        const Node &old = top.children.at(hooksIndex);
        return Edit{old.begin, old.end, value};
    }
    const Node &hooks = top.children.at(hooksIndex);
    // The stop event is only looked at once the start event's list needs no change.
    for (const auto &[key, event] : {std::pair{keys.start, QStringLiteral("start")},
                                     std::pair{keys.stop, QStringLiteral("stop")}}) {
        const QJsonObject ours = HookEntries::entry(command.commandLine(event));
        const QByteArray oursText = compact(ours);
        const qsizetype index = hooks.keys.lastIndexOf(key);
        if (index < 0) {
            return insertMember(plain, hooks, key, '[' + oursText + ']');
        }
        const Node &list = hooks.children.at(index);
        const QJsonValue listValue = parsed(plain, list);
        if (!HookEntries::isArrayOfObjects(listValue)) {
            return Edit{list.begin, list.end, '[' + oursText + ']'};
        }
        // Parsing keeps array order, so index i here and in list.children means the same element.
        const QJsonArray groups = listValue.toArray();
        qsizetype first = -1;
        for (qsizetype i = 0; i < groups.size(); ++i) {
            if (!HookEntries::isApplicationEntry(groups.at(i))) {
                continue;
            }
            if (first < 0) {
                first = i;
                if (groups.at(i).toObject() != ours) {
                    const Node &group = list.children.at(i);
                    // Replaced in place to keep its position; the next round finds it equal and
                    // moves on. With a user's group and two outdated ones of ours, round one
                    // rewrites the second group and round two removes the third.
                    return Edit{group.begin, group.end, oursText};
                }
            } else {
                return removeElement(text, plain, list, i);
            }
        }
        if (first < 0) {
            // This settles only if isApplicationEntry recognises the appended group; otherwise
            // each round would append another until the bound in applyAll.
            return appendElement(plain, list, oursText);
        }
    }
    return std::nullopt;
}

// Unlike adding, this looks at the lists under every event key, not just two. A list that loses
// its last group stays as an empty array under its key.
std::optional<Edit> nextRemovingEdit(const QByteArray &text, const QByteArray &plain,
                                     const Node &top)
{
    const qsizetype hooksIndex = top.keys.lastIndexOf(QStringLiteral("hooks"));
    if (hooksIndex < 0 || top.children.at(hooksIndex).type != QJsonValue::Object) {
        return std::nullopt;
    }
    const Node &hooks = top.children.at(hooksIndex);
    for (const Node &list : hooks.children) {
        const QJsonValue listValue = parsed(plain, list);
        if (!HookEntries::isArrayOfObjects(listValue)) {
            continue;
        }
        const QJsonArray groups = listValue.toArray();
        for (qsizetype i = 0; i < groups.size(); ++i) {
            if (HookEntries::isApplicationEntry(groups.at(i))) {
                return removeElement(text, plain, list, i);
            }
        }
    }
    return std::nullopt;
}

// Returns the text untouched when the first round finds no edit. The final round must find none,
// so at most 9999 edits can succeed.
template <typename NextEdit>
std::optional<QByteArray> applyAll(const QString &path, QByteArray text, QString *error,
                                   const NextEdit &nextEdit)
{
    // Each edit changes one list; a file holds at most a few of ours, but a hostile one may
    // hold many: the bound only stops a runaway.
    for (int round = 0; round < 10000; ++round) {
        // Checked again after every splice: the scanner depends on valid input, and a splice that
        // broke the text ends here as an error.
        if (!parseObject(path, text, error)) {
            return std::nullopt;
        }
        const QByteArray plain = withoutComments(text);
        const Node top = Scanner(plain).value();
        const std::optional<Edit> edit = nextEdit(text, plain, top);
        if (!edit) {
            return text;
        }
        text.replace(edit->begin, edit->end - edit->begin, edit->replacement);
    }
    *error = QCoreApplication::translate("JsoncText", "%1 holds too many entries of Brisklet's")
                 .arg(path);
    return std::nullopt;
}

} // namespace

// Works byte by byte, so a multi-byte character in a comment turns into several spaces and the
// length holds.
QByteArray withoutComments(const QByteArray &text)
{
    QByteArray plain = text;
    qsizetype i = 0;
    while (i < plain.size()) {
        const char c = plain.at(i);
        if (c == '"') {
            ++i;
            while (i < plain.size() && plain.at(i) != '"') {
                // Strings are stepped over whole, which keeps the slashes of a web address in a
                // value from starting a comment.
                i += plain.at(i) == '\\' ? 2 : 1;
            }
            ++i;
        } else if (c == '/' && i + 1 < plain.size() && plain.at(i + 1) == '/') {
            while (i < plain.size() && plain.at(i) != '\n') {
                plain[i++] = ' ';
            }
        } else if (c == '/' && i + 1 < plain.size() && plain.at(i + 1) == '*') {
            const qsizetype close = plain.indexOf("*/", i + 2);
            const qsizetype end = close < 0 ? plain.size() : close + 2;
            for (; i < end; ++i) {
                if (plain.at(i) != '\n') {
                    plain[i] = ' ';
                }
            }
        } else {
            ++i;
        }
    }
    return plain;
}

// Blanks the comments itself, so callers hand over the text as it is in the file.
std::optional<QJsonObject> parseObject(const QString &path, const QByteArray &text, QString *error)
{
    return AgentConfigFile::parseObject(path, withoutComments(text), error);
}

std::optional<QByteArray> adding(const QString &path, const QByteArray &text,
                                 const HookEntries::EventKeys &keys, const HookCommand &command,
                                 QString *error)
{
    return applyAll(path, text, error,
                    [&](const QByteArray &original, const QByteArray &plain, const Node &top) {
                        // Captured by reference, which holds because applyAll calls this only
                        // before it returns.
                        return nextAddingEdit(original, plain, top, keys, command);
                    });
}

std::optional<QByteArray> removing(const QString &path, const QByteArray &text, QString *error)
{
    return applyAll(path, text, error, nextRemovingEdit);
}

} // namespace JsoncText
