#pragma once

#include <QPoint>
#include <QRect>
#include <QRegion>
#include <Qt>
#include <optional>

class QScreen;
class QWidget;
class QWindow;

/// What the overlay needs to know from, and ask of, the desktop it runs on, beyond what Qt says:
/// whether a compositor blends translucent windows, which window is active, how the card's
/// window is kept above everything and moved, and where it takes clicks. On X11 these are a few
/// xcb calls; elsewhere (Wayland, macOS) the plain answers below hold, and the card still works,
/// only without what the platform does not allow.
class OverlayDesktop
{
public:
    /// True when window opacity and translucent pixels are blended with what lies behind: on
    /// X11 only while a compositing manager owns the _NET_WM_CM_Sn selection; always true on
    /// the other platforms, which always composite.
    static bool hasCompositor();

    /// What the card's window needs beyond a frameless tool window that stays on top. On X11 it
    /// bypasses the window manager (an override-redirect window, as notification bubbles are):
    /// managers keep an active full-screen window above every window they manage, "above" or
    /// not, and a frame of theirs around the card would take the clicks that its input region
    /// lets through. Unmanaged, it is on every virtual desktop as it is, above the managed
    /// windows, and moved by the application itself.
    static Qt::WindowFlags floatingWindowFlags();

    /// Hands a drag of `window` that has just begun with a press to the window manager, where
    /// one moves it; false when the application must move the window itself (X11, see
    /// floatingWindowFlags(); a manager's move there also outlives a short click, since the
    /// button may be up before the manager takes the pointer).
    static bool startSystemMove(QWindow *window);

    /// Limits where `window` takes pointer input to `region` (in the window's coordinates):
    /// clicks elsewhere go to whatever lies below, as if the window were not there. An empty
    /// region gives the whole window back its input. On X11 this is the window's XShape input
    /// region, which the mask (the bounding shape) does not set while a compositor blends the
    /// translucent margin; on Wayland the surface's input region; elsewhere it does nothing,
    /// and the whole window takes input.
    static void setInputRegion(QWidget *window, const QRegion &region);

    /// The pointer in global coordinates; none where the platform does not tell (Wayland tells
    /// an application only about the pointer over its own windows).
    static std::optional<QPoint> pointerPosition();

    /// The frame of the window the user is working in (another application's, usually); none
    /// when the platform does not say.
    static std::optional<QRect> activeWindowFrame();

    /// The screen the user is on: under the pointer, else the one with the active window, else
    /// the primary one. Null when there is no screen at all.
    static QScreen *screenForUser();
};
