#pragma once

#include "engine/ConfettiIntensity.h"

#include <QColor>
#include <QList>
#include <QRandomGenerator>
#include <QTimer>
#include <QWidget>
#include <functional>

/// The canvas of `ConfettiView`: a particle emitter along a line 8 points above its bottom edge
/// that throws small coloured rectangles upwards, lets them spin, fall and fade. Each burst is a
/// set of pieces of its own, born during its first 0.12 s and dropped after 2.6 s, so bursts in
/// quick succession overlap. Its frame timer runs only while a burst is alive.
class ConfettiHostView : public QWidget
{
    Q_OBJECT

public:
    /// The emitter's parameters for one colour (points, seconds, radians; y grows downwards).
    struct Cell
    {
        double birthRate;         // pieces per second
        double velocity;          // points per second
        double velocityRange;     // the velocity varies by up to this much either way
        double lifetime;          // seconds a piece lives
        double emissionLongitude; // direction of throw; -pi/2 is straight up
        double emissionRange;     // the width of the cone pieces are thrown in
        double yAcceleration;     // gravity, downwards
        double spin;              // radians per second
        double spinRange;         // the spin varies by up to this much either way
        double scale;             // of the 10 x 6 piece
        double scaleRange;        // the scale varies by up to this much either way
        double alphaSpeed;        // change of opacity per second
    };
    static Cell cell(ConfettiIntensity intensity);
    /// The six piece colours, in the order they are emitted.
    static const QList<QColor> &colors();
    static constexpr QSizeF pieceSize{10, 6};
    static constexpr int birthMs = 120;
    static constexpr int burstLifetimeMs = 2600;
    /// How far above the bottom edge the emitter line runs, and its share of the width.
    static constexpr double emitterInset = 8;
    static constexpr double emitterWidthShare = 0.6;

    explicit ConfettiHostView(QWidget *parent = nullptr);

    /// Starts a burst; false (and nothing drawn) when the canvas has no width.
    bool fire(ConfettiIntensity intensity);
    /// Drops every burst at once.
    void clear();

    int activeBurstCount() const { return int(m_bursts.size()); }
    /// Pieces that the burst `index` (oldest first) throws in all.
    int pieceCount(int index) const;
    bool isAnimating() const { return m_frames.isActive(); }

    /// Milliseconds of a monotonic clock; tests and the gallery pass their own.
    void setTimeSource(std::function<qint64()> msecs);
    void setSeed(quint32 seed) { m_random.seed(seed); }
    /// Drops the bursts that have ended and repaints; run by the frame timer.
    void advance();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Piece
    {
        double birth; // seconds after the burst started
        QPointF origin;
        QPointF velocity;
        double spin;
        double scale;
        double alphaSpeed;
        double lifetime;
        double gravity;
        int color;
    };
    struct Burst
    {
        qint64 startMs;
        QList<Piece> pieces;
    };

    double uniform(double centre, double range);

    std::function<qint64()> m_now;
    QRandomGenerator m_random;
    QList<Burst> m_bursts;
    QTimer m_frames;
};
