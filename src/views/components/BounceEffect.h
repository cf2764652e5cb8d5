#pragma once

#include <QGraphicsEffect>
#include <QVariantAnimation>

/// Draws its widget scaled about the widget's centre, the scale following a short bounce:
/// up to about 120 %, a little below rest, and back. It removes itself when the bounce ends.
class BounceEffect : public QGraphicsEffect
{
    Q_OBJECT

public:
    explicit BounceEffect(QObject *parent = nullptr);

    void play();
    double scale() const { return m_scale; }
    bool isPlaying() const { return m_animation.state() == QAbstractAnimation::Running; }

    static constexpr int durationMs = 500;
    static constexpr double peakScale = 1.2;

protected:
    QRectF boundingRectFor(const QRectF &sourceRect) const override;
    void draw(QPainter *painter) override;

private:
    double m_scale = 1.0;
    QVariantAnimation m_animation;
};
