/*
 * Reads single members out of a JSON object, judging each by its type and not converting between
 * types. The plain readers rely on value() giving Undefined for a missing key, which fails the
 * same test as a wrong type. The map readers build on object(), and the optional ones ask absent()
 * first, so that missing and null are settled before the type test.
 */
#include "model/JsonFields.h"

#include "model/IsoDate.h"

#include <limits>

namespace JsonFields {

std::optional<qint64> toInteger(const QJsonValue &value)
{
    if (!value.isDouble()) {
        return std::nullopt;
    }
    // toInteger() answers its default for anything that is not a whole qint64; asking with two
    // different defaults tells a stored default apart from a refusal.
    const qint64 low = value.toInteger(std::numeric_limits<qint64>::min());
    const qint64 high = value.toInteger(std::numeric_limits<qint64>::max());
    // A stored 7 answers 7 twice and is accepted; 1.5 answers the two defaults, which differ, and
    // is refused. A stored minimum answers itself both times, so it still reads.
    if (low != high) {
        return std::nullopt;
    }
    return low;
}

std::optional<qint64> integer(const QJsonObject &object, const QString &key)
{
    return toInteger(object.value(key));
}

std::optional<QString> string(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString()) {
        return std::nullopt;
    }
    return value.toString();
}

std::optional<bool> boolean(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isBool()) {
        return std::nullopt;
    }
    return value.toBool();
}

std::optional<QJsonObject> object(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isObject()) {
        return std::nullopt;
    }
    return value.toObject();
}

std::optional<QJsonArray> array(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isArray()) {
        return std::nullopt;
    }
    return value.toArray();
}

std::optional<QMap<QString, qint64>> integerMap(const QJsonObject &parent, const QString &key)
{
    // The parameter is called parent because one named object would hide the function called here.
    const auto members = object(parent, key);
    if (!members) {
        return std::nullopt;
    }
    QMap<QString, qint64> map;
    for (auto it = members->begin(); it != members->end(); ++it) {
        const auto number = toInteger(it.value());
        // One bad entry gives up the whole map, so a caller does not get a part of it; an empty
        // object gives an empty map, not a failure.
        if (!number) {
            return std::nullopt;
        }
        map.insert(it.key(), *number);
    }
    return map;
}

std::optional<QMap<QString, QString>> stringMap(const QJsonObject &parent, const QString &key)
{
    const auto members = object(parent, key);
    if (!members) {
        return std::nullopt;
    }
    QMap<QString, QString> map;
    for (auto it = members->begin(); it != members->end(); ++it) {
        // Numbers are not turned into text: a member holding 5 fails the map.
        if (!it.value().isString()) {
            return std::nullopt;
        }
        map.insert(it.key(), it.value().toString());
    }
    return map;
}

namespace {

bool absent(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

} // namespace

Optional<QString> optionalString(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (absent(value)) {
        return {true, std::nullopt};
    }
    if (!value.isString()) {
        // The default result has ok false, which sets a wrong type apart from an absent member.
        return {};
    }
    return {true, value.toString()};
}

Optional<bool> optionalBoolean(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (absent(value)) {
        return {true, std::nullopt};
    }
    if (!value.isBool()) {
        return {};
    }
    return {true, value.toBool()};
}

Optional<QDateTime> optionalDate(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (absent(value)) {
        return {true, std::nullopt};
    }
    if (!value.isString()) {
        return {};
    }
    const auto date = IsoDate::parse(value.toString());
    // Text in another date form, such as one with an offset, counts as a failure and not as
    // absent.
    if (!date) {
        return {};
    }
    return {true, *date};
}

Optional<QJsonArray> optionalArray(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (absent(value)) {
        return {true, std::nullopt};
    }
    if (!value.isArray()) {
        return {};
    }
    return {true, value.toArray()};
}

} // namespace JsonFields
