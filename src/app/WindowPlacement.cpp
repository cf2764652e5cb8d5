/*
 * Centres windows and limits their size within a screen's available area. Placement uses the
 * screen under the pointer, else the primary one, while sizing prefers the screen a visible window
 * is already on. Without a screen, nothing is moved or limited.
 */
#include "app/WindowPlacement.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QWidget>

QScreen *WindowPlacement::screenForNewWindow()
{
    if (QScreen *screen = QGuiApplication::screenAt(QCursor::pos())) {
        return screen;
    }
    return QGuiApplication::primaryScreen();
}

QSize WindowPlacement::fitted(const QWidget *window, const QSize &wanted)
{
    const QScreen *screen =
        window && window->isVisible() && window->screen() ? window->screen() : screenForNewWindow();
    if (!screen) {
        return wanted;
    }
    // Before the first show the frame is unknown: room for a title bar and thin borders.
    QMargins frame(4, 36, 4, 4);
    if (window && window->isVisible()) {
        const QRect outer = window->frameGeometry();
        const QRect inner = window->geometry();
        // Equal rectangles give no frame widths, so the estimate stays.
        if (outer != inner) {
            frame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                             outer.right() - inner.right(), outer.bottom() - inner.bottom());
        }
    }
    // With the estimate, a 1920 by 1040 area leaves 1912 by 1000, so a wanted 800 by 1200 becomes
    // 800 by 1000.
    const QSize room = screen->availableGeometry().marginsRemoved(frame).size();
    return wanted.boundedTo(room);
}

void WindowPlacement::centre(QWidget *window)
{
    QScreen *screen = screenForNewWindow();
    if (!window || !screen) {
        return;
    }
    const QRect area = screen->availableGeometry();
    QRect frame = window->frameGeometry();
    if (frame.size().isEmpty()) {
        frame.setSize(window->size());
    }
    // move() places the frame's corner, so the frame is centred, not the inside.
    frame.moveCenter(area.center());
    window->move(frame.topLeft());
}
