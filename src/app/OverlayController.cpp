#include "app/OverlayController.h"

#include "app/NudgeNotification.h"
#include "app/OverlayDesktop.h"
#include "app/OverlayPanel.h"
#include "app/OverlayPlacement.h"
#include "engine/FeedbackCenter.h"
#include "model/Clock.h"
#include "model/Store.h"
#include "views/OverlayView.h"

#include <QMetaObject>
#include <QScreen>
#include <QVBoxLayout>

OverlayController::OverlayController(Store &store, TriggerEngine &engine, FeedbackCenter &feedback,
                                     const ReducedMotion &reducedMotion,
                                     NudgeNotification *notification, TaskFactory makeTask,
                                     QObject *parent)
    : QObject(parent), m_store(store), m_engine(engine), m_feedback(feedback),
      m_reducedMotion(reducedMotion), m_notification(notification)
{
    if (!makeTask) {
        makeTask = &DelayedTask::onMainThread;
    }
    m_hideTask = makeTask();
    m_fadeOutEnd = makeTask();
    m_fade.setPropertyName("windowOpacity");

    // Delivered after the change has taken effect, so that a show finds the pending activity and
    // a hide the validation that ended the nudge; equal phases in a row are dropped in onPhase.
    connect(&m_engine, &TriggerEngine::phaseChanged, this, &OverlayController::onPhase,
            Qt::QueuedConnection);
    // The phase at construction, delivered the same way; normally idle, which does nothing.
    QMetaObject::invokeMethod(
        this, [this] { onPhase(m_engine.phase()); }, Qt::QueuedConnection);

    if (m_notification) {
        // No service took the discreet nudge: the card is the sign that is left.
        connect(m_notification, &NudgeNotification::failed, this, [this] {
            if (m_lastPhase == TriggerEngine::Phase::pending) {
                bringCard();
            }
        });
    }
}

OverlayController::~OverlayController()
{
    m_fade.stop();
}

void OverlayController::build() const
{
    if (m_panel) {
        return;
    }
    m_panel = std::make_unique<OverlayPanel>();
    auto *layout = new QVBoxLayout(m_panel.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_view = new OverlayView(m_store, m_engine, m_feedback, m_presentation, m_reducedMotion,
                             m_panel.get());
    layout->addWidget(m_view);

    // Only the card takes clicks: the margin around it (its shadow, room for its entrance) lets
    // them through to the tray icon or the window below. Set once the window exists.
    OverlayPanel *panel = m_panel.get();
    OverlayView *view = m_view;
    QObject::connect(view, &OverlayView::cardRegionChanged, panel, [panel, view] {
        if (panel->testAttribute(Qt::WA_WState_Created)) {
            OverlayDesktop::setInputRegion(panel, view->cardRegion());
        }
    });
    panel->setVisiblePart([view] { return view->cardRegion().boundingRect(); });

    m_fade.setTargetObject(m_panel.get());
}

OverlayPanel *OverlayController::panel() const
{
    build();
    return m_panel.get();
}

OverlayView *OverlayController::view() const
{
    build();
    return m_view;
}

void OverlayController::onPhase(TriggerEngine::Phase phase)
{
    if (m_lastPhase == phase) {
        return;
    }
    m_lastPhase = phase;
    m_cardOwed = false;
    if (phase == TriggerEngine::Phase::pending) {
        // Read at every nudge, so that a change of the setting applies from the next one. The
        // notification goes out while the desktop asks for quiet too: the server decides how
        // it holds it.
        if (m_notification &&
            m_store.state().settings.alertIntensity == Settings::AlertIntensity::discreet) {
            m_notification->post();
            return;
        }
        bringCard();
    } else {
        if (m_notification) {
            m_notification->withdraw();
        }
        scheduleHide();
    }
}

void OverlayController::bringCard()
{
    if (m_held) {
        m_cardOwed = true;
        return;
    }
    show();
}

void OverlayController::setHeld(bool held)
{
    m_held = held;
    if (!held && m_cardOwed) {
        m_cardOwed = false;
        show();
    }
}

void OverlayController::show()
{
    m_hideTask->cancel();
    m_fadeOutEnd->cancel();
    m_fade.stop();

    QScreen *screen = m_screenChooser ? m_screenChooser() : OverlayDesktop::screenForUser();
    if (!screen) {
        return;
    }
    build();
    const bool composited =
        m_compositorCheck ? m_compositorCheck() : OverlayDesktop::hasCompositor();
    m_view->setComposited(composited);

    // Fitting size, then the corner: a card the user dragged away comes back there.
    m_panel->adjustSize();
    const QSize size = m_panel->sizeHint();
    m_panel->resize(size);
    m_panel->move(OverlayPlacement::topLeft(screen->availableGeometry(), size));

    m_panel->setWindowOpacity(0.0);
    m_presentation.setShown(false);
    OverlayDesktop::setInputRegion(m_panel.get(), m_view->cardRegion());
    m_panel->show();
    m_panel->raise();

    if (composited) {
        m_fade.setDuration(int(fadeInDuration.count()));
        m_fade.setStartValue(0.0);
        m_fade.setEndValue(1.0);
        m_fade.start();
    } else {
        // Window opacity means nothing without a compositor; the card's own entrance shows.
        m_panel->setWindowOpacity(1.0);
    }
    m_presentation.setShown(true);
}

void OverlayController::scheduleHide()
{
    if (!m_panel || !m_panel->isVisible() || isHiding()) {
        return;
    }
    std::chrono::milliseconds delay{0};
    if (const std::optional<QDateTime> &at = m_feedback.lastValidationAt()) {
        const qint64 ago = at->msecsTo(m_store.clock().now());
        if (ago >= 0 && ago < recentValidation.count()) {
            delay = lingerAfterValidation;
        }
    }
    m_hideTask->start(delay, [this] { hide(); });
}

void OverlayController::hide()
{
    m_hideTask->cancel();
    m_presentation.setShown(false);
    m_fade.stop();
    m_fade.setDuration(int(fadeOutDuration.count()));
    m_fade.setStartValue(m_panel->windowOpacity());
    m_fade.setEndValue(0.0);
    m_fade.start();
    // The end of the fade is a task of its own, not the animation's finished signal, so that a
    // new nudge can cancel it and tests can run it when they choose.
    m_fadeOutEnd->start(fadeOutDuration, [this] {
        m_fade.stop();
        m_panel->hide();
        m_panel->setWindowOpacity(1.0);
        // Between nudges the card keeps its widgets, not its native window: the next one makes
        // a new window (and sets its input region again, in show()).
        m_panel->releaseNativeWindowLater();
    });
}

bool OverlayController::isHiding() const
{
    return m_hideTask->isScheduled() || m_fadeOutEnd->isScheduled();
}

void OverlayController::setScreenChooser(std::function<QScreen *()> chooser)
{
    m_screenChooser = std::move(chooser);
}

void OverlayController::setCompositorCheck(std::function<bool()> check)
{
    m_compositorCheck = std::move(check);
}
