#include "app/OverlayPanel.h"

#include "app/OverlayDesktop.h"
#include "app/OverlayPlacement.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>

OverlayPanel::OverlayPanel(QWidget *parent)
    : ReleasableWindow(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                   Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint |
                                   OverlayDesktop::floatingWindowFlags())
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

void OverlayPanel::setVisiblePart(std::function<QRect()> visiblePart)
{
    m_visiblePart = std::move(visiblePart);
}

bool OverlayPanel::event(QEvent *event)
{
    // The pointer taken by someone else (a grab) or the window gone: no release will come.
    if (event->type() == QEvent::UngrabMouse || event->type() == QEvent::Hide) {
        endDrag();
    }
    return QWidget::event(event);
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
    if (OverlayDesktop::startSystemMove(windowHandle())) {
        return;
    }
    m_dragOffset = event->globalPosition().toPoint() - pos();
    // Every mouse event of the application while the drag runs: a move without the button,
    // wherever it lands, says that the release went elsewhere (moves without a button never
    // reach a widget that does not track the mouse).
    qApp->installEventFilter(this);
}

bool OverlayPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (!(mouse->buttons() & Qt::LeftButton)) {
            endDrag();
        }
    }
    return QWidget::eventFilter(watched, event);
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
    endDrag();
}

void OverlayPanel::endDrag()
{
    if (!m_dragOffset) {
        return;
    }
    m_dragOffset.reset();
    qApp->removeEventFilter(this);
    const QRect visible = m_visiblePart ? m_visiblePart() : rect();
    const QPoint centre = pos() + visible.center();
    QScreen *target = QGuiApplication::screenAt(centre);
    if (!target) {
        target = screen();
    }
    if (target) {
        move(OverlayPlacement::keptInside(geometry(), visible, target->availableGeometry()));
    }
}
