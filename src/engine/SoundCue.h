#pragma once

/// One loaded sound that can be started again and again.
class SoundCue
{
public:
    virtual ~SoundCue();
    virtual void stop() = 0;
    virtual void play() = 0;
};
