#pragma once

#include "app/KeptWindowController.h"

#include <functional>

class ApplicationMode;
class QWidget;

/// The statistics window: 480 x 600 and resizable, built by show() and destroyed once it has
/// closed (the next show() builds it again, at the place and size it had).
class StatisticsWindowController : public KeptWindowController
{
    Q_OBJECT

public:
    /// Builds the window's content, parented to the window.
    using ContentFactory = std::function<QWidget *(QWidget *window)>;

    static constexpr int initialWidth = 480;
    static constexpr int initialHeight = 600;

    /// `mode` must outlive the controller.
    explicit StatisticsWindowController(ApplicationMode &mode, QObject *parent = nullptr);
    ~StatisticsWindowController() override;

    /// What fills the window each time it is built; without one the window shows a placeholder.
    /// Has no effect on a window already built.
    void setContentFactory(ContentFactory factory) { m_contentFactory = std::move(factory); }

    static QString title();

protected:
    void buildWindow() override;

private:
    ContentFactory m_contentFactory;
};
