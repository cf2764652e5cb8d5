/*
 * Turns a symbol name and a colour into an icon drawn on demand, either straight onto a painter or
 * into a pixmap. Both paths take their colour from colorFor() and hand the drawing to Icons;
 * pixmap() is scaledPixmap() at scale 1. Non-square requests shrink to the shorter side, and
 * actualSize() reports that same square.
 */
#include "views/components/TintedIconEngine.h"

#include "views/components/Icons.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

TintedIconEngine::TintedIconEngine(QString symbolName, QColor color)
    : m_symbolName(std::move(symbolName)), m_color(std::move(color))
{}

QColor TintedIconEngine::colorFor(QIcon::Mode mode) const
{
    QColor color = m_color;
    if (mode == QIcon::Disabled) {
        color.setAlphaF(color.alphaF() * 0.4f);
    }
    return color;
}

void TintedIconEngine::paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State)
{
    // Square symbols, centred in whatever rectangle the style hands over.
    const int side = std::min(rect.width(), rect.height());
    // Dividing by 2.0 keeps half pixels: a 31 by 20 rectangle puts the square 5.5 to the right.
    const QRectF square(rect.x() + (rect.width() - side) / 2.0,
                        rect.y() + (rect.height() - side) / 2.0, side, side);
    Icons::paint(*painter, m_symbolName, square, colorFor(mode));
}

QPixmap TintedIconEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    return scaledPixmap(size, mode, state, 1.0);
}

QPixmap TintedIconEngine::scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State,
                                       qreal scale)
{
    // QIcon hands over the size in device pixels already multiplied by the scale.
    const int side = std::min(size.width(), size.height());
    if (side <= 0) {
        return QPixmap();
    }
    // The lower bound keeps a zero scale from becoming a division by zero below.
    const qreal ratio = std::max<qreal>(scale, 1.0 / side);
    QPixmap result = Icons::pixmap(m_symbolName, std::max(1, int(std::lround(side / ratio))),
                                   colorFor(mode), ratio);
    // Rounding to whole logical pixels can miss the requested size: 32 at scale 1.5 asks for 21,
    // and 21 * 1.5 is 31.5. A mismatch is resampled to exactly 32.
    if (result.width() != side) {
        result = result.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        result.setDevicePixelRatio(ratio);
    }
    return result;
}

QSize TintedIconEngine::actualSize(const QSize &size, QIcon::Mode, QIcon::State)
{
    const int side = std::min(size.width(), size.height());
    return QSize(side, side);
}

QIconEngine *TintedIconEngine::clone() const
{
    return new TintedIconEngine(m_symbolName, m_color);
}

QString TintedIconEngine::key() const
{
    return QStringLiteral("BriskletTintedIconEngine");
}

QString TintedIconEngine::iconName()
{
    return m_symbolName;
}

bool TintedIconEngine::isNull()
{
    return !Icons::has(m_symbolName);
}
