/*
 * Looks a cue up by name, creating it if absent, and restarts it.
 */
#include "engine/SoundPlayer.h"

#include "engine/SoundCue.h"
#include "engine/SoundOutput.h"

SoundPlayer::SoundPlayer(SoundOutput &output) : m_output(output) {}

// Defined where SoundCue is complete, since destroying the map deletes its cues.
SoundPlayer::~SoundPlayer() = default;

void SoundPlayer::play(FeedbackSound sound)
{
    play(feedbackSoundName(sound));
}

void SoundPlayer::play(const QString &name)
{
    auto found = m_cues.find(name);
    if (found == m_cues.end()) {
        std::unique_ptr<SoundCue> cue = m_output.createCue(name);
        if (!cue) {
            return;
        }
        found = m_cues.emplace(name, std::move(cue)).first;
    }
    // A newly created cue is stopped too, before it ever played.
    found->second->stop();
    found->second->play();
}
