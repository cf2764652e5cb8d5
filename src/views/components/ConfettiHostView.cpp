/*
 * Throws bursts of coloured pieces upwards and draws them as they fly, turn and fade. fire()
 * creates all pieces of a burst at once, with random births, speeds and angles, and they never
 * change afterwards: paintEvent() works out each one's place and opacity from the time since the
 * burst started. The frame timer only drops expired bursts and asks for repaints, and it stops
 * when none are left. Several bursts can be in the air together, all measured by the same clock.
 */
#include "views/components/ConfettiHostView.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QtMath>
#include <algorithm>
#include <memory>

namespace {

/// About sixty frames a second while pieces fly.
constexpr int frameIntervalMs = 16;

} // namespace

ConfettiHostView::Cell ConfettiHostView::cell(ConfettiIntensity intensity)
{
    // The intensities differ in the first value and in the velocity, whose range follows it: 0.35
    // × 420 = 147 against 0.35 × 320 = 112. Angles are in radians and y grows downwards, so -π/2
    // points straight up.
    const bool big = intensity == ConfettiIntensity::celebration;
    const double velocity = big ? 420 : 320;
    return Cell{
        big ? 45.0 : 18.0,
        velocity,
        0.35 * velocity,
        2.2,
        -M_PI / 2,
        M_PI / 5,
        480,
        3.5,
        4.0,
        0.5,
        0.25,
        -0.45,
    };
}

const QList<QColor> &ConfettiHostView::colors()
{
    // fire() runs a full round of births for each entry, so a further colour also means more
    // pieces.
    static const QList<QColor> palette{
        QColor::fromRgbF(1.0f, 0.45f, 0.2f),  QColor::fromRgbF(0.95f, 0.26f, 0.42f),
        QColor::fromRgbF(0.3f, 0.75f, 0.4f),  QColor::fromRgbF(0.25f, 0.55f, 0.95f),
        QColor::fromRgbF(0.95f, 0.8f, 0.25f), QColor::fromRgbF(0.65f, 0.4f, 0.9f),
    };
    return palette;
}

ConfettiHostView::ConfettiHostView(QWidget *parent)
    : QWidget(parent), m_random(QRandomGenerator::global()->generate())
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    m_now = [clock] { return clock->elapsed(); };
    m_frames.setInterval(frameIntervalMs);
    m_frames.setTimerType(Qt::PreciseTimer);
    connect(&m_frames, &QTimer::timeout, this, &ConfettiHostView::advance);
}

void ConfettiHostView::setTimeSource(std::function<qint64()> msecs)
{
    // Bursts keep start times read from the old source, so replace it before firing; otherwise
    // their ages mix two clocks.
    m_now = std::move(msecs);
}

double ConfettiHostView::uniform(double centre, double range)
{
    // The range reaches to both sides of the centre: uniform(10, 3) lies between 7 and 13.
    return centre + (m_random.generateDouble() * 2 - 1) * range;
}

bool ConfettiHostView::fire(ConfettiIntensity intensity)
{
    // Without a width there is no line to spread the pieces along, so nothing is fired and the
    // caller is told.
    if (width() <= 0) {
        return false;
    }
    const Cell parameters = cell(intensity);
    const double lineCentre = width() / 2.0;
    const double lineHalf = width() * emitterWidthShare / 2;
    const double lineY = height() - emitterInset;
    Burst burst{m_now(), {}};
    const double window = birthMs / 1000.0;
    for (int color = 0; color < colors().size(); ++color) {
        // Births at the emitter's rate through the birth window, from a random phase: on
        // average exactly rate x window pieces of each colour.
        for (double birth = m_random.generateDouble() / parameters.birthRate; birth < window;
             birth += 1 / parameters.birthRate) {
            const double speed = uniform(parameters.velocity, parameters.velocityRange);
            // emissionRange is the full opening angle while uniform() takes half of one: π/5 gives
            // 18° to either side.
            const double angle =
                uniform(parameters.emissionLongitude, parameters.emissionRange / 2);
            // The floor of 0.05 keeps a wide scale range from giving a piece no size or a
            // negative, mirrored one.
            burst.pieces.append(Piece{
                birth,
                QPointF(uniform(lineCentre, lineHalf), lineY),
                QPointF(speed * std::cos(angle), speed * std::sin(angle)),
                uniform(parameters.spin, parameters.spinRange),
                std::max(0.05, uniform(parameters.scale, parameters.scaleRange)),
                parameters.alphaSpeed,
                parameters.lifetime,
                parameters.yAcceleration,
                color,
            });
        }
    }
    m_bursts.append(std::move(burst));
    if (!m_frames.isActive()) {
        m_frames.start();
    }
    update();
    return true;
}

void ConfettiHostView::clear()
{
    m_bursts.clear();
    m_frames.stop();
    update();
}

int ConfettiHostView::pieceCount(int index) const
{
    return index >= 0 && index < m_bursts.size() ? int(m_bursts.at(index).pieces.size()) : 0;
}

void ConfettiHostView::advance()
{
    const qint64 now = m_now();
    // A burst goes as a whole, so burstLifetimeMs has to cover the birth window plus a piece's
    // lifetime, or late pieces would vanish in flight.
    m_bursts.removeIf([now](const Burst &burst) { return now - burst.startMs >= burstLifetimeMs; });
    if (m_bursts.isEmpty()) {
        m_frames.stop();
    }
    // Also needed after the last burst has gone, to wipe its final frame.
    update();
}

void ConfettiHostView::paintEvent(QPaintEvent *)
{
    if (m_bursts.isEmpty()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const qint64 now = m_now();
    // Centred on the origin, so that the rotation and scaling below turn and size a piece about
    // its own middle.
    const QRectF piece(-pieceSize.width() / 2, -pieceSize.height() / 2, pieceSize.width(),
                       pieceSize.height());
    for (const Burst &burst : std::as_const(m_bursts)) {
        const double elapsed = (now - burst.startMs) / 1000.0;
        for (const Piece &p : burst.pieces) {
            const double age = elapsed - p.birth;
            // Skips pieces that are not born yet as well as those whose time is over.
            if (age < 0 || age >= p.lifetime) {
                continue;
            }
            // An alphaSpeed of -0.45 leaves 0.55 after one second; the clamp stops the fade at
            // zero.
            const double alpha = std::clamp(1 + p.alphaSpeed * age, 0.0, 1.0);
            if (alpha <= 0) {
                continue;
            }
            // The place depends on the age alone, not on the previous frame, so late or skipped
            // frames do not alter the flight.
            const QPointF at(p.origin.x() + p.velocity.x() * age,
                             p.origin.y() + p.velocity.y() * age + 0.5 * p.gravity * age * age);
            painter.save();
            painter.translate(at);
            painter.rotate(qRadiansToDegrees(p.spin * age));
            painter.scale(p.scale, p.scale);
            painter.setOpacity(alpha);
            painter.fillRect(piece, colors().at(p.color));
            painter.restore();
        }
    }
}
