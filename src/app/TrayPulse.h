#pragma once

#include <QEasingCurve>
#include <QObject>
#include <QTimer>
#include <functional>

/// The slow opacity pulse of the tray icon while a nudge is out: 1.0 down to 0.35 over 0.7 s and
/// back, ease-in-out, for as long as it runs.
///
/// A tray icon cannot be animated by the panel; every frame is a new image that crosses D-Bus
/// (or X11) to the host. So frames are computed on a timer of at most 12 a second, only while the
/// pulse runs, and a frame is announced only when its opacity differs from the last one.
class TrayPulse : public QObject
{
    Q_OBJECT

public:
    /// Milliseconds on a monotonic clock; tests pass one they move.
    using TimeSource = std::function<qint64()>;

    static constexpr qreal lowOpacity = 0.35;
    static constexpr int halfPeriodMs = 700;
    /// 12 frames a second at most.
    static constexpr int frameIntervalMs = 84;
    /// Opacities are rounded to this step, so nearby frames compare equal and are skipped.
    static constexpr int opacitySteps = 100;

    /// Without a time source the pulse uses a QElapsedTimer.
    explicit TrayPulse(TimeSource now = {}, QObject *parent = nullptr);

    /// Starts the pulse unless it runs already: a running pulse is never restarted, so redraws
    /// while a nudge is out keep one smooth cycle.
    void start();
    /// Stops the timer and returns to full opacity.
    void stop();

    bool isRunning() const { return m_running; }
    bool isTimerActive() const { return m_timer.isActive(); }
    int timerIntervalMs() const { return m_timer.interval(); }
    /// The opacity of the frame last announced (1.0 while stopped).
    qreal opacity() const { return m_opacity; }

    /// The pulse's opacity `elapsedMs` after it started, rounded to opacitySteps.
    static qreal opacityAt(qint64 elapsedMs);

    /// The timer's body: computes the current frame and announces it when it changed. Public
    /// so that tests run frames at the moments they choose.
    void advance();

signals:
    void opacityChanged(qreal opacity);

private:
    void setOpacity(qreal opacity);

    TimeSource m_now;
    QTimer m_timer;
    qint64 m_startedAt = 0;
    bool m_running = false;
    qreal m_opacity = 1.0;
};
