#pragma once

#include "engine/ConfettiIntensity.h"

#include <QWidget>
#include <functional>

class ConfettiHostView;
class ReducedMotion;

/// A confetti layer laid over its parent: it covers the parent's rectangle, stays on top of the
/// parent's other children and lets every mouse event through. Each change of the trigger
/// throws one burst; the value it is created with is taken as already seen, so showing a view
/// never throws confetti by itself. With reduced motion on, or while the layer is not shown, a
/// change is consumed silently.
class ConfettiView : public QWidget
{
    Q_OBJECT

public:
    ConfettiView(qint64 initialTrigger, const ReducedMotion &reducedMotion, QWidget *parent);

    /// A value different from the last one (up or down) fires one burst of `intensity`.
    void setTrigger(qint64 trigger, ConfettiIntensity intensity);
    qint64 lastTrigger() const { return m_lastTrigger; }

    int activeBurstCount() const;
    ConfettiHostView *host() const { return m_host; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void cover();

    const ReducedMotion &m_reducedMotion;
    qint64 m_lastTrigger;
    ConfettiHostView *m_host;
};
