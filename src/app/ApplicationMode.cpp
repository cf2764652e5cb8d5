#include "app/ApplicationMode.h"

#include <QWidget>

ApplicationMode::ApplicationMode(QObject *parent) : QObject(parent) {}

void ApplicationMode::setMode(Mode mode)
{
    if (m_mode == mode) {
        return;
    }
    m_mode = mode;
    emit modeChanged(mode);
}

void ApplicationMode::bringToFront(QWidget *window)
{
    if (!window) {
        return;
    }
    window->show();
    // A window that was minimised by the window manager comes back as it was.
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->raise();
    window->activateWindow();
}
