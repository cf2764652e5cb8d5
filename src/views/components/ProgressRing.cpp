/*
 * Draws a progress track, an arc and a checkmark from two animated values. setFraction() stores
 * the given fraction and sets the targets; while the ring is visible the animations write the
 * shown values and ask for a repaint, otherwise they are written directly. paintEvent() reads
 * those shown values, not the fraction itself, so what is on screen can lag behind fraction() and
 * isComplete().
 */
#include "views/components/ProgressRing.h"

#include "views/components/Icons.h"
#include "views/components/Theme.h"

#include <QPainter>
#include <algorithm>

ProgressRing::ProgressRing(int size, int lineWidth, const QColor &color, QWidget *parent)
    : QWidget(parent), m_size(std::max(size, 1)), m_lineWidth(std::max(lineWidth, 1)),
      m_color(color)
{
    // Clicks pass through to whatever lies under the ring.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    Theme::ringSpring().applyTo(m_arcAnimation);
    Theme::spring().applyTo(m_checkmarkAnimation);
    connect(&m_arcAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_shownFraction = v.toDouble();
        update();
    });
    connect(&m_checkmarkAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) {
                m_checkmarkPresence = v.toDouble();
                update();
            });
}

double ProgressRing::clamped(double fraction)
{
    // NaN counts as nothing done.
    if (!(fraction > 0)) {
        return 0;
    }
    return std::min(fraction, 1.0);
}

void ProgressRing::setFraction(double fraction)
{
    // Taken before m_fraction is overwritten, because isComplete() reads that field.
    const bool wasComplete = isComplete();
    m_fraction = fraction;
    const double target = clamped(fraction);
    const double presence = isComplete() ? 1.0 : 0.0;
    if (!isVisible()) {
        // Nobody watches: take the new state at once, without running an animation.
        m_arcAnimation.stop();
        m_checkmarkAnimation.stop();
        // Stopping an animation leaves the shown values where they were, so they are set by hand.
        m_shownFraction = target;
        m_checkmarkPresence = presence;
        update();
        return;
    }
    // A running arc is compared by its destination, so that repeating the same fraction midway
    // does not restart the spring. At rest, what is shown decides.
    if (m_arcAnimation.state() == QAbstractAnimation::Running ? m_arcAnimation.endValue() != target
                                                              : m_shownFraction != target) {
        m_arcAnimation.stop();
        // Starting from the shown value keeps the arc from jumping when the target changes midway.
        m_arcAnimation.setStartValue(m_shownFraction);
        m_arcAnimation.setEndValue(target);
        m_arcAnimation.start();
    }
    // Only crossing 1, in either direction, moves the checkmark: going from 0.5 to 1.2 brings it
    // in, from 1.2 to 1.5 leaves it alone.
    if (wasComplete != isComplete()) {
        m_checkmarkAnimation.stop();
        m_checkmarkAnimation.setStartValue(m_checkmarkPresence);
        m_checkmarkAnimation.setEndValue(presence);
        m_checkmarkAnimation.start();
    }
    update();
}

bool ProgressRing::isAnimating() const
{
    return m_arcAnimation.state() == QAbstractAnimation::Running ||
           m_checkmarkAnimation.state() == QAbstractAnimation::Running;
}

QSize ProgressRing::sizeHint() const
{
    // The circle's diameter, and half the stroke on either side of it.
    return QSize(m_size + m_lineWidth, m_size + m_lineWidth);
}

QSize ProgressRing::minimumSizeHint() const
{
    return sizeHint();
}

void ProgressRing::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The stroke is centred on the circle of the given diameter, so half of it lies outside;
    // the widget leaves room for that half (a smaller one shrinks the circle to fit).
    const qreal side = std::min<qreal>(m_size, std::min(width(), height()) - m_lineWidth);
    const QPointF centre = QRectF(rect()).center();
    // With a size of 40 and a line width of 4, a widget of 44 by 44 gives a side of 40, and one
    // only 30 high a side of 26.
    const QRectF circle(centre.x() - side / 2, centre.y() - side / 2, side, side);

    QColor track = Theme::secondary(palette());
    track.setAlphaF(0.18f);
    QPen pen(track, m_lineWidth, Qt::SolidLine, Qt::FlatCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle);

    // The spring can overshoot, so the value is clamped before it becomes an angle. A quarter done
    // gives a span of -1440 sixteenths, 90 degrees clockwise.
    const double shown = std::clamp(m_shownFraction, 0.0, 1.0);
    if (shown > 0) {
        // The arc turns green as the checkmark comes in.
        const double green = std::clamp(m_checkmarkPresence, 0.0, 1.0);
        // Each channel is mixed on its own; a presence of 0.5 lies halfway between the two
        // colours.
        const QColor success = Theme::success();
        const QColor arc = QColor::fromRgbF(
            float(m_color.redF() + (success.redF() - m_color.redF()) * green),
            float(m_color.greenF() + (success.greenF() - m_color.greenF()) * green),
            float(m_color.blueF() + (success.blueF() - m_color.blueF()) * green));
        pen.setColor(arc);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        // Qt counts angles anticlockwise from 3 o'clock in sixteenths of a degree.
        painter.drawArc(circle, 90 * 16, -int(std::lround(shown * 360 * 16)));
    }

    if (m_checkmarkPresence > 0.001) {
        const qreal presence = std::max(0.0, m_checkmarkPresence);
        // For a size of 40 the full glyph is 17 wide. An overshoot to 1.1 enlarges it to 18.7,
        // while the opacity below stays at 1.
        const qreal glyph = 0.34 * m_size * 1.25 * std::max(0.05, presence);
        painter.setOpacity(std::clamp(presence, 0.0, 1.0));
        Icons::paint(painter, QStringLiteral("checkmark"),
                     QRectF(centre.x() - glyph / 2, centre.y() - glyph / 2, glyph, glyph),
                     Theme::success(), 1.5);
    }
}
