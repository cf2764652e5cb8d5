#pragma once

#include <QEasingCurve>

class QVariantAnimation;

/// A spring animation described the way designers tune one: how long one swing takes (the
/// response, in seconds) and how strongly it is damped (the damping fraction, 1 = critically
/// damped, below 1 = a little overshoot). It becomes an easing curve of a damped harmonic
/// oscillator pulled from 0 to 1 and a duration after which the motion has settled.
class Spring
{
public:
    Spring(double response, double dampingFraction);

    double response() const { return m_response; }
    double dampingFraction() const { return m_dampingFraction; }

    /// The oscillator's position at `seconds` after release, starting at 0 at rest, heading to 1.
    double value(double seconds) const;
    /// The time until the motion stays within a thousandth of its target.
    double settlingSeconds() const;

    /// The motion over `durationMs()`, as an easing curve (0 at progress 0, exactly 1 at 1).
    QEasingCurve easingCurve() const;
    int durationMs() const;
    /// Sets the animation's easing curve and duration.
    void applyTo(QVariantAnimation &animation) const;

private:
    double m_response;
    double m_dampingFraction;
    QEasingCurve m_curve;
};
