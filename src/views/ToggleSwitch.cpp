#include "views/ToggleSwitch.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionFocusRect>

ToggleSwitch::ToggleSwitch(QWidget *parent) : QAbstractButton(parent), m_onColor(52, 199, 89)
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
    return {32, 18};
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    const qreal radius = track.height() / 2;
    QColor trackColor = isChecked() ? m_onColor : palette().color(QPalette::Mid);
    if (!isEnabled()) {
        trackColor.setAlphaF(0.4);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(trackColor);
    painter.drawRoundedRect(track, radius, radius);

    const qreal knobSize = track.height() - 3;
    const qreal knobX = isChecked() ? track.right() - 1.5 - knobSize : track.left() + 1.5;
    painter.setBrush(Qt::white);
    painter.setPen(QPen(QColor(0, 0, 0, 40), 0.5));
    painter.drawEllipse(QRectF(knobX, track.top() + 1.5, knobSize, knobSize));

    if (hasFocus()) {
        QPen ring(palette().color(QPalette::Highlight), 1.5);
        painter.setPen(ring);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), radius + 1,
                                radius + 1);
    }
}
