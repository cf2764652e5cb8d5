#pragma once

#include "model/Clock.h"

/// The wall clock of the machine, in UTC.
class SystemClock : public Clock
{
public:
    QDateTime now() const override;
};
