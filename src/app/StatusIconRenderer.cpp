#include "app/StatusIconRenderer.h"

#include "views/components/Icons.h"
#include "views/components/Theme.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <optional>

namespace {

QColor accent()
{
    return Theme::accent();
}

constexpr int minimumCountPixels = 8;

QFont countFont(int pixels)
{
    QFont font = QGuiApplication::font();
    font.setBold(true);
    font.setPixelSize(std::max(minimumCountPixels, pixels));
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

/// The number alone: small enough to leave most of the symbol visible, large enough to read at
/// 16 px.
QFont numberFont(int size)
{
    return countFont(size * 9 / 16);
}

/// The full count at the largest size up to a third of the icon that fits its width; none when
/// even the smallest does not.
std::optional<QFont> fullCountFont(const QString &text, int size)
{
    for (int pixels = size / 3; pixels >= minimumCountPixels; --pixels) {
        const QFont font = countFont(pixels);
        if (QFontMetricsF(font).horizontalAdvance(text) + 3 <= size) {
            return font;
        }
    }
    return std::nullopt;
}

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

QString StatusIconRenderer::drawnCount(const StatusIcon &icon, int size)
{
    if (!icon.completed) {
        return {};
    }
    if (size >= fullCountMinimumSize && fullCountFont(icon.countText(true), size)) {
        return icon.countText(true);
    }
    return icon.countText(false);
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
    const QImage glyph = symbolImage(icon, size - 2, foreground, devicePixelRatio);
    const QImage haloGlyph = tinted(glyph, halo);

    QImage image(QSize(size, size) * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The halo: the glyph's shape one pixel out in each direction, under the glyph.
    for (const QPointF offset : {QPointF(0, 1), QPointF(2, 1), QPointF(1, 0), QPointF(1, 2)}) {
        painter.drawImage(offset, haloGlyph);
    }
    painter.drawImage(QPointF(1, 1), glyph);

    const QString count = drawnCount(icon, size);
    if (!count.isEmpty()) {
        const QFont font = count.contains(QLatin1Char('/'))
                               ? fullCountFont(count, size).value_or(numberFont(size))
                               : numberFont(size);
        const QFontMetricsF metrics(font);
        const qreal height = std::min<qreal>(size, metrics.capHeight() + 4);
        const qreal width = std::min<qreal>(size, metrics.horizontalAdvance(count) + 3);
        const QRectF badge(size - width, size - height, width, height);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 170));
        painter.drawRoundedRect(badge.adjusted(-0.5, -0.5, 0.5, 0.5), 2.5, 2.5);
        painter.setBrush(accent().darker(115));
        painter.drawRoundedRect(badge, 2, 2);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(badge, Qt::AlignCenter, count);
    }
    painter.end();
    if (opacity >= 1.0) {
        return image;
    }
    // The pulse fades the whole picture as one layer, halo and count included.
    QImage faded(image.size(), QImage::Format_ARGB32_Premultiplied);
    faded.setDevicePixelRatio(devicePixelRatio);
    faded.fill(Qt::transparent);
    QPainter fader(&faded);
    fader.setOpacity(opacity);
    fader.drawImage(QPointF(0, 0), image);
    return faded;
}
