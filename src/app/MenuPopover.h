#pragma once

#include <QWidget>
#include <functional>

/// The transient window the popover content lives in: frameless, a Qt::Popup, exactly the size
/// of its content. It closes when the user clicks anywhere else or presses Esc, and its first
/// control takes the keyboard as soon as it opens.
class MenuPopover : public QWidget
{
    Q_OBJECT

public:
    /// `content` becomes the window's only child; `focusTarget` names, each time the popover
    /// opens, the control that takes the keyboard.
    explicit MenuPopover(QWidget *content, std::function<QWidget *()> focusTarget = {});

    /// Shows the popover with its top-left corner at `topLeft`, activated.
    void open(QPoint topLeft);

    QWidget *content() const { return m_content; }

    /// Follows the content's size (the card replaced the row, the grid grew).
    void fitContent();

signals:
    void closed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_content;
    std::function<QWidget *()> m_focusTarget;
};
