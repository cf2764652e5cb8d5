#pragma once

#include "app/ReleasableWindow.h"

#include <QWidget>
#include <functional>

/// The transient window the popover content lives in: frameless, a Qt::Popup, exactly the size
/// of its content. It closes when the user clicks anywhere else or presses Esc, and its first
/// control takes the keyboard as soon as it opens. Its native window goes once it has closed.
class MenuPopover : public ReleasableWindow<QWidget>
{
    Q_OBJECT

public:
    /// `content` becomes the window's only child; `focusTarget` names, each time the popover
    /// opens, the control that takes the keyboard.
    explicit MenuPopover(QWidget *content, std::function<QWidget *()> focusTarget = {});

    /// Where the popover goes for a given size of its own.
    using Placement = std::function<QPoint(QSize)>;

    /// Shows the popover where `place` puts it, activated. Whenever its size changes while it is
    /// open (a nudge came, a message row went), it is placed again by the same rule, so that a
    /// popover that opened above a bottom panel grows upwards instead of past the screen's edge.
    void open(Placement place);

    QWidget *content() const { return m_content; }

    /// Follows the content's size (the card replaced the row, the grid grew).
    void fitContent();

signals:
    void closed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *m_content;
    std::function<QWidget *()> m_focusTarget;
    Placement m_place;
};
