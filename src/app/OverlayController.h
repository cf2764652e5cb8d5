#pragma once

#include "app/DelayedTask.h"
#include "engine/TriggerEngine.h"
#include "views/OverlayPresentation.h"

#include <QObject>
#include <QPropertyAnimation>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class FeedbackCenter;
class NudgeNotification;
class OverlayPanel;
class OverlayView;
class QScreen;
class ReducedMotion;
class Store;

/// Shows the floating card while a nudge is pending. It watches the engine's phase: `pending`
/// brings the card into the top-right corner of the screen the user is on with a short fade;
/// any other phase takes it away again, after a short linger when the nudge was just validated
/// so that the confetti is seen. The panel is built for the first nudge (not at launch: many a
/// session never shows it) and then only ever hidden, never closed.
///
/// With alertIntensity "discreet" the nudge is posted as a desktop notification instead, and
/// withdrawn when the nudge ends; where no notification service takes it, the card shows after
/// all, since nothing else would catch the eye.
class OverlayController : public QObject
{
    Q_OBJECT

public:
    using TaskFactory = std::function<std::unique_ptr<DelayedTask>()>;

    static constexpr std::chrono::milliseconds fadeInDuration{180};
    static constexpr std::chrono::milliseconds fadeOutDuration{200};
    /// How long the card stays after a validation before it fades out.
    static constexpr std::chrono::milliseconds lingerAfterValidation{900};
    /// A validation at most this long ago counts as the reason the nudge ended.
    static constexpr std::chrono::milliseconds recentValidation{1000};

    /// Builds nothing yet: the panel comes with the first show(). `notification` posts discreet
    /// nudges (none: the card shows in both modes); it must outlive the controller. `makeTask`
    /// creates the delayed tasks (empty: real timers); tests pass tasks they run by hand.
    OverlayController(Store &store, TriggerEngine &engine, FeedbackCenter &feedback,
                      const ReducedMotion &reducedMotion, NudgeNotification *notification,
                      TaskFactory makeTask = {}, QObject *parent = nullptr);
    ~OverlayController() override;

    OverlayController(const OverlayController &) = delete;
    OverlayController &operator=(const OverlayController &) = delete;

    /// Places the panel and fades it in; cancels a scheduled hide.
    void show();
    /// Arranges for the panel to go: at once, or after the linger when a validation just happened.
    void scheduleHide();
    /// Fades the panel out and hides it.
    void hide();

    /// While held (the desktop asks for quiet: do not disturb, a locked screen), a nudge brings
    /// no card; the card comes when the hold ends, if that nudge is still pending. A card already
    /// on screen stays.
    void setHeld(bool held);
    bool isHeld() const { return m_held; }

    const OverlayPresentation &presentation() const { return m_presentation; }
    /// The panel and its card, built by the first call (or nudge) when not built yet.
    OverlayPanel *panel() const;
    OverlayView *view() const;
    bool isBuilt() const { return m_panel != nullptr; }

    /// A hide is scheduled (the linger) or the fade-out is running.
    bool isHiding() const;

    /// Seams for tests and the gallery: which screen the card goes to, and whether the desktop
    /// composites. Empty functions restore the real answers.
    void setScreenChooser(std::function<QScreen *()> chooser);
    void setCompositorCheck(std::function<bool()> check);

private:
    void build() const;
    void onPhase(TriggerEngine::Phase phase);
    /// The card for the pending nudge, now or, while held, when the hold ends.
    void bringCard();

    Store &m_store;
    TriggerEngine &m_engine;
    FeedbackCenter &m_feedback;
    const ReducedMotion &m_reducedMotion;
    NudgeNotification *m_notification = nullptr;
    std::function<QScreen *()> m_screenChooser;
    std::function<bool()> m_compositorCheck;
    // Mutable: built on first use, also by the accessors.
    mutable OverlayPresentation m_presentation;
    std::unique_ptr<DelayedTask> m_hideTask;
    std::unique_ptr<DelayedTask> m_fadeOutEnd;
    mutable std::unique_ptr<OverlayPanel> m_panel;
    /// Owned by the panel, which lives as long as the controller once built.
    mutable OverlayView *m_view = nullptr;
    mutable QPropertyAnimation m_fade;
    std::optional<TriggerEngine::Phase> m_lastPhase;
    bool m_held = false;
    /// A nudge came while held and is still pending.
    bool m_cardOwed = false;
};
