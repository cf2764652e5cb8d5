#pragma once

#include <QByteArray>
#include <optional>

/// Which Qt platform plugin the application asks for before the QApplication exists.
///
/// On a Wayland session the compositor decides where a window goes and whether it stays above the
/// others; the overlay card must sit in the screen's top-right corner and float over every window,
/// which only an X11 window can ask for. So where XWayland is there and the user has not picked a
/// platform, the application runs on it ("xcb"). Anywhere else Qt's own choice stands.
class PlatformChoice
{
public:
    /// The environment values the choice depends on; empty means unset.
    struct Environment
    {
        QByteArray waylandDisplay; ///< WAYLAND_DISPLAY
        QByteArray sessionType;    ///< XDG_SESSION_TYPE
        QByteArray display;        ///< DISPLAY
        QByteArray qtPlatform;     ///< QT_QPA_PLATFORM

        /// The values of this process's environment.
        static Environment current();
    };

    /// Whether there is a display to show on: an X11 or Wayland socket named in the environment,
    /// or a platform the user named (offscreen, vnc, ...: theirs to choose). Without one Qt would
    /// abort while creating the application; we say why and end instead.
    static bool hasGraphicalSession(const Environment &environment);

    /// The platform to request, or none to leave the choice to Qt.
    static std::optional<QByteArray> platformFor(const Environment &environment);

    /// Sets QT_QPA_PLATFORM when platformFor() asks for a platform. Call before the
    /// QApplication is constructed; returns the platform set, if any.
    static std::optional<QByteArray> apply();
};
