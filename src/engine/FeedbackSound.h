#pragma once

#include <QString>

/// The three sound cues, each identified by its name.
enum class FeedbackSound
{
    /// A nudge was raised.
    glass,
    /// A validation that does not complete the day.
    pop,
    /// A validation that completes every goal of the day; also the end of the onboarding.
    hero
};

/// The cue's name: "Glass", "Pop" or "Hero".
inline QString feedbackSoundName(FeedbackSound sound)
{
    switch (sound) {
    case FeedbackSound::glass:
        return QStringLiteral("Glass");
    case FeedbackSound::pop:
        return QStringLiteral("Pop");
    case FeedbackSound::hero:
        return QStringLiteral("Hero");
    }
    return {};
}
