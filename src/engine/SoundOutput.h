#pragma once

#include "engine/SoundCue.h"

#include <QString>
#include <memory>

/// Where sounds are played: the application passes one that uses the platform's audio, tests
/// one that records what was asked. Keeps the core free of any audio library.
class SoundOutput
{
public:
    virtual ~SoundOutput();
    /// A cue for the named sound, or null when there is no such sound (or no way to play it).
    virtual std::unique_ptr<SoundCue> createCue(const QString &name) = 0;
};
