#pragma once

#include <QtGlobal>
#include <limits>

// Arithmetic on values read from the state file. A hand-edited file can hold any 64-bit value
// in any integer field, so every sum or product of stored integers saturates at the limits of
// qint64 instead of overflowing.
namespace Saturating {

inline qint64 add(qint64 a, qint64 b)
{
    qint64 result = 0;
    if (__builtin_add_overflow(a, b, &result)) {
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    }
    return result;
}

inline qint64 mul(qint64 a, qint64 b)
{
    qint64 result = 0;
    if (__builtin_mul_overflow(a, b, &result)) {
        return (a < 0) == (b < 0) ? std::numeric_limits<qint64>::max()
                                  : std::numeric_limits<qint64>::min();
    }
    return result;
}

inline qint64 clamp(qint64 value, qint64 low, qint64 high)
{
    return value < low ? low : (value > high ? high : value);
}

/// The count Qt's translations choose a plural form by (an int), for a stored 64-bit value: the
/// number itself is printed separately, so a count beyond int only picks the "many" form.
inline int pluralCount(qint64 value)
{
    return int(clamp(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace Saturating
