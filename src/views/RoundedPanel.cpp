/*
 * Fills the whole widget with a rounded shape whose colour is worked out anew in each paint from
 * the fill kind and the opacity, so no cached colour has to follow a palette change.
 */
#include "views/RoundedPanel.h"

#include "views/components/ContinuousCorners.h"
#include "views/components/Theme.h"

#include <QPainter>

RoundedPanel::RoundedPanel(Fill fill, qreal opacity, qreal cornerRadius, QWidget *parent)
    : QWidget(parent), m_fill(fill), m_opacity(opacity), m_cornerRadius(cornerRadius)
{}

QColor RoundedPanel::fillColor() const
{
    QColor color = m_fill == Fill::accent ? Theme::accent() : Theme::secondary(palette());
    color.setAlphaF(static_cast<float>(m_opacity));
    return color;
}

void RoundedPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(ContinuousCorners::path(QRectF(rect()), m_cornerRadius), fillColor());
}
