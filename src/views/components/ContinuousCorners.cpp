#include "views/components/ContinuousCorners.h"

#include <algorithm>

namespace {

// A corner of radius r starts 1.28 r from the corner point and is one cubic whose handles lie
// 0.32 r from it: at its middle it matches a circular arc of radius r, and its ends blend into
// the edges more smoothly than an arc would.
constexpr qreal reach = 1.28;
constexpr qreal handle = 0.32;

} // namespace

QPainterPath ContinuousCorners::path(const QRectF &rect, qreal radius)
{
    QPainterPath shape;
    if (rect.isEmpty()) {
        return shape;
    }
    const qreal r = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / (2 * reach));
    if (r <= 0) {
        shape.addRect(rect);
        return shape;
    }
    const qreal a = r * reach;
    const qreal h = r * handle;
    const qreal l = rect.left(), t = rect.top(), rr = rect.right(), b = rect.bottom();
    shape.moveTo(l + a, t);
    shape.lineTo(rr - a, t);
    shape.cubicTo(rr - h, t, rr, t + h, rr, t + a);
    shape.lineTo(rr, b - a);
    shape.cubicTo(rr, b - h, rr - h, b, rr - a, b);
    shape.lineTo(l + a, b);
    shape.cubicTo(l + h, b, l, b - h, l, b - a);
    shape.lineTo(l, t + a);
    shape.cubicTo(l, t + h, l + h, t, l + a, t);
    shape.closeSubpath();
    return shape;
}
