#pragma once

#include <QPoint>
#include <QWidget>
#include <optional>

/// The floating window that carries the overlay card: frameless and translucent (the card draws
/// its own rounded background and shadow), above other windows, a tool window that never takes
/// the keyboard, so that clicking the card leaves the user's editor focused. Dragging it by its
/// background moves it.
class OverlayPanel : public QWidget
{
    Q_OBJECT

public:
    /// Content width and height of the panel before its first show, which replaces them by the
    /// card's fitting size.
    static constexpr QSize initialSize{368, 200};

    explicit OverlayPanel(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    /// Where the press was, relative to the panel's origin; set while a drag by hand runs.
    std::optional<QPoint> m_dragOffset;
};
