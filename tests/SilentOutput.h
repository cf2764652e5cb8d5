#pragma once

#include "engine/SoundOutput.h"

#include <QString>
#include <memory>

/// Sound output for tests that play cues but need not hear them: every cue is missing.
class SilentOutput : public SoundOutput
{
public:
    std::unique_ptr<SoundCue> createCue(const QString &) override { return nullptr; }
};
