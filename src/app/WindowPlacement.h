#pragma once

class QScreen;
class QSize;
class QWidget;

/// Where the application's ordinary windows first appear: centred on the screen the user is on.
/// Window managers that place windows themselves (Wayland compositors) ignore the position.
class WindowPlacement
{
public:
    /// Moves `window` so that its frame is centred on the available area of the screen under the
    /// pointer (the primary screen when the pointer is on none).
    static void centre(QWidget *window);
    /// The screen a new window belongs on.
    static QScreen *screenForNewWindow();
    /// `wanted`, made no larger than the room the screen a new window goes on has for a
    /// window's inside: its available area less the window manager's frame (as `window` has it
    /// once shown, or a title bar's worth before).
    static QSize fitted(const QWidget *window, const QSize &wanted);
};
