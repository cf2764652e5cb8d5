/*
 * Paints a rounded glass surface in layers: the backdrop material, an optional tint wash, then a
 * hairline border. The context picks the material once, in the constructor, while the tint can be
 * replaced later and causes a repaint. Qt paints the children after this widget, so they appear on
 * top of the surface.
 */
#include "views/components/AdaptiveGlassModifier.h"

#include "views/components/ContinuousCorners.h"
#include "views/components/Theme.h"

#include <QPainter>
#include <QPainterPath>

AdaptiveGlassModifier::AdaptiveGlassModifier(qreal cornerRadius, GlassContext context,
                                             bool interactive, std::optional<QColor> tint,
                                             QWidget *parent)
    : QWidget(parent), m_cornerRadius(cornerRadius), m_context(context), m_interactive(interactive),
      m_tint(std::move(tint)),
      m_backdrop(context == GlassContext::behindWindow ? VisualEffectBackdrop::Material::hudWindow
                                                       : VisualEffectBackdrop::Material::ultraThin)
{
    // The surface is painted here; the children keep their own transparent backgrounds.
    setAttribute(Qt::WA_StyledBackground, false);
    setAutoFillBackground(false);
}

void AdaptiveGlassModifier::setTint(std::optional<QColor> tint)
{
    m_tint = std::move(tint);
    update();
}

void AdaptiveGlassModifier::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect());
    const QPainterPath shape = ContinuousCorners::path(bounds, m_cornerRadius);
    m_backdrop.paint(painter, shape, palette());
    // The tint's own alpha is scaled, not replaced: an opaque tint is laid on at 0.14, a
    // half-transparent one at 0.07. Without a tint the material shows as it is.
    if (m_tint) {
        QColor wash = *m_tint;
        wash.setAlphaF(float(wash.alphaF() * tintOpacity));
        painter.fillPath(shape, wash);
    }
    // The border sits inside the edge: a 1-point line inset by half its width.
    QColor edge(Qt::white);
    edge.setAlphaF(float(borderOpacity));
    painter.setPen(QPen(edge, 1));
    painter.setBrush(Qt::NoBrush);
    // The radius shrinks by the same half point as the rectangle, which keeps the line's curve
    // parallel to the edge of the surface.
    painter.drawPath(
        ContinuousCorners::path(bounds.adjusted(0.5, 0.5, -0.5, -0.5), m_cornerRadius - 0.5));
}
