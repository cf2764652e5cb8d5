/*
 * Keeps the output interface's destructor out of line, anchoring its vtable.
 */
#include "engine/SoundOutput.h"

SoundOutput::~SoundOutput() = default;
