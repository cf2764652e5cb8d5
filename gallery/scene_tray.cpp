// The tray icon in every state at the sizes panels use (16, 22 and 32 px), on a panel of the
// palette's colour, once at its real size and once enlarged to look at the pixels; and the
// pulse's frames over one cycle.

#include "Gallery.h"
#include "app/StatusIcon.h"
#include "app/StatusIconRenderer.h"
#include "app/TrayPulse.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

namespace {

struct Row
{
    QString label;
    StatusIcon icon;
};

// One row per state, in drawing order. The pulse picture takes its icon from here by index, so
// inserting or moving a row can change what it shows.
QList<Row> rows()
{
    const Exercise pushUps{"A", "Push-ups", Exercise::Kind::reps, 10, 40, true, std::nullopt};
    AppState state;
    state.exercises = {pushUps};
    state.progress.completed.insert("A", 3);
    // AppState is copied by value, so each variant changes one thing and leaves the 3 of 40 in the
    // base state alone.
    AppState off = state;
    off.settings.globalEnabled = false;
    AppState fresh = state;
    fresh.progress.completed.insert("A", 0);
    AppState most = state;
    most.progress.completed.insert("A", 30);
    using Phase = TriggerEngine::Phase;
    return {{"idle", StatusIcon::choose(Phase::idle, std::nullopt, state)},
            {"disabled", StatusIcon::choose(Phase::idle, std::nullopt, off)},
            {"pending 3/40", StatusIcon::choose(Phase::pending, pushUps, state)},
            {"pending 0/40", StatusIcon::choose(Phase::pending, pushUps, fresh)},
            {"pending 30/40", StatusIcon::choose(Phase::pending, pushUps, most)},
            {"snoozed", StatusIcon::choose(Phase::snoozed, std::nullopt, state)},
            {"done", StatusIcon::choose(Phase::autoOff, std::nullopt, state)}};
}

const QList<int> sizes{16, 22, 32};

// Lays everything out in logical pixels and multiplies by the zoom only when drawing, so both
// pictures share one arrangement.
QImage panel(qreal zoom)
{
    const QPalette palette = QGuiApplication::palette();
    const QColor foreground = palette.color(QPalette::WindowText);
    const QColor background = palette.color(QPalette::Window).darker(108);
    const QList<Row> all = rows();
    const int labelWidth = 110;
    const int cell = 44;
    // Three sizes and seven rows give 110 + 3 * 44 = 242 by 24 + 7 * 44 = 332 pixels, or 968 by
    // 1328 at zoom 4. The 24 leaves room for the size headings.
    const QSize logical(labelWidth + cell * int(sizes.size()), 24 + cell * int(all.size()));
    QImage image(logical * zoom, QImage::Format_ARGB32);
    image.fill(background);
    QPainter painter(&image);
    painter.setPen(foreground);
    QFont font = painter.font();
    // The painter itself is not scaled, so the text has to grow here: 11 pixels become 44 at zoom
    // 4.
    font.setPixelSize(int(11 * zoom));
    painter.setFont(font);
    for (int column = 0; column < sizes.size(); ++column) {
        painter.drawText(QRectF((labelWidth + column * cell) * zoom, 0, cell * zoom, 22 * zoom),
                         Qt::AlignCenter, QStringLiteral("%1 px").arg(sizes[column]));
    }
    for (int row = 0; row < all.size(); ++row) {
        const qreal top = 24 + row * cell;
        painter.drawText(QRectF(6 * zoom, top * zoom, (labelWidth - 6) * zoom, cell * zoom),
                         Qt::AlignVCenter | Qt::AlignLeft, all[row].label);
        for (int column = 0; column < sizes.size(); ++column) {
            const int size = sizes[column];
            // Rendered at the real size whatever the zoom. Rendering at size * zoom would draw a
            // finer icon and hide the pixels this picture is meant to show.
            const QImage icon = StatusIconRenderer::render(all[row].icon, size, foreground);
            // Enlarged pixel for pixel: what the panel shows, only bigger.
            const QRectF target((labelWidth + column * cell + (cell - size) / 2.0) * zoom,
                                (top + (cell - size) / 2.0) * zoom, size * zoom, size * zoom);
            // QPainter scales without smoothing unless SmoothPixmapTransform is set; setting it
            // would blur the enlarged pixels.
            painter.drawImage(target, icon);
        }
    }
    return image;
}

QImage pulseFrames()
{
    const QPalette palette = QGuiApplication::palette();
    const QColor foreground = palette.color(QPalette::WindowText);
    // Index 2 is the pending icon at 3 of 40.
    const StatusIcon icon = rows()[2].icon;
    // The extra one counts the frame at time zero: an interval of 100 ms would give 15 frames,
    // from 0 to 1400 ms.
    const int frames = 1400 / TrayPulse::frameIntervalMs + 1;
    const int zoom = 3;
    // Each frame gets a 26 pixel cell, a 22 pixel icon with a margin of 2 on every side, so 78
    // pixels once enlarged.
    QImage image(QSize(frames * 26, 26) * zoom, QImage::Format_ARGB32);
    image.fill(palette.color(QPalette::Window).darker(108));
    QPainter painter(&image);
    for (int frame = 0; frame < frames; ++frame) {
        const qreal opacity = TrayPulse::opacityAt(qint64(frame) * TrayPulse::frameIntervalMs);
        painter.drawImage(QRectF((frame * 26 + 2) * zoom, 2 * zoom, 22 * zoom, 22 * zoom),
                          StatusIconRenderer::render(icon, 22, foreground, opacity));
    }
    return image;
}

const GalleryScene scene("tray", [](GalleryContext &ctx) {
    // These are finished images, so they are saved directly; no widget has to be shown and
    // captured.
    ctx.save(panel(1), QStringLiteral("tray-icons"));
    ctx.save(panel(4), QStringLiteral("tray-icons-zoom"));
    ctx.save(pulseFrames(), QStringLiteral("tray-pulse"));
});

} // namespace
