#pragma once

class JsonWriter;

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

/// The user's preferences, and the port and token of the event server.
struct Settings
{
    enum class AlertIntensity
    {
        discreet,
        overlay
    };
    enum class RotationStrategy
    {
        nextUncompleted,
        random
    };

    bool globalEnabled = true;
    qint64 cooldownMinutes = 10;
    std::optional<QDateTime> snoozeUntil;
    qint64 resetHour = 0;
    AlertIntensity alertIntensity = AlertIntensity::discreet;
    RotationStrategy rotationStrategy = RotationStrategy::nextUncompleted;
    qint64 serverPort = 0;
    QString serverToken;
    std::optional<bool> soundEnabled;

    bool operator==(const Settings &other) const = default;

    /// The shortest server token taken from a state file; a shorter one is replaced at launch.
    static constexpr qsizetype minimumTokenLength = 16;
    /// Whether `token` may guard the event server: long enough to be guessed by no one, and
    /// made only of the printable ASCII a hook can send in a header unchanged (no blanks, which
    /// the server trims, no control characters).
    static bool isUsableServerToken(const QString &token);

    /// Sounds are on unless the file says false; older files have no such member.
    bool soundsOn() const { return soundEnabled.value_or(true); }

    /// Writes the record as one JSON object, members in ascending key order.
    void write(JsonWriter &writer) const;
    static std::optional<Settings> fromJson(const QJsonValue &value);

    /// How the settings and the onboarding name an alert style: "Discreet (notification)",
    /// "Overlay (floating card)".
    static QString title(AlertIntensity intensity);
    static QString rawValue(AlertIntensity intensity);
    static QString rawValue(RotationStrategy strategy);
    static std::optional<AlertIntensity> alertIntensityFromRawValue(const QString &raw);
    static std::optional<RotationStrategy> rotationStrategyFromRawValue(const QString &raw);
};
