/*
 * Computes the key and the hash by which Codex knows a handler, and reads the recorded hashes from
 * its TOML configuration. handlerKey() and handlerHash() both spell the event through
 * eventLabel(), so the two agree on its name. The hash covers a JSON text put together by hand in
 * which each byte counts: another key order, space or escape would yield another fingerprint, and
 * a trusted handler would look changed.
 */
#include "agents/CodexTrust.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <string>
#include <string_view>

// Errors come back as values: nothing may be thrown out of a parse of the user's file.
#define TOML_EXCEPTIONS 0
#include <toml++/toml.h>

namespace {

constexpr qint64 defaultTimeoutSeconds = 600;

// A JSON string the way Codex's serializer writes one: UTF-8 as it is, only the quote, the
// backslash and the control characters escaped (the short forms where JSON has them).
void appendJsonString(QByteArray &out, const QString &text)
{
    out.append('"');
    const QByteArray utf8 = text.toUtf8();
    for (const char c : utf8) {
        // Where char is signed, the bytes of a multi-byte UTF-8 character are negative and would
        // pass the test for control characters below. Unsigned, 0xC3 is 195 and is copied as it
        // is.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '\b':
            out.append("\\b");
            break;
        case '\f':
            out.append("\\f");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        default:
            if (byte < 0x20) {
                out.append("\\u00");
                // Pads to the two hex digits still needed: byte 1 gives "01", byte 27 gives "1b",
                // in lower case.
                out.append(QByteArray::number(byte, 16).rightJustified(2, '0'));
            } else {
                out.append(c);
            }
        }
    }
    out.append('"');
}

} // namespace

std::optional<QHash<QString, QString>> CodexTrust::trustedHashes(const QString &configPath,
                                                                 QString *error)
{
    const auto fail = [&](const QString &reason) -> std::optional<QHash<QString, QString>> {
        if (error != nullptr) {
            *error = reason;
        }
        return std::nullopt;
    };
    if (!QFileInfo::exists(configPath)) {
        return QHash<QString, QString>{};
    }
    QFile file(configPath);
    if (!file.open(QIODevice::ReadOnly)) {
        return fail(QCoreApplication::translate("CodexTrust", "cannot read %1: %2")
                        .arg(configPath, file.errorString()));
    }
    const QByteArray bytes = file.readAll();
    // A read that broke off must not reach the parser: a shortened file can still be valid TOML
    // and would then hide recorded hashes.
    if (file.error() != QFileDevice::NoError) {
        return fail(QCoreApplication::translate("CodexTrust", "cannot read %1: %2")
                        .arg(configPath, file.errorString()));
    }
    const toml::parse_result parsed =
        toml::parse(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    if (!parsed) {
        const toml::parse_error &parseError = parsed.error();
        return fail(QCoreApplication::translate("CodexTrust", "%1 is not valid TOML: %2 at line %3")
                        .arg(configPath,
                             QString::fromUtf8(parseError.description().data(),
                                               qsizetype(parseError.description().size())),
                             QString::number(parseError.source().begin.line)));
    }
    QHash<QString, QString> hashes;
    // A lookup in toml++ on a missing key gives an empty view instead of failing, so the pointer
    // is null when either level is absent or "state" is no table. Nothing is trusted then.
    const toml::table *state = parsed.table()["hooks"]["state"].as_table();
    if (state == nullptr) {
        return hashes;
    }
    for (const auto &[key, value] : *state) {
        const toml::table *entry = value.as_table();
        if (entry == nullptr) {
            continue;
        }
        // A record without a string here is left out, so its handler counts as untrusted while the
        // other records stay usable.
        const std::optional<std::string> hash = (*entry)["trusted_hash"].value<std::string>();
        if (hash) {
            const std::string_view name = key.str();
            hashes.insert(QString::fromUtf8(name.data(), qsizetype(name.size())),
                          QString::fromStdString(*hash));
        }
    }
    return hashes;
}

// The place is part of the key: "Stop", group 0, handler 1 in "/x/hooks.json" gives
// "/x/hooks.json:stop:0:1". A handler that moves within the file gets another key, and the hash
// recorded under the old one no longer applies to it.
QString CodexTrust::handlerKey(const QString &hooksPath, const QString &eventKey, qsizetype group,
                               qsizetype handler)
{
    return hooksPath + QLatin1Char(':') + eventLabel(eventKey) + QLatin1Char(':') +
           QString::number(group) + QLatin1Char(':') + QString::number(handler);
}

QString CodexTrust::eventLabel(const QString &eventKey)
{
    QString label;
    for (const QChar c : eventKey) {
        // Each capital after the first character starts a new word. In "UserPromptSubmit" the U
        // gets no underscore, P and S do. Neighbouring capitals are split too: "AB" would give
        // "a_b".
        if (c.isUpper()) {
            if (!label.isEmpty()) {
                label.append(QLatin1Char('_'));
            }
            label.append(c.toLower());
        } else {
            label.append(c);
        }
    }
    return label;
}

QString CodexTrust::handlerHash(const QString &eventKey, const QJsonObject &handler)
{
    const QJsonValue timeoutValue = handler.value(QStringLiteral("timeout"));
    // Zero and negative numbers are raised to 1. toInteger() returns its default for a number that
    // is not whole, so 2.5 gives 600, just like a timeout that is missing or not a number.
    const qint64 timeout = timeoutValue.isDouble()
                               ? std::max<qint64>(1, timeoutValue.toInteger(defaultTimeoutSeconds))
                               : defaultTimeoutSeconds;
    const QJsonValue statusMessage = handler.value(QStringLiteral("statusMessage"));

    // Keys in byte order, as Codex sorts them.
    QByteArray identity = "{\"event_name\":";
    appendJsonString(identity, eventLabel(eventKey));
    identity.append(",\"hooks\":[{\"async\":");
    identity.append(handler.value(QStringLiteral("async")).toBool(false) ? "true" : "false");
    identity.append(",\"command\":");
    appendJsonString(identity, handler.value(QStringLiteral("command")).toString());
    // When it is missing or not a string, the key is left out altogether. An empty string is still
    // a string and does enter the fingerprint.
    if (statusMessage.isString()) {
        identity.append(",\"statusMessage\":");
        appendJsonString(identity, statusMessage.toString());
    }
    identity.append(",\"timeout\":");
    identity.append(QByteArray::number(timeout));
    identity.append(",\"type\":\"command\"}]}");
    return QStringLiteral("sha256:") +
           QString::fromLatin1(
               QCryptographicHash::hash(identity, QCryptographicHash::Sha256).toHex());
}
