#include "app/WindowPlacement.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

QScreen *WindowPlacement::screenForNewWindow()
{
    if (QScreen *screen = QGuiApplication::screenAt(QCursor::pos())) {
        return screen;
    }
    return QGuiApplication::primaryScreen();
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
    frame.moveCenter(area.center());
    window->move(frame.topLeft());
}
