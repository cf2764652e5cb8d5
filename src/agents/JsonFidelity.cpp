#include "agents/JsonFidelity.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QList>
#include <QSet>
#include <cstring>

namespace {

QJsonValue normalizedValue(const QJsonValue &value)
{
    if (value.isObject()) {
        return JsonFidelity::normalized(value.toObject());
    }
    if (value.isArray()) {
        QJsonArray rebuilt;
        const QJsonArray array = value.toArray();
        for (const QJsonValue &element : array) {
            rebuilt.append(normalizedValue(element));
        }
        return rebuilt;
    }
    return value;
}

QString numberChange(const QByteArray &token)
{
    QByteArray written = QJsonDocument::fromJson("[" + token + "]").toJson(QJsonDocument::Compact);
    if (written.size() < 2) {
        return QCoreApplication::translate("JsonFidelity", "the number %1 cannot be read")
            .arg(QString::fromLatin1(token));
    }
    written = written.mid(1, written.size() - 2);
    const bool integerSyntax = !token.contains('.') && !token.contains('e') && !token.contains('E');
    bool kept = false;
    if (integerSyntax) {
        // An integer beyond 64 bits, or -0, comes back as another number.
        kept = written == token;
    } else {
        // A fraction or exponent denotes a double; any text for the same double keeps the value,
        // the sign of zero included.
        bool readOk = false;
        bool writtenOk = false;
        const double before = token.toDouble(&readOk);
        const double after = written.toDouble(&writtenOk);
        kept = readOk && writtenOk && std::memcmp(&before, &after, sizeof before) == 0;
    }
    if (kept) {
        return {};
    }
    return QCoreApplication::translate("JsonFidelity", "the number %1 would be written as %2")
        .arg(QString::fromLatin1(token), QString::fromLatin1(written));
}

// Qt drops a byte order mark at the start of a string it reads, and writes U+FEFF unescaped, so
// such a text cannot pass through a rewrite in either spelling.
bool beginsWithByteOrderMark(const QByteArray &content)
{
    return content.startsWith("\xEF\xBB\xBF") || content.left(6).toLower() == "\\ufeff";
}

QString decodedKey(const QByteArray &token)
{
    if (!token.contains('\\')) {
        return QString::fromUtf8(token.mid(1, token.size() - 2));
    }
    return QJsonDocument::fromJson("[" + token + "]").array().at(0).toString();
}

} // namespace

QJsonObject JsonFidelity::normalized(const QJsonObject &object)
{
    QJsonObject rebuilt;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        rebuilt.insert(it.key(), normalizedValue(it.value()));
    }
    return rebuilt;
}

QString JsonFidelity::unrepresentableValue(const QByteArray &json)
{
    // Qt has accepted the text already; this walk only looks for what its value model cannot
    // hold: integers beyond 64 bits, a negative zero, a key given twice in one object (Qt keeps
    // the last) and a text that begins with U+FEFF. Keys are tracked per open object on an
    // explicit stack.
    struct Container
    {
        bool isObject = false;
        bool expectKey = false;
        QSet<QString> keys;
    };
    QList<Container> open;
    const qsizetype size = json.size();
    qsizetype i = 0;
    while (i < size) {
        const char c = json.at(i);
        if (c == '"') {
            qsizetype end = i + 1;
            while (end < size && json.at(end) != '"') {
                end += json.at(end) == '\\' ? 2 : 1;
            }
            if (end >= size) {
                return QCoreApplication::translate("JsonFidelity", "a string is not terminated");
            }
            if (beginsWithByteOrderMark(json.mid(i + 1, end - i - 1))) {
                return QCoreApplication::translate(
                    "JsonFidelity", "a text that begins with U+FEFF (a byte order mark) would "
                                    "lose that character");
            }
            if (!open.isEmpty() && open.last().isObject && open.last().expectKey) {
                const QString key = decodedKey(json.mid(i, end - i + 1));
                if (open.last().keys.contains(key)) {
                    return QCoreApplication::translate(
                               "JsonFidelity",
                               "the key \"%1\" appears more than once in one object")
                        .arg(key);
                }
                open.last().keys.insert(key);
                open.last().expectKey = false;
            }
            i = end + 1;
        } else if (c == '{' || c == '[') {
            open.append(Container{c == '{', c == '{', {}});
            ++i;
        } else if (c == '}' || c == ']') {
            if (!open.isEmpty()) {
                open.removeLast();
            }
            ++i;
        } else if (c == ',') {
            if (!open.isEmpty() && open.last().isObject) {
                open.last().expectKey = true;
            }
            ++i;
        } else if (c == '-' || c == '.' || (c >= '0' && c <= '9')) {
            qsizetype end = i + 1;
            while (end < size && (std::strchr("0123456789.eE+-", json.at(end)) != nullptr) &&
                   json.at(end) != '\0') {
                ++end;
            }
            const QString change = numberChange(json.mid(i, end - i));
            if (!change.isEmpty()) {
                return change;
            }
            i = end;
        } else {
            ++i; // blanks, colons and the letters of true, false and null
        }
    }
    return {};
}
