/*
 * Paints a pill-shaped track with a round knob at the end that matches the checked state. The
 * state and its toggling come from the checkable QAbstractButton; this code adds the look.
 * paintEvent() hands the widget's state to the static paintSwitch(), which takes all it needs as
 * arguments, and then draws the focus ring around the result.
 */
#include "views/ToggleSwitch.h"

#include "views/components/Theme.h"

#include <QPainter>

ToggleSwitch::ToggleSwitch(QWidget *parent) : QAbstractButton(parent), m_onColor(Theme::success())
{
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ToggleSwitch::setOnColor(const QColor &color)
{
    m_onColor = color;
    update();
}

QSize ToggleSwitch::sizeHint() const
{
    return switchSize;
}

void ToggleSwitch::paintSwitch(QPainter &painter, const QRectF &rect, bool on, bool enabled,
                               const QColor &onColor, const QPalette &palette)
{
    // The margin is exactly what the focus ring's 1.5-wide line fills. A 32 × 18 rect leaves a
    // track of 29 × 15.
    const QRectF track = rect.adjusted(1.5, 1.5, -1.5, -1.5);
    const qreal radius = track.height() / 2;
    QColor trackColor = on ? onColor : palette.color(QPalette::Mid);
    if (!enabled) {
        trackColor.setAlphaF(0.4);
    }
    // The painter may belong to a list drawing its rows, so its pen, brush and hints are put back
    // at the end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(trackColor);
    painter.drawRoundedRect(track, radius, radius);

    const qreal knobSize = track.height() - 3;
    // In a 32 × 18 rect the knob is 12 across and starts at x = 3 when off, x = 17 when on.
    const qreal knobX = on ? track.right() - 1.5 - knobSize : track.left() + 1.5;
    painter.setBrush(Qt::white);
    painter.setPen(QPen(QColor(0, 0, 0, 40), 0.5));
    painter.drawEllipse(QRectF(knobX, track.top() + 1.5, knobSize, knobSize));
    painter.restore();
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintSwitch(painter, rect(), isChecked(), isEnabled(), m_onColor, palette());

    if (hasFocus()) {
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal radius = (height() - 3) / 2.0;
        QPen ring(palette().color(QPalette::Highlight), 1.5);
        painter.setPen(ring);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), radius + 1,
                                radius + 1);
    }
}
