/*
 * Defines the interface's virtual destructor out of line, anchoring its vtable here.
 */
#include "model/Clock.h"

Clock::~Clock() = default;
