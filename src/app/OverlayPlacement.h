#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

/// Where the overlay card goes: pure functions of the screens and the card, so that the rule can
/// be checked without a window system.
class OverlayPlacement
{
public:
    /// The gap between the card and the top-right corner of the screen's available area.
    static constexpr int inset = 4;

    /// The card's top-left point: its top-right corner `inset` points inside the top-right corner
    /// of `available` (the screen without panels and docks). A card wider or taller than the
    /// area keeps its top-left corner inside the area.
    static QPoint topLeft(const QRect &available, const QSize &cardSize);

    /// Where a window goes so that its visible part lies inside `available`: `window` is its
    /// geometry on screen, `visible` the part the user sees in the window's coordinates. The
    /// nearest place, which is where it is when the part already lies inside; a part larger than
    /// the area keeps its top-left corner inside.
    static QPoint keptInside(const QRect &window, const QRect &visible, const QRect &available);

    /// The screen the user is on, as an index into `screens` (their full geometries): the one
    /// under the pointer; when the pointer is unknown or on no screen, the one holding most of the
    /// active window; otherwise `fallback` (the primary screen). -1 when there is no screen.
    static qsizetype screenIndex(const QList<QRect> &screens, std::optional<QPoint> pointer,
                                 std::optional<QRect> activeWindow, qsizetype fallback);
};
