#pragma once

#include <QMetaType>

/// How big a confetti burst is: the small one for an ordinary validation, the large one when
/// every goal of the day is met.
enum class ConfettiIntensity
{
    burst,
    celebration
};
