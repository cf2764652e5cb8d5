#pragma once

#include <QPoint>
#include <QRect>
#include <QRegion>
#include <optional>

class QScreen;
class QWidget;

/// What the overlay needs to know from, and ask of, the desktop it runs on, beyond what Qt says:
/// whether a compositor blends translucent windows, which window is active, and the request to
/// be shown on every virtual desktop. On X11 these are a few xcb calls; elsewhere (Wayland,
/// macOS) the plain answers below hold, and the card still works, only without what the
/// platform does not allow.
class OverlayDesktop
{
public:
    /// True when window opacity and translucent pixels are blended with what lies behind: on
    /// X11 only while a compositing manager owns the _NET_WM_CM_Sn selection; always true on
    /// the other platforms, which always composite.
    static bool hasCompositor();

    /// Asks the window manager to keep `window` on every virtual desktop (_NET_WM_DESKTOP
    /// 0xFFFFFFFF and _NET_WM_STATE_STICKY). Call before each show: managers drop these when the
    /// window is withdrawn. Does nothing where the platform has no such request.
    static void requestAllDesktops(QWidget *window);

    /// Limits where `window` takes pointer input to `region` (in the window's coordinates):
    /// clicks elsewhere go to whatever lies below, as if the window were not there. An empty
    /// region gives the whole window back its input. On X11 this is the window's XShape input
    /// region, which the mask (the bounding shape) does not set while a compositor blends the
    /// translucent margin; elsewhere it does nothing, and the whole window takes input.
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
