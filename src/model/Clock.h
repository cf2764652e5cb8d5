#pragma once

#include <QDateTime>

/// The source of the current instant. The application passes a SystemClock; tests pass a clock
/// they move by hand, so nothing in the core ever has to sleep to see time pass.
class Clock
{
public:
    virtual ~Clock();
    virtual QDateTime now() const = 0;
};
