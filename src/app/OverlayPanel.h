#pragma once

#include "app/ReleasableWindow.h"

#include <QPoint>
#include <QRect>
#include <QWidget>
#include <functional>
#include <optional>

/// The floating window that carries the overlay card: frameless and translucent (the card draws
/// its own rounded background and shadow), above other windows, a tool window that never takes
/// the keyboard, so that clicking the card leaves the user's editor focused. Dragging it by its
/// background moves it; a drag ends with the release of the button (or when the pointer is taken
/// away from it), and the card is then put back inside the screen's available area.
class OverlayPanel : public ReleasableWindow<QWidget>
{
    Q_OBJECT

public:
    /// Content width and height of the panel before its first show, which replaces them by the
    /// card's fitting size.
    static constexpr QSize initialSize{368, 200};

    explicit OverlayPanel(QWidget *parent = nullptr);

    /// The part of the window the user sees (the card without the margin around it), in the
    /// window's coordinates; that part is kept on screen after a drag. The whole window when
    /// none is given.
    void setVisiblePart(std::function<QRect()> visiblePart);

    /// A drag by hand is running (the button went down on the background and is not up yet).
    bool isDragging() const { return m_dragOffset.has_value(); }

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void endDrag();

    /// Where the press was, relative to the panel's origin; set while a drag by hand runs.
    std::optional<QPoint> m_dragOffset;
    std::function<QRect()> m_visiblePart;
};
