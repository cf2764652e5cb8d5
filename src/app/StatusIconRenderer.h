#pragma once

#include "app/StatusIcon.h"

#include <QColor>
#include <QImage>

/// Draws the tray icon's image for one StatusIcon: its symbol, the count of a pending nudge
/// drawn into the image (a tray shows no title), at the pulse's opacity.
///
/// The panel's colour is unknown to a tray client, so each symbol carries a thin halo of the
/// opposite brightness and the states differ by shape and colour: Brisklet's mark and the
/// activity in the accent colours, the pause and the moon in the panel's text colour, the check
/// in green.
class StatusIconRenderer
{
public:
    /// Below this size the count is the completed number alone; from it on "3/40" where it fits.
    static constexpr int fullCountMinimumSize = 28;

    /// `foreground` is the best guess of the panel's text colour (the palette's).
    static QImage render(const StatusIcon &icon, int size, const QColor &foreground,
                         qreal opacity = 1.0, qreal devicePixelRatio = 1.0);

    /// The count text drawn at `size`: "3/40" when it fits there, "3" otherwise, empty without a
    /// count.
    static QString drawnCount(const StatusIcon &icon, int size);
};
