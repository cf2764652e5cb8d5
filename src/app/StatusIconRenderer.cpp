#include "app/StatusIconRenderer.h"

#include "views/components/Icons.h"
#include "views/components/Theme.h"

#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <cmath>
#include <optional>

namespace {

/// The symbol, `size` logical pixels square: Brisklet's mark and the activity in the accent
/// gradient, the check in green, the rest in the panel's text colour.
QImage symbolImage(const StatusIcon &icon, int size, const QColor &foreground, qreal dpr)
{
    QPixmap pixmap;
    switch (icon.kind) {
    case StatusIcon::Kind::idle:
    case StatusIcon::Kind::pending:
        pixmap = Icons::gradientPixmap(icon.symbolName, size, dpr);
        break;
    case StatusIcon::Kind::done:
        pixmap = Icons::pixmap(icon.symbolName, size, Theme::success(), dpr);
        break;
    case StatusIcon::Kind::disabled:
    case StatusIcon::Kind::snoozed:
        pixmap = Icons::pixmap(icon.symbolName, size, foreground, dpr);
        break;
    }
    QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    return image;
}

/// `image` with every pixel in `color`, keeping its alpha.
QImage tinted(const QImage &image, const QColor &color)
{
    QImage result = image;
    QPainter painter(&result);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(QPointF(0, 0), result.deviceIndependentSize()), color);
    return result;
}

bool isDark(const QColor &color)
{
    return color.lightnessF() < 0.5;
}

} // namespace

qreal StatusIconRenderer::ringWidth(int size)
{
    // 2 px at 16 and 22 px, where a thinner line blurs into the panel; thicker from 32 px on.
    return std::max(2.0, size / 10.0);
}

QRectF StatusIconRenderer::glyphRect(const StatusIcon &icon, int size)
{
    if (!icon.progress()) {
        return QRectF(0, 0, size, size);
    }
    // The ring, a pixel of air, then the glyph with its halo.
    const qreal inset = std::round(ringWidth(size) + 1.0);
    return QRectF(inset, inset, size - 2 * inset, size - 2 * inset);
}

QImage StatusIconRenderer::render(const StatusIcon &icon, int size, const QColor &foreground,
                                  qreal opacity, qreal devicePixelRatio)
{
    // The halo takes the opposite brightness of what the glyph is drawn in.
    const bool glyphIsDark =
        icon.kind == StatusIcon::Kind::disabled || icon.kind == StatusIcon::Kind::snoozed
            ? isDark(foreground)
            : false;
    const QColor halo = glyphIsDark ? QColor(255, 255, 255, 150) : QColor(0, 0, 0, 110);
    const QRectF box = glyphRect(icon, size);
    const QImage glyph = symbolImage(icon, int(box.width()) - 2, foreground, devicePixelRatio);
    const QImage haloGlyph = tinted(glyph, halo);

    QImage image(QSize(size, size) * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The halo: the glyph's shape one pixel out in each direction, under the glyph.
    const QPointF origin = box.topLeft();
    for (const QPointF offset : {QPointF(0, 1), QPointF(2, 1), QPointF(1, 0), QPointF(1, 2)}) {
        painter.drawImage(origin + offset, haloGlyph);
    }
    painter.drawImage(origin + QPointF(1, 1), glyph);

    if (const std::optional<qreal> progress = icon.progress()) {
        // Today's goal as a ring around the activity, filled clockwise from the top: the track in
        // the panel's text colour, faint, and the part done in the accent colour. Nothing done yet
        // is a dot where the arc will start, never a number.
        const qreal line = ringWidth(size);
        const QRectF ring =
            QRectF(0, 0, size, size).adjusted(line / 2, line / 2, -line / 2, -line / 2);
        QColor track = foreground;
        track.setAlphaF(0.35);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(track, line));
        painter.drawEllipse(ring);
        QPen arc(Theme::accent(), line, Qt::SolidLine, Qt::RoundCap);
        painter.setPen(arc);
        if (*progress >= 1.0) {
            painter.drawEllipse(ring);
        } else if (*progress > 0.0) {
            painter.drawArc(ring, 90 * 16, -int(std::round(*progress * 360 * 16)));
        } else {
            painter.drawPoint(QPointF(ring.center().x(), ring.top()));
        }
    }
    painter.end();
    if (opacity >= 1.0) {
        return image;
    }
    // The pulse fades the whole picture as one layer, halo and ring included.
    QImage faded(image.size(), QImage::Format_ARGB32_Premultiplied);
    faded.setDevicePixelRatio(devicePixelRatio);
    faded.fill(Qt::transparent);
    QPainter fader(&faded);
    fader.setOpacity(opacity);
    fader.drawImage(QPointF(0, 0), image);
    return faded;
}
