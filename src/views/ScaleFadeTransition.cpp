/*
 * Cross-fades two snapshots on an overlay that is hidden except while it plays. play() captures
 * the entering view, covers the container and starts the animation; each new value requests a
 * repaint, and paintEvent() turns the current value into scale and opacity. At the end the overlay
 * hides and drops both pixmaps.
 */
#include "views/ScaleFadeTransition.h"

#include <QPainter>
#include <algorithm>

ScaleFadeTransition::ScaleFadeTransition(QWidget *container) : QWidget(container)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    hide();
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(&m_animation, &QVariantAnimation::finished, this, [this] {
        hide();
        m_leaving = {};
        m_entering = {};
    });
}

void ScaleFadeTransition::play(const QPixmap &leaving, QWidget &entering)
{
    m_animation.stop();
    m_leaving = leaving;
    m_entering = entering.grab();
    // The entering view must lie inside the container, since mapTo() works only towards an
    // ancestor.
    m_enteringOffset = entering.mapTo(parentWidget(), QPoint(0, 0));
    setGeometry(parentWidget()->rect());
    raise();
    show();
    m_animation.start();
}

void ScaleFadeTransition::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The container's own background, so that the views beneath do not show through.
    painter.fillRect(rect(), palette().window());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal t = m_animation.currentValue().toDouble();

    // Moves the origin to the pixmap's centre so that scaling leaves the centre in place; sizes
    // are logical, while the source rectangle counts device pixels.
    const auto draw = [&](const QPixmap &pixmap, QPoint offset, qreal scale, qreal opacity) {
        if (pixmap.isNull() || opacity <= 0) {
            return;
        }
        const QSizeF size = pixmap.deviceIndependentSize();
        const QPointF centre = QPointF(offset) + QPointF(size.width() / 2, size.height() / 2);
        painter.save();
        painter.setOpacity(opacity);
        painter.translate(centre);
        painter.scale(scale, scale);
        painter.drawPixmap(QRectF(QPointF(-size.width() / 2, -size.height() / 2), size), pixmap,
                           QRectF(pixmap.rect()));
        painter.restore();
    };
    // A spring may overshoot a little; neither view scales past its full size or fades past 0.
    const qreal progress = std::clamp(t, 0.0, 1.0);
    // At progress 0.5 both views are drawn at scale 0.975 and opacity 0.5.
    draw(m_leaving, QPoint(0, 0), 1.0 - (1.0 - minimumScale) * progress, 1.0 - progress);
    draw(m_entering, m_enteringOffset, minimumScale + (1.0 - minimumScale) * progress, progress);
}
