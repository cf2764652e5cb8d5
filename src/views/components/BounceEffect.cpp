/*
 * Plays a short scale bounce on a widget and then takes itself off. play() runs the animation,
 * each value updates the scale and asks for a repaint, and draw() paints the widget's pixmap
 * scaled about its centre. Once the bounce ends, a queued call removes and so deletes the effect,
 * so a plain pointer to it must not be kept.
 */
#include "views/components/BounceEffect.h"

#include <QPainter>
#include <QPointer>
#include <QWidget>

BounceEffect::BounceEffect(QObject *parent) : QGraphicsEffect(parent)
{
    m_animation.setDuration(durationMs);
    m_animation.setStartValue(1.0);
    // The easing bends the progress of the whole run, so these keys are not plain fractions of the
    // time: 0.3 is reached after about 185 of the 500 ms.
    m_animation.setKeyValueAt(0.3, peakScale);
    m_animation.setKeyValueAt(0.65, 0.96);
    m_animation.setEndValue(1.0);
    m_animation.setEasingCurve(QEasingCurve::InOutSine);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_scale = value.toDouble();
        updateBoundingRect();
        update();
    });
    connect(&m_animation, &QVariantAnimation::finished, this, [this] {
        m_scale = 1.0;
        update();
        // Leaves the widget as it was, drawn directly again. Removing the effect deletes it,
        // so that waits until this signal has returned.
        if (auto *widget = qobject_cast<QWidget *>(QObject::parent())) {
            QMetaObject::invokeMethod(
                widget,
                [widget, effect = QPointer<BounceEffect>(this)] {
                    // Before the queued call runs, play() may have started a new bounce or another
                    // effect may have been set; neither may be removed here.
                    if (effect && !effect->isPlaying() && widget->graphicsEffect() == effect) {
                        widget->setGraphicsEffect(nullptr);
                    }
                },
                Qt::QueuedConnection);
        }
    });
}

void BounceEffect::play()
{
    // Stopping short of the end does not emit finished(), so a restart does not queue the removal.
    m_animation.stop();
    m_animation.start();
}

QRectF BounceEffect::boundingRectFor(const QRectF &sourceRect) const
{
    // Always reserves room for the peak, so no frame is cut off: a 100 × 40 source grows by 10 at
    // each side and by 4 above and below.
    const double grow = (peakScale - 1) / 2;
    return sourceRect.adjusted(-sourceRect.width() * grow, -sourceRect.height() * grow,
                               sourceRect.width() * grow, sourceRect.height() * grow);
}

void BounceEffect::draw(QPainter *painter)
{
    if (m_scale == 1.0) {
        drawSource(painter);
        return;
    }
    QPoint offset;
    const QPixmap source = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    const QRectF bounds = sourceBoundingRect(Qt::LogicalCoordinates);
    const QPointF centre = bounds.center();
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->translate(centre);
    painter->scale(m_scale, m_scale);
    painter->translate(-centre);
    painter->drawPixmap(offset, source);
    painter->restore();
}
