#pragma once

#include "engine/FeedbackSound.h"

#include <QString>
#include <map>
#include <memory>

class SoundCue;
class SoundOutput;

/// Plays the cues; one for the whole process, created by the application and shared by the
/// feedback centre and the onboarding. Each cue is loaded once, on first use, and kept; playing
/// a cue that is still sounding restarts it from the beginning instead of overlapping it.
class SoundPlayer
{
public:
    /// The output must outlive the player.
    explicit SoundPlayer(SoundOutput &output);
    ~SoundPlayer();
    SoundPlayer(const SoundPlayer &) = delete;
    SoundPlayer &operator=(const SoundPlayer &) = delete;

    void play(FeedbackSound sound);
    /// Plays a cue by name. A name the output does not know is silence, and is asked for again
    /// next time.
    void play(const QString &name);

private:
    SoundOutput &m_output;
    std::map<QString, std::unique_ptr<SoundCue>> m_cues;
};
