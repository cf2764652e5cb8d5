/*
 * Builds the document in one pass, writing through m_pos into a byte array kept larger than its
 * content. Each value, key or opening bracket first goes through beforeValue(), which settles
 * comma, line break and indentation from m_levels, one entry per open container, and from
 * m_afterKey. Callers must close each container they open and follow each key with one value.
 * finish() ends the document and hands the bytes over.
 */
#include "model/JsonWriter.h"

#include <algorithm>
#include <charconv>
#include <cstring>

JsonWriter::JsonWriter(qsizetype sizeHint, QByteArray buffer) : m_out(std::move(buffer))
{
    // The whole capacity of a reused buffer is taken as its size, so that memory serves before any
    // growth. The pointers are set after the resize because it may move the bytes.
    m_out.resize(std::max({sizeHint, m_out.capacity(), qsizetype(256)}));
    m_begin = m_out.data();
    m_pos = m_begin;
    m_end = m_begin + m_out.size();
}

void JsonWriter::reserve(qsizetype more)
{
    if (m_end - m_pos >= more) {
        return;
    }
    // The position is kept as an offset, because the resize may move the array and leave the old
    // pointers dangling. Doubling keeps growth rare; used + more covers a single piece larger than
    // that.
    const qsizetype used = m_pos - m_begin;
    m_out.resize(std::max(m_out.size() * 2, used + more));
    m_begin = m_out.data();
    m_pos = m_begin + used;
    m_end = m_begin + m_out.size();
}

void JsonWriter::put(const char *bytes, qsizetype length)
{
    reserve(length);
    std::memcpy(m_pos, bytes, static_cast<size_t>(length));
    m_pos += length;
}

void JsonWriter::put(char byte)
{
    reserve(1);
    *m_pos++ = byte;
}

void JsonWriter::newLine(qsizetype depth)
{
    const qsizetype width = depth * 4;
    reserve(width + 1);
    *m_pos++ = '\n';
    std::memset(m_pos, ' ', static_cast<size_t>(width));
    m_pos += width;
}

void JsonWriter::beforeValue()
{
    // A value stays on the line of its key, as key() has already done the comma and the break.
    // With members a and b in an object, a finds the level empty and gets no comma, b gets one.
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (m_levels.empty()) {
        return;
    }
    if (!m_levels.back().empty) {
        put(',');
    }
    m_levels.back().empty = false;
    newLine(static_cast<qsizetype>(m_levels.size()));
}

void JsonWriter::beginObject()
{
    beforeValue();
    put('{');
    m_levels.push_back({});
}

void JsonWriter::beginArray()
{
    beforeValue();
    put('[');
    m_levels.push_back({});
}

void JsonWriter::close(char bracket)
{
    // Popped first, so that the bracket is indented like the line that opened its container; an
    // empty object comes out as two brackets on two lines.
    m_levels.pop_back();
    newLine(static_cast<qsizetype>(m_levels.size()));
    put(bracket);
}

void JsonWriter::endObject()
{
    close('}');
}

void JsonWriter::endArray()
{
    close(']');
}

void JsonWriter::key(QStringView name)
{
    beforeValue();
    string(name);
    put(": ", 2);
    m_afterKey = true;
}

void JsonWriter::value(qint64 number)
{
    beforeValue();
    // The longest qint64, -9223372036854775808, takes 20 characters, so to_chars has room.
    reserve(24);
    m_pos = std::to_chars(m_pos, m_pos + 24, number).ptr;
}

void JsonWriter::value(bool flag)
{
    beforeValue();
    if (flag) {
        put("true", 4);
    } else {
        put("false", 5);
    }
}

void JsonWriter::value(QStringView text)
{
    beforeValue();
    string(text);
}

