/*
 * Places windows by plain rectangle arithmetic and keeps no state between calls. A card is put by
 * the area's top-right corner, while a window already on screen is shifted only as far as its
 * visible part sticks out. The screen is chosen by trying the pointer, then the active window,
 * then the fallback index.
 */
#include "app/OverlayPlacement.h"

#include <algorithm>

QPoint OverlayPlacement::topLeft(const QRect &available, const QSize &cardSize)
{
    // QRect::right() is the last pixel column; the area ends one past it.
    const int x = available.x() + available.width() - cardSize.width() - inset;
    const int y = available.y() + inset;
    // In a 1920 by 1080 area at the origin, a 368 by 200 card lands at (1548, 4).
    return {std::max(x, available.x()),
            std::min(y, available.y() + std::max(0, available.height() - cardSize.height()))};
}

QPoint OverlayPlacement::keptInside(const QRect &window, const QRect &visible,
                                    const QRect &available)
{
    const QRect onScreen = visible.translated(window.topLeft());
    // The area ends one past QRect::right(); the left and top edges win over the right and
    // bottom ones.
    const int dx =
        std::max(available.x() - onScreen.x(), std::min(0, available.x() + available.width() -
                                                               (onScreen.x() + onScreen.width())));
    const int dy =
        std::max(available.y() - onScreen.y(), std::min(0, available.y() + available.height() -
                                                               (onScreen.y() + onScreen.height())));
    // With an area from 0 to 1920 and a visible part from 1600 to 1968, dx is max(-1600, min(0,
    // -48)) = -48.
    return window.topLeft() + QPoint(dx, dy);
}

qsizetype OverlayPlacement::screenIndex(const QList<QRect> &screens, std::optional<QPoint> pointer,
                                        std::optional<QRect> activeWindow, qsizetype fallback)
{
    if (screens.isEmpty()) {
        return -1;
    }
    if (pointer) {
        for (qsizetype i = 0; i < screens.size(); ++i) {
            if (screens.at(i).contains(*pointer)) {
                return i;
            }
        }
    }
    if (activeWindow && activeWindow->isValid()) {
        qsizetype best = -1;
        qint64 bestArea = 0;
        for (qsizetype i = 0; i < screens.size(); ++i) {
            const QRect overlap = screens.at(i).intersected(*activeWindow);
            const qint64 area = qint64(overlap.width()) * overlap.height();
            // The strict comparison leaves a tie with the earlier screen.
            if (!overlap.isEmpty() && area > bestArea) {
                best = i;
                bestArea = area;
            }
        }
        if (best >= 0) {
            return best;
        }
    }
    // An index outside the list becomes 0, which is valid because the list is not empty here.
    return fallback >= 0 && fallback < screens.size() ? fallback : 0;
}
