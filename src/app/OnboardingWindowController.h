#pragma once

#include "app/KeptWindowController.h"

#include <functional>

class ApplicationMode;
class QWidget;

/// The first-run window: 520 x 600 and not resizable. Its final button (finish()) completes the
/// flow; closing it from the window manager means "finish later": the flow stays unfinished (it
/// opens again at the next launch) and the window is destroyed until a later show() builds it
/// again. While it is open, show() brings it to the front.
class OnboardingWindowController : public KeptWindowController
{
    Q_OBJECT

public:
    /// Builds the window's content, parented to the window; the content calls `finish` from its
    /// final button.
    using ContentFactory =
        std::function<QWidget *(QWidget *window, const std::function<void()> &finish)>;

    static constexpr int width = 520;
    static constexpr int height = 600;

    /// `onCompleted` runs once the window has closed after finish(), from the event loop (never
    /// inside the content's click), so it may release the controller. `mode` must outlive the
    /// controller.
    OnboardingWindowController(ApplicationMode &mode, std::function<void()> onCompleted,
                               QObject *parent = nullptr);
    ~OnboardingWindowController() override;

    /// What fills the window when it is built; without one the window shows a placeholder.
    void setContentFactory(ContentFactory factory) { m_contentFactory = std::move(factory); }

    /// The flow is over: closes the window, then calls onCompleted.
    void finish();

    static QString title();

protected:
    void buildWindow() override;

private:
    std::function<void()> m_onCompleted;
    ContentFactory m_contentFactory;
};
