/*
 * Anchors the abstract cue's vtable here through its out-of-line destructor.
 */
#include "engine/SoundCue.h"

SoundCue::~SoundCue() = default;
