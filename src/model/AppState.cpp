/*
 * Converts the whole state to JSON text and back, leaving each part to its own type's write() and
 * fromJson(). encode() runs write() through a JsonWriter, and decode() parses the bytes and hands
 * the object to fromJson(). Reading is all or nothing: one part that fails to convert leaves the
 * caller with no state rather than a partial one.
 */
#include "model/AppState.h"

#include "model/JsonFields.h"
#include "model/JsonWriter.h"

#include <QJsonDocument>
#include <QJsonParseError>

// The calls themselves set the key order, so a new member has to go in at its sorted place.
void AppState::write(JsonWriter &w) const
{
    w.beginObject();
    w.key(u"exercises");
    w.beginArray();
    for (const Exercise &exercise : exercises) {
        exercise.write(w);
    }
    w.endArray();
    // An absent history leaves out the key while an empty one is written as an empty array, so
    // reading keeps the two apart.
    if (history) {
        w.key(u"history");
        w.beginArray();
        for (const DayRecord &record : *history) {
            record.write(w);
        }
        w.endArray();
    }
    w.key(u"progress");
    progress.write(w);
    w.key(u"settings");
    settings.write(w);
    w.key(u"streak");
    streak.write(w);
    w.endObject();
}

std::optional<AppState> AppState::fromJson(const QJsonValue &value)
{
    if (!value.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = value.toObject();
    const auto exerciseArray = JsonFields::array(object, QStringLiteral("exercises"));
    const auto progress = DailyProgress::fromJson(object.value(QStringLiteral("progress")));
    const auto settings = Settings::fromJson(object.value(QStringLiteral("settings")));
    const auto streak = Streak::fromJson(object.value(QStringLiteral("streak")));
    // A history may be missing: `ok` with no value leaves it unset, while not `ok` rejects the
    // state.
    const auto historyArray = JsonFields::optionalArray(object, QStringLiteral("history"));
    if (!exerciseArray || !progress || !settings || !streak || !historyArray.ok) {
        return std::nullopt;
    }
    AppState state{{}, *progress, *settings, *streak, std::nullopt};
    state.exercises.reserve(exerciseArray->size());
    for (const QJsonValue &item : *exerciseArray) {
        const auto exercise = Exercise::fromJson(item);
        if (!exercise) {
            return std::nullopt;
        }
        state.exercises.append(*exercise);
    }
    if (historyArray.value) {
        QList<DayRecord> records;
        records.reserve(historyArray.value->size());
        for (const QJsonValue &item : *historyArray.value) {
            const auto record = DayRecord::fromJson(item);
            if (!record) {
                return std::nullopt;
            }
            records.append(*record);
        }
        state.history = std::move(records);
    }
    return state;
}

QByteArray AppState::encode(QByteArray reuse) const
{
    // About 2 KB a day of history with a dozen activities; a close guess saves regrowing.
    const qsizetype days = history ? history->size() : 0;
    // With 365 days and 12 activities the guess is 4096 + 365 * 2176 = 798336 bytes.
    JsonWriter writer(4096 + days * (256 + 160 * exercises.size()), std::move(reuse));
    write(writer);
    return writer.finish();
}

std::optional<AppState> AppState::decode(const QByteArray &bytes)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    return fromJson(document.object());
}
