#include "views/components/Spring.h"

#include <QPointF>
#include <QVariantAnimation>
#include <QtMath>
#include <algorithm>
#include <cmath>

namespace {

/// How close to the target the motion must stay to count as settled.
constexpr double settleTolerance = 0.001;
/// Cubic segments of the easing curve: they follow the oscillator to within a few thousandths.
/// Qt 6.4 keeps the segments of a Bézier easing curve in arrays of ten and writes past them
/// when given more (heap corruption on the first evaluation), so ten is also the most it takes.
constexpr int curveSegments = 10;

} // namespace

Spring::Spring(double response, double dampingFraction)
    : m_response(std::max(response, 0.01)),
      m_dampingFraction(std::clamp(dampingFraction, 0.01, 1.0))
{
    // QEasingCurve's custom type takes a bare function pointer that cannot carry the spring's
    // parameters, so the oscillator is laid down as a cubic Bézier spline instead: each segment
    // spans an equal slice of time, with the oscillator's slope at both ends (Hermite form).
    const double total = settlingSeconds();
    const double step = total / curveSegments;
    auto slope = [this](double t) {
        const double h = 1e-5;
        return (value(t + h) - value(std::max(0.0, t - h))) / (t + h - std::max(0.0, t - h));
    };
    m_curve = QEasingCurve(QEasingCurve::BezierSpline);
    for (int i = 0; i < curveSegments; ++i) {
        const double t0 = i * step;
        const double t1 = t0 + step;
        const double y0 = value(t0);
        const double y1 = i + 1 == curveSegments ? 1.0 : value(t1);
        const double x0 = double(i) / curveSegments;
        const double x1 = double(i + 1) / curveSegments;
        const double dx = x1 - x0;
        // Slopes per unit of progress: the time slope scaled by the whole duration.
        const double m0 = slope(t0) * total;
        const double m1 = i + 1 == curveSegments ? 0.0 : slope(t1) * total;
        m_curve.addCubicBezierSegment(QPointF(x0 + dx / 3, y0 + m0 * dx / 3),
                                      QPointF(x1 - dx / 3, y1 - m1 * dx / 3), QPointF(x1, y1));
    }
}

double Spring::value(double seconds) const
{
    if (seconds <= 0) {
        return 0;
    }
    const double omega = 2 * M_PI / m_response; // undamped angular frequency
    const double zeta = m_dampingFraction;
    const double decay = std::exp(-zeta * omega * seconds);
    if (zeta >= 1.0) {
        // Critically damped: no oscillation at all.
        return 1 - decay * (1 + omega * seconds);
    }
    const double omegaD = omega * std::sqrt(1 - zeta * zeta);
    return 1 - decay * (std::cos(omegaD * seconds) +
                        zeta * omega / omegaD * std::sin(omegaD * seconds));
}

double Spring::settlingSeconds() const
{
    const double omega = 2 * M_PI / m_response;
    const double zeta = m_dampingFraction;
    if (zeta >= 1.0) {
        // Solve decay * (1 + omega t) = tolerance by a short search; it is monotonic.
        double t = 0;
        while (1 - value(t) > settleTolerance) {
            t += 0.001;
        }
        return t;
    }
    // The oscillation stays inside its envelope e^(-zeta omega t) / sqrt(1 - zeta^2).
    const double envelope = 1 / std::sqrt(1 - zeta * zeta);
    return std::log(envelope / settleTolerance) / (zeta * omega);
}

QEasingCurve Spring::easingCurve() const
{
    return m_curve;
}

int Spring::durationMs() const
{
    return int(std::lround(settlingSeconds() * 1000));
}

void Spring::applyTo(QVariantAnimation &animation) const
{
    animation.setEasingCurve(m_curve);
    animation.setDuration(durationMs());
}
