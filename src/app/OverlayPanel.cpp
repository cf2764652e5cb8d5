#include "app/OverlayPanel.h"

#include <QMouseEvent>
#include <QWindow>

OverlayPanel::OverlayPanel(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint)
{
    setObjectName(QStringLiteral("OverlayPanel"));
    // What a screen reader calls the window; the card has no title bar to show it.
    setWindowTitle(QStringLiteral("Brisklet"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // A tool window on macOS would otherwise disappear whenever another application is active,
    // which is exactly when the card is needed.
    setAttribute(Qt::WA_MacAlwaysShowToolWindow);
    setFocusPolicy(Qt::NoFocus);
    resize(initialSize);
}

void OverlayPanel::mousePressEvent(QMouseEvent *event)
{
    // Only presses that no control took arrive here: they are on the card's background.
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    // The window manager moves the window where it can (and must, on Wayland); otherwise the
    // panel follows the pointer itself.
    if (QWindow *window = windowHandle(); window && window->startSystemMove()) {
        return;
    }
    m_dragOffset = event->globalPosition().toPoint() - pos();
}

void OverlayPanel::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragOffset) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    event->accept();
    move(event->globalPosition().toPoint() - *m_dragOffset);
}

void OverlayPanel::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_dragOffset) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    m_dragOffset.reset();
}
