/*
 * Paints a row of capsules in which one long mark slides from step to step. Everything drawn
 * follows from one fractional position: setCurrent() either sets it at once or lets the spring
 * animation carry it to the new step. Each animation value stores the position and asks for a
 * repaint, and paintEvent() turns it into widths and tints.
 */
#include "views/StepIndicator.h"

#include "views/components/ReducedMotion.h"
#include "views/components/Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

StepIndicator::StepIndicator(int stepCount, const ReducedMotion &reducedMotion, QWidget *parent)
    : QWidget(parent), m_reducedMotion(reducedMotion), m_count(stepCount)
{
    Theme::spring().applyTo(m_animation);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_position = value.toDouble();
        update();
    });
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(tr("Step %1 of %2").arg(1).arg(m_count));
}

void StepIndicator::setCurrent(int step)
{
    if (step == m_current) {
        return;
    }
    m_current = step;
    setAccessibleName(tr("Step %1 of %2").arg(step + 1).arg(m_count));
    m_animation.stop();
    // While hidden, the mark takes its place at once, so no move is left to play when the row is
    // shown.
    if (m_reducedMotion.isOn() || !isVisible()) {
        m_position = step;
        update();
        return;
    }
    // Starts from the drawn position rather than the previous step, so a change in mid-move
    // continues without a jump.
    m_animation.setStartValue(m_position);
    m_animation.setEndValue(static_cast<double>(step));
    m_animation.start();
}

QSize StepIndicator::sizeHint() const
{
    // One long mark, plus a dot and a gap for each other step: 5 steps give 22 + 4 × (7 + 8) = 82.
    return {currentWidth + (m_count - 1) * (markHeight + spacing), markHeight};
}

void StepIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor dot = Theme::secondary(palette());
    dot.setAlphaF(0.25f);
    double x = 0;
    for (int i = 0; i < m_count; ++i) {
        // How much of the long mark this step has: 1 at the current step, shared between two
        // neighbours while the mark moves (the spring may overshoot a little: clamped).
        const double share = std::clamp(1.0 - std::abs(m_position - i), 0.0, 1.0);
        // At position 1.25, step 1 is 7 + 0.75 × 15 = 18.25 wide and step 2 is 10.75; together
        // they stay at 29, so the marks after them do not shift.
        const double width = markHeight + share * (currentWidth - markHeight);
        const QRectF mark(x, 0, width, markHeight);
        QPainterPath capsule;
        capsule.addRoundedRect(mark, markHeight / 2.0, markHeight / 2.0);
        painter.fillPath(capsule, dot);
        if (share > 0) {
            painter.setOpacity(share);
            painter.fillPath(capsule, Theme::accentGradient(mark));
            painter.setOpacity(1);
        }
        x += width + spacing;
    }
}
