#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <optional>

// Strict readers for the members of the state file. Each returns nothing when the member is
// missing or has the wrong type; the optional variants also accept a missing member or null
// (as absent) and fail only on a wrong type. A failed read makes the whole file undecodable.
namespace JsonFields {

/// A member that may be absent: `ok` says it read well, `value` is empty when missing or null.
template <typename T> struct Optional
{
    bool ok = false;
    std::optional<T> value;
};

std::optional<qint64> integer(const QJsonObject &object, const QString &key);
std::optional<QString> string(const QJsonObject &object, const QString &key);
std::optional<bool> boolean(const QJsonObject &object, const QString &key);
std::optional<QJsonObject> object(const QJsonObject &object, const QString &key);
std::optional<QJsonArray> array(const QJsonObject &object, const QString &key);
std::optional<QMap<QString, qint64>> integerMap(const QJsonObject &object, const QString &key);
std::optional<QMap<QString, QString>> stringMap(const QJsonObject &object, const QString &key);

Optional<QString> optionalString(const QJsonObject &object, const QString &key);
Optional<bool> optionalBoolean(const QJsonObject &object, const QString &key);
Optional<QDateTime> optionalDate(const QJsonObject &object, const QString &key);
Optional<QJsonArray> optionalArray(const QJsonObject &object, const QString &key);

/// A JSON number that is a whole number representable as qint64.
std::optional<qint64> toInteger(const QJsonValue &value);

} // namespace JsonFields
