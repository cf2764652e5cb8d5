/*
 * Turns a change to a configuration file into a cycle of read, edit, compare and replace.
 * updateJson() wraps a transform of a JSON object in an edit on bytes and hands it to update(),
 * which reads the file, runs the edit on what it read, reads again just before writing and passes
 * the result to AtomicWriter. If the two reads differ the cycle starts over, so an edit can run
 * several times for one call. Failures travel back as translated text.
 */
#include "agents/AgentConfigFile.h"

#include "agents/JsonFidelity.h"
#include "model/AtomicWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>

namespace {

// Group and others get no access. Used only for files update() creates.
const QFileDevice::Permissions privateFileMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ReadUser | QFileDevice::WriteUser;

// A failed second read counts as a difference, so update() starts over and, while attempts remain,
// its own read() reports the reason. Comparing the optionals also catches a file that appeared or
// vanished in between: a missing file differs from one of zero bytes.
bool sameContent(const std::optional<QByteArray> &before, const QString &path)
{
    QString ignored;
    const auto now = AgentConfigFile::read(path, &ignored);
    return now && *now == before;
}

} // namespace

std::optional<std::optional<QByteArray>> AgentConfigFile::read(const QString &path, QString *error)
{
    // A missing file (a dangling link included) is an answer too.
    if (!QFileInfo::exists(path)) {
        // The outer optional says whether the read worked, the inner one whether there is a file.
        // This is a filled outer value around an empty inner one, unlike the plain nullopt of the
        // failures below.
        return std::optional<QByteArray>{};
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QCoreApplication::translate("AgentConfigFile", "cannot read %1: %2")
                     .arg(path, file.errorString());
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    // readAll() has no error return of its own: without this check, the bytes read before a
    // failure would pass for the whole file.
    if (file.error() != QFileDevice::NoError) {
        *error = QCoreApplication::translate("AgentConfigFile", "cannot read %1: %2")
                     .arg(path, file.errorString());
        return std::nullopt;
    }
    return std::optional<QByteArray>(std::move(bytes));
}

std::optional<QJsonObject> AgentConfigFile::parseObject(const QString &path,
                                                        const QByteArray &bytes, QString *error)
{
    // A blank file is an error and not an empty object, so updateJson() refuses to write into it.
    // Only a missing file starts from an empty object.
    if (bytes.trimmed().isEmpty()) {
        *error = QCoreApplication::translate("AgentConfigFile", "%1 is empty").arg(path);
        return std::nullopt;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        // One arg() call: a "%" in the path must not be taken for a placeholder.
        *error =
            QCoreApplication::translate("AgentConfigFile", "%1 is not valid JSON: %2 at offset %3")
                .arg(path, parseError.errorString(), QString::number(parseError.offset));
        return std::nullopt;
    }
    if (!document.isObject()) {
        *error = QCoreApplication::translate("AgentConfigFile", "%1 does not hold a JSON object")
                     .arg(path);
        return std::nullopt;
    }
    return JsonFidelity::normalized(document.object());
}

QString AgentConfigFile::update(const QString &path, WhenMissing whenMissing, const Edit &edit,
                                const Agent::BeforeReplaceHook &beforeReplace)
{
    for (int attempt = 0; attempt < maxUpdateAttempts; ++attempt) {
        QString error;
        const std::optional<std::optional<QByteArray>> before = read(path, &error);
        if (!before) {
            return error;
        }
        if (!before->has_value() && whenMissing == WhenMissing::skip) {
            return {};
        }
        const std::optional<QByteArray> bytes = edit(*before, &error);
        if (!bytes) {
            return error;
        }
        // A missing file never equals the new bytes, not even empty ones, so a file to be created
        // gets past this test.
        if (*before == *bytes) {
            // Already what we would write: leave bytes and time stamp alone (Codex keys the
            // user's approval of a hook by its position and command).
            return {};
        }
        const QString folder = QFileInfo(path).absolutePath();
        if (!QDir().mkpath(folder)) {
            return QCoreApplication::translate("AgentConfigFile", "cannot create the folder %1")
                .arg(folder);
        }
        // Called before the second read, so a change made to the file while the hook runs is
        // noticed below. Each retry calls it again: it must bear up to maxUpdateAttempts calls for
        // one update.
        if (beforeReplace) {
            beforeReplace(path);
        }
        // The agent may have rewritten its file since we read it: start over rather than
        // replace its write with one made from stale content.
        if (!sameContent(*before, path)) {
            continue;
        }
        // A file we create is for the user's eyes only. One that exists keeps its mode (that of
        // a link's target).
        const QFileDevice::Permissions mode =
            before->has_value() ? QFileInfo(path).permissions() : privateFileMode;
        return AtomicWriter::write(path, *bytes, mode);
    }
    return QCoreApplication::translate(
               "AgentConfigFile", "%1 kept changing while it was being updated (another program is "
                                  "writing it); it was left as that program wrote it")
        .arg(path);
}

QString AgentConfigFile::updateJson(const QString &path, WhenMissing whenMissing,
                                    const Transform &transform,
                                    const Agent::BeforeReplaceHook &beforeReplace)
{
    // Capturing by reference is enough because update() runs the edit before it returns and does
    // not keep it.
    const Edit edit = [&](const std::optional<QByteArray> &current,
                          QString *error) -> std::optional<QByteArray> {
        QJsonObject top;
        if (current) {
            const std::optional<QJsonObject> parsed = parseObject(path, *current, error);
            if (!parsed) {
                return std::nullopt;
            }
            // Looks at the raw bytes, not at the parsed object. A non-empty answer ends the update
            // before the transform runs.
            const QString change = JsonFidelity::unrepresentableValue(*current);
            if (!change.isEmpty()) {
                *error = QCoreApplication::translate(
                             "AgentConfigFile",
                             "%1 was left unchanged because rewriting it would change a value: %2")
                             .arg(path, change);
                return std::nullopt;
            }
            top = *parsed;
        }
        const QJsonObject updated = transform(top);
        // Handing back the original bytes makes update() see no difference, so a transform that
        // changes nothing does not reformat the user's file. A missing file goes on instead, and
        // is created even when the object stays empty.
        if (current && updated == top) {
            return current;
        }
        const QByteArray bytes = QJsonDocument(updated).toJson(QJsonDocument::Indented);
        // Reads the output back before it is used: if a value in the new object comes back
        // different from its own text, the file stays as it is.
        if (JsonFidelity::normalized(QJsonDocument::fromJson(bytes).object()) != updated) {
            *error = QCoreApplication::translate(
                         "AgentConfigFile", "%1 was left unchanged because its content cannot be "
                                            "written back as JSON without a change")
                         .arg(path);
            return std::nullopt;
        }
        return bytes;
    };
    return update(path, whenMissing, edit, beforeReplace);
}
