/*
 * Keeps a transparent layer fitted over its parent and turns trigger changes into bursts on the
 * ConfettiHostView that fills it. The parent's events reach eventFilter, which refits the layer
 * after a resize and raises it after another child is added. The ReducedMotion reference is kept
 * for the view's whole life, so its object must outlive the view.
 */
#include "views/components/ConfettiView.h"

#include "views/components/ConfettiHostView.h"
#include "views/components/ReducedMotion.h"

#include <QChildEvent>
#include <QEvent>

ConfettiView::ConfettiView(qint64 initialTrigger, const ReducedMotion &reducedMotion,
                           QWidget *parent)
    : QWidget(parent), m_reducedMotion(reducedMotion), m_lastTrigger(initialTrigger),
      m_host(new ConfettiHostView(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    connect(&reducedMotion, &ReducedMotion::changed, this, [this](bool on) {
        if (on) {
            m_host->clear();
        }
    });
    if (parent) {
        parent->installEventFilter(this);
    }
    cover();
    show();
}

int ConfettiView::activeBurstCount() const
{
    return m_host->activeBurstCount();
}

void ConfettiView::setTrigger(qint64 trigger, ConfettiIntensity intensity)
{
    if (trigger == m_lastTrigger) {
        return;
    }
    // Stored before the visibility check: once 5 arrives while hidden, a second 5 after showing
    // returns above and throws nothing.
    m_lastTrigger = trigger;
    // Consumed all the same: a burst nobody can see (reduced motion asked for, or the layer
    // not on screen) is never replayed later.
    if (m_reducedMotion.isOn() || !isVisible()) {
        return;
    }
    // fire() draws nothing on a canvas without width, so the geometry is brought up to date first.
    cover();
    raise();
    m_host->fire(intensity);
}

bool ConfettiView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget()) {
        switch (event->type()) {
        case QEvent::Resize:
            cover();
            break;
        case QEvent::ChildAdded:
            // A child added later would otherwise be stacked over the confetti.
            if (static_cast<QChildEvent *>(event)->child() != this) {
                // Queued because ChildAdded can arrive while the child is still being constructed.
                QMetaObject::invokeMethod(this, &QWidget::raise, Qt::QueuedConnection);
            }
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ConfettiView::resizeEvent(QResizeEvent *)
{
    m_host->setGeometry(rect());
}

void ConfettiView::cover()
{
    if (QWidget *parent = parentWidget()) {
        setGeometry(parent->rect());
    }
    m_host->setGeometry(rect());
}
