#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

class QPainter;
class QRectF;

/// The symbol images of the interface, looked up by symbol name ("moon.zzz", "flame.fill", …,
/// and "MenuBarIcon", Brisklet's own mark). The drawings are monochrome SVGs under
/// resources/icons/ (mapped in icons.map there); every image is drawn in the colour it is asked
/// for, so one drawing serves light and dark palettes, and rendered as a vector at the device
/// pixel ratio it is shown at.
class Icons
{
public:
    static bool has(const QString &symbolName);
    /// A vector icon in `color`; its disabled mode is the same colour, faded.
    static QIcon icon(const QString &symbolName, const QColor &color);
    /// A null pixmap for an unknown symbol.
    static QPixmap pixmap(const QString &symbolName, int logicalSize, const QColor &color,
                          qreal devicePixelRatio = 1.0);
    /// The symbol filled with the accent gradient running across its square.
    static QPixmap gradientPixmap(const QString &symbolName, int logicalSize,
                                  qreal devicePixelRatio = 1.0);

    /// Draws the symbol into `target` in `color` (its alpha included); false for an unknown one.
    /// A `weight` above 1 thickens the strokes of outline drawings (a bold checkmark).
    static bool paint(QPainter &painter, const QString &symbolName, const QRectF &target,
                      const QColor &color, qreal weight = 1.0);
    /// Every symbol the set holds, sorted by name.
    static QStringList symbolNames();
};
