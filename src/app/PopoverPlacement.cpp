#include "app/PopoverPlacement.h"

#include <algorithm>
#include <limits>

std::optional<PopoverPlacement::Screen> PopoverPlacement::screenAt(QPoint point,
                                                                   const QList<Screen> &screens)
{
    if (screens.isEmpty()) {
        return std::nullopt;
    }
    std::optional<Screen> nearest;
    qint64 best = std::numeric_limits<qint64>::max();
    for (const Screen &screen : screens) {
        if (screen.geometry.contains(point)) {
            return screen;
        }
        // Distance from the point to the rectangle, squared.
        const qint64 dx =
            std::max({screen.geometry.left() - point.x(), 0, point.x() - screen.geometry.right()});
        const qint64 dy =
            std::max({screen.geometry.top() - point.y(), 0, point.y() - screen.geometry.bottom()});
        if (dx * dx + dy * dy < best) {
            best = dx * dx + dy * dy;
            nearest = screen;
        }
    }
    return nearest;
}

QPoint PopoverPlacement::clamped(QPoint topLeft, QSize popover, const QRect &area)
{
    // An icon near the screen's side would put the popover flush against it, as if cut off
    // there: it keeps the margin from the sides where the area is wide enough. A popover larger
    // than the area keeps its top-left corner inside it.
    const int inset = area.width() >= popover.width() + 2 * margin ? margin : 0;
    const int x = std::max(area.left() + inset,
                           std::min(topLeft.x(), area.right() + 1 - inset - popover.width()));
    const int y = std::max(area.top(), std::min(topLeft.y(), area.bottom() + 1 - popover.height()));
    return {x, y};
}

QPoint PopoverPlacement::topLeft(QSize popover, const QRect &iconGeometry,
                                 const std::optional<QPoint> &activationPoint, QPoint pointer,
                                 const QList<Screen> &screens)
{
    std::optional<QRect> anchor;
    if (iconGeometry.isValid() && !iconGeometry.isEmpty()) {
        anchor = iconGeometry;
    } else if (activationPoint) {
        anchor = QRect(*activationPoint, QSize(1, 1));
    }

    const std::optional<Screen> screen = screenAt(anchor ? anchor->center() : pointer, screens);
    if (!screen) {
        return anchor ? QPoint(anchor->center().x() - popover.width() / 2, anchor->bottom() + 1)
                      : pointer;
    }
    const QRect &area = screen->available;

    if (!anchor) {
        return clamped(QPoint(area.right() + 1 - margin - popover.width(), area.top() + margin),
                       popover, area);
    }

    // A panel in the lower half of the screen opens the popover above the icon.
    const bool above = anchor->center().y() > screen->geometry.center().y();
    const int x = anchor->center().x() - popover.width() / 2;
    const int y = above ? anchor->top() - margin - popover.height() : anchor->bottom() + 1 + margin;
    return clamped(QPoint(x, y), popover, area);
}
