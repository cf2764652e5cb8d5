#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

/// Whether an agent's JSON file survives a rewrite through Qt's JSON classes with every value
/// kept. The installer rewrites a user's file whole, so anything Qt's value model cannot hold
/// must stop the rewrite before it loses the user's data.
class JsonFidelity
{
public:
    /// Empty when rewriting `json` (a document Qt parsed as an object) through QJsonDocument keeps
    /// every value; otherwise a description of the first value that would change.
    static QString unrepresentableValue(const QByteArray &json);

    /// The same members, rebuilt into one consistent key order. Qt 6.4 orders a parsed object's
    /// keys by how it stored each one (UTF-8 bytes for a key written plainly, UTF-16 units for
    /// one with escapes) but looks keys up and compares objects in UTF-16 order; with keys above
    /// U+E000 next to keys beyond the BMP the two disagree, and lookups miss members.
    static QJsonObject normalized(const QJsonObject &object);
};
