#include "model/AppState.h"

#include "model/JsonFields.h"

#include <QJsonDocument>
#include <QJsonParseError>

QJsonObject AppState::toJson() const
{
    QJsonArray exerciseArray;
    for (const Exercise &exercise : exercises) {
        exerciseArray.append(exercise.toJson());
    }
    QJsonObject object{
        {QStringLiteral("exercises"), exerciseArray},
        {QStringLiteral("progress"), progress.toJson()},
        {QStringLiteral("settings"), settings.toJson()},
        {QStringLiteral("streak"), streak.toJson()},
    };
    if (history) {
        QJsonArray records;
        for (const DayRecord &record : *history) {
            records.append(record.toJson());
        }
        object.insert(QStringLiteral("history"), records);
    }
    return object;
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

QByteArray AppState::encode() const
{
    // QJsonObject keeps its members sorted by key, which is the order the file wants.
    return QJsonDocument(toJson()).toJson(QJsonDocument::Indented);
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
