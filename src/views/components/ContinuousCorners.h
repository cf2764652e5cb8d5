#pragma once

#include <QPainterPath>
#include <QRectF>

/// Rounded rectangles with continuous (squircle-like) corners: the curve leaves the straight
/// edge gently instead of meeting it at a sudden circular arc, as the platform's own cards do.
class ContinuousCorners
{
public:
    static QPainterPath path(const QRectF &rect, qreal radius);
};
