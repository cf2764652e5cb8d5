#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringView>
#include <vector>

/// Writes indented JSON straight into bytes, in the layout QJsonDocument::Indented uses (four
/// spaces, one member per line). The state file is written on every change, and building a
/// QJsonObject tree first costs several times the write itself; callers write the members of
/// each object in ascending key order, as the file format wants.
class JsonWriter
{
public:
    /// sizeHint: the expected length of the document, so the buffer rarely grows. buffer: the
    /// bytes of an earlier document to write over, so a writer called often reuses its memory.
    explicit JsonWriter(qsizetype sizeHint = 4096, QByteArray buffer = {});

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    void key(QStringView name);

    void value(qint64 number);
    void value(bool flag);
    void value(QStringView text);
    void value(const char *) = delete; // a literal would silently become a bool

    /// A map as an object; QMap iterates in ascending key order.
    void object(const QMap<QString, qint64> &map);
    void object(const QMap<QString, QString> &map);

    /// The finished document, with its final line end.
    QByteArray finish();

private:
    struct Level
    {
        bool empty = true;
    };

    void reserve(qsizetype more);
    void put(const char *bytes, qsizetype length);
    void put(char byte);
    void beforeValue();
    void newLine(qsizetype depth);
    void close(char bracket);
    void string(QStringView text);

    QByteArray m_out;
    char *m_begin = nullptr;
    char *m_pos = nullptr;
    char *m_end = nullptr;
    std::vector<Level> m_levels;
    bool m_afterKey = false;
};
