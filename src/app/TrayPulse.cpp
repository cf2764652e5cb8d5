/*
 * Turns elapsed time into an opacity that swings between full and lowOpacity while the pulse runs.
 * Each timer tick computes the value afresh from the time since start(), so late ticks don't make
 * the rhythm drift. setOpacity() announces only real changes, and stop() returns to full opacity.
 */
#include "app/TrayPulse.h"

#include <QElapsedTimer>
#include <QPointF>
#include <cmath>
#include <memory>

namespace {

/// The ease-in-ease-out timing of a system animation: a cubic Bézier through (0.42, 0) and
/// (0.58, 1).
const QEasingCurve &easeInOut()
{
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
        return c;
    }();
    return curve;
}

} // namespace

TrayPulse::TrayPulse(TimeSource now, QObject *parent) : QObject(parent), m_now(std::move(now))
{
    if (!m_now) {
        auto clock = std::make_shared<QElapsedTimer>();
        clock->start();
        m_now = [clock] { return clock->elapsed(); };
    }
    m_timer.setInterval(frameIntervalMs);
    m_timer.setTimerType(Qt::CoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, &TrayPulse::advance);
}

void TrayPulse::start()
{
    if (m_running) {
        return;
    }
    m_running = true;
    m_startedAt = m_now();
    m_timer.start();
    advance();
}

void TrayPulse::stop()
{
    if (!m_running) {
        return;
    }
    m_running = false;
    m_timer.stop();
    setOpacity(1.0);
}

qreal TrayPulse::opacityAt(qint64 elapsedMs)
{
    const qint64 period = 2 * halfPeriodMs;
    qint64 phase = elapsedMs % period;
    // The remainder keeps the dividend's sign: an elapsed time of -1 stays -1 and becomes period -
    // 1 here.
    if (phase < 0) {
        phase += period;
    }
    // Down over the first half, back up (auto-reversed) over the second.
    const qreal progress =
        phase < halfPeriodMs ? qreal(phase) / halfPeriodMs : qreal(period - phase) / halfPeriodMs;
    const qreal opacity = 1.0 + (lowOpacity - 1.0) * easeInOut().valueForProgress(progress);
    // Rounding to fixed steps makes neighbouring frames equal where the curve is flat, so
    // setOpacity() drops them and listeners redraw less.
    return std::round(opacity * opacitySteps) / opacitySteps;
}

void TrayPulse::advance()
{
    if (m_running) {
        setOpacity(opacityAt(m_now() - m_startedAt));
    }
}

void TrayPulse::setOpacity(qreal opacity)
{
    if (qFuzzyCompare(opacity, m_opacity)) {
        return;
    }
    // Stored before the signal, so m_opacity is already current when a slot runs.
    m_opacity = opacity;
    emit opacityChanged(opacity);
}
