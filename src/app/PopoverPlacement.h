#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

/// Where the popover opens, as a pure function of what the tray could tell and of the screens.
///
/// Under the icon (above it, for a panel at the bottom) when the tray reports the icon's
/// geometry (XEmbed does); otherwise at the pointer position taken when the icon was activated
/// (StatusNotifierItem hosts send no position); otherwise (no tray at all, a second start) at the
/// top-right corner of the screen the pointer is on. Always kept inside that screen's available
/// area, `margin` away from its sides where it is wide enough.
class PopoverPlacement
{
public:
    struct Screen
    {
        QRect geometry;
        /// The geometry less the panels.
        QRect available;
    };

    /// The gap between the popover and the icon, the pointer or the screen's corner.
    static constexpr int margin = 6;

    /// The popover's top-left corner. `iconGeometry` may be empty (the tray does not say);
    /// `activationPoint` is where the pointer was when the icon was clicked, if it was; `pointer`
    /// is where it is now, which picks the screen when nothing else does. `screens` lists the
    /// primary screen first; with none, the popover goes to the pointer.
    static QPoint topLeft(QSize popover, const QRect &iconGeometry,
                          const std::optional<QPoint> &activationPoint, QPoint pointer,
                          const QList<Screen> &screens);

    /// The screen holding `point`, or the one nearest to it; the primary when there is none.
    static std::optional<Screen> screenAt(QPoint point, const QList<Screen> &screens);

private:
    static QPoint clamped(QPoint topLeft, QSize popover, const QRect &area);
};