namespace {

bool anySurrogateKey(const auto &map)
{
    for (auto it = map.begin(); it != map.end(); ++it) {
        for (const QChar c : it.key()) {
            if (c.isSurrogate()) {
                return true;
            }
        }
    }
    return false;
}

/// Calls write(key, value) for the map's entries in ascending order of code points. QMap orders
/// by UTF-16 code units, which agrees except for keys outside the Basic Multilingual Plane; only
/// then is a sort needed.
template <typename Map, typename Write> void inKeyOrder(const Map &map, Write write)
{
    if (!anySurrogateKey(map)) {
        for (auto it = map.begin(); it != map.end(); ++it) {
            write(it.key(), it.value());
        }
        return;
    }
    std::vector<typename Map::const_iterator> entries;
    entries.reserve(static_cast<size_t>(map.size()));
    for (auto it = map.begin(); it != map.end(); ++it) {
        entries.push_back(it);
    }
    // U+1F600 starts with the unit D83D and so comes before U+FFFD in the map, though its code
    // point is higher; comparing as UCS-4 puts it after.
    std::stable_sort(entries.begin(), entries.end(),
                     [](auto x, auto y) { return x.key().toUcs4() < y.key().toUcs4(); });
    for (const auto &it : entries) {
        write(it.key(), it.value());
    }
}

} // namespace

void JsonWriter::object(const QMap<QString, qint64> &map)
{
    beginObject();
    inKeyOrder(map, [this](const QString &k, qint64 v) {
        key(k);
        value(v);
    });
    endObject();
}

void JsonWriter::object(const QMap<QString, QString> &map)
{
    beginObject();
    inKeyOrder(map, [this](const QString &k, const QString &v) {
        key(k);
        value(QStringView(v));
    });
    endObject();
}

void JsonWriter::string(QStringView text)
{
    static constexpr char hex[] = "0123456789abcdef";
    // Plain ASCII, by far the most common text here (ids, keys, day keys), is copied as it is;
    // the rest of a text that holds anything else goes through UTF-8 and the escapes.
    reserve(text.size() + 2);
    *m_pos++ = '"';
    const QChar *chars = text.data();
    qsizetype plain = 0;
    for (; plain < text.size(); ++plain) {
        const char16_t u = chars[plain].unicode();
        if (u < 0x20 || u >= 0x80 || u == '"' || u == '\\') {
            break;
        }
        *m_pos++ = static_cast<char>(u);
    }
    // The cut cannot split a surrogate pair, since the run before it is all ASCII. In "naïve",
    // "na" is copied as it is and "ïve" is converted.
    if (plain < text.size()) {
        const QByteArray utf8 = text.sliced(plain).toUtf8();
        // Escapes take at most six bytes for one.
        reserve(utf8.size() * 6 + 1);
        for (const char c : utf8) {
            const auto byte = static_cast<unsigned char>(c);
            const char *escape = nullptr;
            switch (byte) {
            case '"':
                escape = "\\\"";
                break;
            case '\\':
                escape = "\\\\";
                break;
            case '\b':
                escape = "\\b";
                break;
            case '\f':
                escape = "\\f";
                break;
            case '\n':
                escape = "\\n";
                break;
            case '\r':
                escape = "\\r";
                break;
            case '\t':
                escape = "\\t";
                break;
            default:
                break;
            }
            if (escape) {
                *m_pos++ = escape[0];
                *m_pos++ = escape[1];
            } else if (byte < 0x20) {
                const char escaped[] = {'\\', 'u', '0', '0', hex[byte >> 4], hex[byte & 0xf]};
                std::memcpy(m_pos, escaped, sizeof escaped);
                m_pos += sizeof escaped;
            } else {
                *m_pos++ = c;
            }
        }
    }
    put('"');
}

QByteArray JsonWriter::finish()
{
    put('\n');
    // Cuts off the spare room behind the text; the pointers are cleared because the bytes leave
    // with m_out.
    m_out.truncate(m_pos - m_begin);
    m_begin = m_pos = m_end = nullptr;
    return std::move(m_out);
}
