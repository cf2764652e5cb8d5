/*
 * Fills a shape with a translucent wash, picked by material and by whether the palette is dark,
 * and leaves the painter's state as it found it.
 */
#include "views/components/VisualEffectBackdrop.h"

#include "views/components/Theme.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

VisualEffectBackdrop::VisualEffectBackdrop(Material material) : m_material(material) {}

void VisualEffectBackdrop::paint(QPainter &painter, const QPainterPath &shape,
                                 const QPalette &palette) const
{
    const bool dark = Theme::isDark(palette);
    const QRectF bounds = shape.boundingRect();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    if (m_material == Material::ultraThin) {
        // Lighter than the window on a light palette, a touch brighter on a dark one.
        painter.fillPath(shape, dark ? QColor(255, 255, 255, 20) : QColor(255, 255, 255, 150));
    } else {
        QColor base = palette.color(QPalette::Window);
        QColor top = dark ? base.lighter(125) : base.lighter(104);
        QColor bottom = dark ? base : base.darker(102);
        // Set after the lightness changes, replacing whatever alpha the palette colour had.
        top.setAlphaF(0.96f);
        bottom.setAlphaF(0.94f);
        // Runs straight down the shape's bounding box, so the lit edge sits at the top whatever
        // the shape's height.
        QLinearGradient wash(bounds.topLeft(), bounds.bottomLeft());
        wash.setColorAt(0, top);
        wash.setColorAt(1, bottom);
        painter.fillPath(shape, wash);
    }
    painter.restore();
}
