#pragma once

#include <QPixmap>
#include <QVariantAnimation>
#include <QWidget>

/// Swaps one view for another with a scale-and-fade: the leaving view shrinks to 0.95 about its
/// centre while it fades out, the entering one grows from 0.95 while it fades in, both at once.
///
/// It lies over the container of the two views for the length of the animation, painting
/// snapshots of both; the real views are already in place beneath it, so nothing waits on the
/// animation and the overlay takes no input.
class ScaleFadeTransition : public QWidget
{
    Q_OBJECT

public:
    explicit ScaleFadeTransition(QWidget *container);

    /// The animation the caller configures (duration, easing) before play().
    QVariantAnimation &animation() { return m_animation; }

    /// Plays from `leaving` (a snapshot taken before the swap) to the container's current look.
    void play(const QPixmap &leaving, QWidget &entering);
    bool isRunning() const { return m_animation.state() == QAbstractAnimation::Running; }

    static constexpr qreal minimumScale = 0.95;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_leaving;
    QPixmap m_entering;
    QPoint m_enteringOffset;
    QVariantAnimation m_animation;
};
