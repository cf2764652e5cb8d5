/*
 * Turns stored SVG drawings into icons and pixmaps of a chosen colour. Every lookup goes through
 * drawing(), which caches the raw bytes, and an empty result stands for an unknown symbol. Pixmaps
 * are made by paint(), which recolours the SVG text before rendering it, and the gradient variant
 * then replaces the colour of a finished pixmap.
 */
#include "views/components/Icons.h"

#include "views/components/Theme.h"
#include "views/components/TintedIconEngine.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>
#include <cmath>

namespace {

QString resourcePath(const QString &symbolName)
{
    return QStringLiteral(":/icons/") + symbolName + QStringLiteral(".svg");
}

/// The drawing of a symbol as stored, read once per process; empty for an unknown symbol.
const QByteArray &drawing(const QString &symbolName)
{
    static QHash<QString, QByteArray> drawings;
    auto found = drawings.constFind(symbolName);
    // A name that cannot be read is stored as empty bytes too, so it is tried only once. Names
    // with a slash are not opened, which keeps lookups directly inside the icons folder.
    if (found == drawings.constEnd()) {
        QByteArray bytes;
        if (!symbolName.isEmpty() && !symbolName.contains(QLatin1Char('/'))) {
            QFile file(resourcePath(symbolName));
            if (file.open(QIODevice::ReadOnly)) {
                bytes = file.readAll();
            }
        }
        found = drawings.insert(symbolName, bytes);
    }
    // The reference points into the hash, and a later insert may move the entries: use or copy it
    // before looking up another symbol.
    return *found;
}

} // namespace

bool Icons::has(const QString &symbolName)
{
    return !drawing(symbolName).isEmpty();
}

QIcon Icons::icon(const QString &symbolName, const QColor &color)
{
    if (!has(symbolName)) {
        return QIcon();
    }
    return QIcon(new TintedIconEngine(symbolName, color));
}

bool Icons::paint(QPainter &painter, const QString &symbolName, const QRectF &target,
                  const QColor &color, qreal weight)
{
    const QByteArray &source = drawing(symbolName);
    if (source.isEmpty()) {
        return false;
    }
    // The drawings paint in "currentColor", opaque.
    QByteArray tinted = source;
    // HexRgb leaves the alpha out; it is applied below, when the drawing is painted.
    tinted.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
    // A weight of 1.5 writes a stroke width of 3.00. Drawings without this exact attribute text
    // stay as they are.
    if (weight != 1.0) {
        // The outline drawings share one stroke width.
        tinted.replace("stroke-width=\"2\"",
                       "stroke-width=\"" + QByteArray::number(2 * weight, 'f', 2) + '"');
    }
    QSvgRenderer renderer(tinted);
    if (!renderer.isValid()) {
        return false;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (color.alpha() == 255) {
        renderer.render(&painter, target);
    } else {
        // A translucent colour is applied to the finished drawing, so that strokes crossing
        // each other do not add up to a darker spot.
        const QTransform toDevice = painter.deviceTransform();
        // The length of the transformed x unit gives device pixels per logical unit, even under
        // rotation. A target 20 wide at a scale of 2 gets an image 40 pixels wide.
        const qreal scale = std::max<qreal>(std::hypot(toDevice.m11(), toDevice.m12()), 0.01);
        QImage opaque(std::max(1, int(std::ceil(target.width() * scale))),
                      std::max(1, int(std::ceil(target.height() * scale))),
                      QImage::Format_ARGB32_Premultiplied);
        opaque.fill(Qt::transparent);
        {
            // The inner block ends this painter before the image is drawn.
            QPainter offscreen(&opaque);
            offscreen.setRenderHint(QPainter::Antialiasing);
            renderer.render(&offscreen, QRectF(QPointF(0, 0), opaque.size()));
        }
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Multiplying keeps an opacity the caller has already set.
        painter.setOpacity(painter.opacity() * color.alphaF());
        painter.drawImage(target, opaque);
    }
    painter.restore();
    return true;
}

QPixmap Icons::pixmap(const QString &symbolName, int logicalSize, const QColor &color,
                      qreal devicePixelRatio)
{
    if (!has(symbolName) || logicalSize <= 0 || devicePixelRatio <= 0) {
        return QPixmap();
    }
    // Rounded up so that the symbol is not cut off: 15 at a ratio of 1.5 is 22.5, so 23 pixels.
    const int device = int(std::ceil(logicalSize * devicePixelRatio));
    QPixmap result(device, device);
    result.fill(Qt::transparent);
    result.setDevicePixelRatio(devicePixelRatio);
    QPainter painter(&result);
    paint(painter, symbolName, QRectF(0, 0, logicalSize, logicalSize), color);
    painter.end();
    return result;
}

QPixmap Icons::gradientPixmap(const QString &symbolName, int logicalSize, qreal devicePixelRatio)
{
    // Black serves only as an opaque shape: SourceIn keeps the pixmap's alpha and takes the colour
    // from the gradient.
    QPixmap result = pixmap(symbolName, logicalSize, Qt::black, devicePixelRatio);
    if (result.isNull()) {
        return result;
    }
    QPainter painter(&result);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(0, 0, logicalSize, logicalSize),
                     Theme::accentGradient(QRectF(0, 0, logicalSize, logicalSize)));
    painter.end();
    return result;
}

QStringList Icons::symbolNames()
{
    QStringList names;
    const QStringList files =
        QDir(QStringLiteral(":/icons")).entryList({QStringLiteral("*.svg")}, QDir::Files);
    for (const QString &file : files) {
        names.append(file.chopped(4));
    }
    names.sort();
    return names;
}
