#include "app/PlatformChoice.h"

#include <QtGlobal>

PlatformChoice::Environment PlatformChoice::Environment::current()
{
    return {qgetenv("WAYLAND_DISPLAY"), qgetenv("XDG_SESSION_TYPE"), qgetenv("DISPLAY"),
            qgetenv("QT_QPA_PLATFORM")};
}

bool PlatformChoice::hasGraphicalSession(const Environment &environment)
{
    return !environment.display.isEmpty() || !environment.waylandDisplay.isEmpty() ||
           !environment.qtPlatform.trimmed().isEmpty();
}

std::optional<QByteArray> PlatformChoice::platformFor(const Environment &environment)
{
    // A platform the user named (even one that cannot work) is theirs to choose.
    if (!environment.qtPlatform.trimmed().isEmpty()) {
        return std::nullopt;
    }
    const bool wayland = !environment.waylandDisplay.isEmpty() ||
                         environment.sessionType.trimmed().toLower() == "wayland";
    // Without DISPLAY there is no XWayland to move to; native Wayland is the only way to run.
    if (!wayland || environment.display.isEmpty()) {
        return std::nullopt;
    }
    return QByteArray("xcb");
}

std::optional<QByteArray> PlatformChoice::apply()
{
    const std::optional<QByteArray> platform = platformFor(Environment::current());
    if (platform) {
        qputenv("QT_QPA_PLATFORM", *platform);
    }
    return platform;
}
