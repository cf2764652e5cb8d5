/*
 * Reads the system time in UTC, leaving local days to callers.
 */
#include "model/SystemClock.h"

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTimeUtc();
}
