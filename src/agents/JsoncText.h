#pragma once

#include "agents/Agent.h"
#include "agents/HookEntries.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>

/// Settings files that allow comments (Gemini CLI's and Qwen Code's settings.json): read with
/// the comments set aside, and changed by splicing only the application's groups in or out of
/// the text, so the user's members, comments, order and layout stay exactly as they were.
namespace JsoncText {

/// `text` with every // and /* */ comment outside strings replaced by blanks (line breaks
/// kept), so that every offset still points at the same character.
QByteArray withoutComments(const QByteArray &text);

/// The top-level object, or nullopt with the reason in `error`. A trailing comma is an error,
/// as it is to Qwen Code.
std::optional<QJsonObject> parseObject(const QString &path, const QByteArray &text, QString *error);

/// The text with the application's group under both events, in the place of the first one of
/// ours (later ones go) or at the end of each list; nullopt with the reason when the text is not
/// a JSON object.
std::optional<QByteArray> adding(const QString &path, const QByteArray &text,
                                 const HookEntries::EventKeys &keys, const HookCommand &command,
                                 QString *error);
/// The text with every group of ours removed from every list under "hooks".
std::optional<QByteArray> removing(const QString &path, const QByteArray &text, QString *error);

} // namespace JsoncText
