#pragma once

#include "app/StatusIcon.h"

#include <QColor>
#include <QImage>
#include <QRectF>

/// Draws the tray icon's image for one StatusIcon: its symbol and, while a nudge is out, how far
/// today's goal is as an arc around it (a tray shows no title, and a number over a 22-pixel
/// glyph covers the very thing it is about), at the pulse's opacity.
///
/// The panel's colour is unknown to a tray client, so each symbol carries a thin halo of the
/// opposite brightness and the states differ by shape and colour: Brisklet's mark and the
/// activity in the accent colours, the pause and the moon in the panel's text colour, the check
/// in green.
class StatusIconRenderer
{
public:
    /// `foreground` is the best guess of the panel's text colour (the palette's).
    static QImage render(const StatusIcon &icon, int size, const QColor &foreground,
                         qreal opacity = 1.0, qreal devicePixelRatio = 1.0);

    /// Where the symbol goes in an image of `size`: the whole square, or inside the ring while a
    /// nudge with a count is out.
    static QRectF glyphRect(const StatusIcon &icon, int size);
    /// The ring's line width at `size`.
    static qreal ringWidth(int size);
};
