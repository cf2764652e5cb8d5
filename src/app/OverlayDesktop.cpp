/*
 * Answers the overlay's questions about the desktop by choosing a path from the Qt platform plugin
 * in use: raw xcb requests on X11, Qt's own calls elsewhere. The X11 branches share Qt's
 * connection, and each query waits for its reply, so a call costs a round trip to the server. A
 * null connection or reply becomes a plain fallback (false or an empty optional) instead of an
 * error. Choosing the screen builds on the pointer and active window queries; nothing is cached,
 * so each call sees the desktop as it is then.
 */
#include "app/OverlayDesktop.h"

#include "app/OverlayPlacement.h"

#include <QCursor>
#include <QGuiApplication>
#include <QList>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#ifdef BRISKLET_HAVE_XCB
#include <QByteArray>
#include <cmath>
#include <cstdlib>
#include <vector>
#include <xcb/shape.h>
#include <xcb/xcb.h>
#endif

namespace {

// Goes by the plugin, not the session: an application running with the xcb plugin under XWayland
// counts as X11 here.
bool isX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

bool isWayland()
{
    // A prefix match, since variants such as "wayland-egl" are Wayland too.
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

#ifdef BRISKLET_HAVE_XCB

// The connection belongs to Qt, so callers must not close it. Null on other platforms or before
// the application object exists.
xcb_connection_t *x11Connection()
{
    if (!isX11()) {
        return nullptr;
    }
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

/// The X screen number Qt connected to (the ".n" of DISPLAY), 0 when it does not say.
int x11ScreenNumber()
{
    int screen = 0;
    char *host = nullptr;
    int display = 0;
    // Zero means that the name could not be parsed. The null name makes xcb read DISPLAY; `host`
    // is allocated by the call and freed below.
    if (xcb_parse_display(nullptr, &host, &display, &screen) == 0) {
        screen = 0;
    }
    std::free(host);
    return screen;
}

// Steps through the roots to the connected screen: for number 1 the iterator advances once and
// stops at the second root. With fewer screens than that, `rem` reaches 0 and the result is
// XCB_WINDOW_NONE.
xcb_window_t x11Root(xcb_connection_t *connection)
{
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = x11ScreenNumber(); it.rem > 0 && i > 0; --i) {
        xcb_screen_next(&it);
    }
    return it.rem > 0 ? it.data->root : xcb_window_t(XCB_WINDOW_NONE);
}

xcb_atom_t x11Atom(xcb_connection_t *connection, const QByteArray &name)
{
    // The 0 (only_if_exists) makes the server create an unknown atom, so XCB_ATOM_NONE comes back
    // only when the request itself failed.
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, name.size(), name.constData()), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

#endif

} // namespace

bool OverlayDesktop::hasCompositor()
{
    if (!isX11()) {
        return true;
    }
#ifdef BRISKLET_HAVE_XCB
    xcb_connection_t *connection = x11Connection();
    if (!connection) {
        return false;
    }
    // The selection is per screen: on screen 0 the name is "_NET_WM_CM_S0".
    const xcb_atom_t selection =
        x11Atom(connection, "_NET_WM_CM_S" + QByteArray::number(x11ScreenNumber()));
    if (selection == XCB_ATOM_NONE) {
        return false;
    }
    xcb_get_selection_owner_reply_t *reply = xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, selection), nullptr);
    const bool owned = reply && reply->owner != XCB_WINDOW_NONE;
    std::free(reply);
    return owned;
#else
    // Without xcb headers there is no way to ask; the plain window is the safe choice.
    return false;
#endif
}

Qt::WindowFlags OverlayDesktop::floatingWindowFlags()
{
    return isX11() ? Qt::WindowFlags(Qt::BypassWindowManagerHint) : Qt::WindowFlags();
}

bool OverlayDesktop::startSystemMove(QWindow *window)
{
    // The order matters: on X11 the window is never asked, and a null window gives false, which
    // tells the panel to follow the pointer itself.
    return !isX11() && window && window->startSystemMove();
}

void OverlayDesktop::setInputRegion(QWidget *window, const QRegion &region)
{
    if (isWayland()) {
        // A Wayland window's mask is its surface's input region; it does not clip what the
        // window paints (the widget's own mask would).
        if (QWindow *handle = window ? window->windowHandle() : nullptr) {
            handle->setMask(region);
        }
        return;
    }
#ifdef BRISKLET_HAVE_XCB
    xcb_connection_t *connection = x11Connection();
    if (!connection || !window) {
        return;
    }
    // winId() creates the native window if there is none yet, so the shape always has a window to
    // go to.
    const auto id = static_cast<xcb_window_t>(window->winId());
    if (region.isEmpty()) {
        // Setting a mask of XCB_NONE removes the input shape, whereas an empty rectangle list
        // would leave a window that takes no clicks at all.
        xcb_shape_mask(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, id, 0, 0, XCB_NONE);
    } else {
        // The server counts device pixels; a pixel the card only partly covers still takes
        // the click.
        const qreal ratio = window->devicePixelRatioF();
        std::vector<xcb_rectangle_t> rectangles;
        rectangles.reserve(size_t(region.rectCount()));
        for (const QRect &rect : region) {
            // Edges are rounded outwards, and the size is taken from the rounded edges. At ratio
            // 1.5, x 5 and width 10 give left 7 (from 7.5) and right 23 (from 22.5), so 16 pixels
            // wide.
            const int left = int(std::floor(rect.x() * ratio));
            const int top = int(std::floor(rect.y() * ratio));
            const int right = int(std::ceil((rect.x() + rect.width()) * ratio));
            const int bottom = int(std::ceil((rect.y() + rect.height()) * ratio));
            rectangles.push_back(
                {qint16(left), qint16(top), quint16(right - left), quint16(bottom - top)});
        }
        xcb_shape_rectangles(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT,
                             XCB_CLIP_ORDERING_UNSORTED, id, 0, 0, quint32(rectangles.size()),
                             rectangles.data());
    }
    // No reply is awaited here, so without the flush the request could stay in xcb's buffer.
    xcb_flush(connection);
#else
    Q_UNUSED(window);
    Q_UNUSED(region);
#endif
}

std::optional<QPoint> OverlayDesktop::pointerPosition()
{
    if (isWayland()) {
        return std::nullopt;
    }
    return QCursor::pos();
}

std::optional<QRect> OverlayDesktop::activeWindowFrame()
{
#ifdef BRISKLET_HAVE_XCB
    if (xcb_connection_t *connection = x11Connection()) {
        const xcb_window_t root = x11Root(connection);
        const xcb_atom_t activeAtom = x11Atom(connection, "_NET_ACTIVE_WINDOW");
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, root, activeAtom, XCB_ATOM_WINDOW, 0, 1),
            nullptr);
        xcb_window_t active = XCB_WINDOW_NONE;
        // An absent property has format 0, and one of another type comes with no value; both leave
        // `active` at none. The request asked for one 32-bit unit, hence the 4 bytes.
        if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4) {
            active = *static_cast<const xcb_window_t *>(xcb_get_property_value(reply));
        }
        std::free(reply);
        if (active == XCB_WINDOW_NONE) {
            return std::nullopt;
        }
        xcb_get_geometry_reply_t *geometry =
            xcb_get_geometry_reply(connection, xcb_get_geometry(connection, active), nullptr);
        // The geometry reply's own position is relative to the parent window, which may be a
        // manager's frame, so the origin is translated to the root instead.
        xcb_translate_coordinates_reply_t *origin = xcb_translate_coordinates_reply(
            connection, xcb_translate_coordinates(connection, active, root, 0, 0), nullptr);
        std::optional<QRect> frame;
        // The window may be gone by the time it is asked about; then a reply is null and the frame
        // stays empty.
        if (geometry && origin) {
            // In device pixels; the screens' geometries are in device-independent ones.
            const qreal ratio = qGuiApp->devicePixelRatio();
            frame = QRect(QPoint(origin->dst_x, origin->dst_y) / ratio,
                          QSize(geometry->width, geometry->height) / ratio);
        }
        std::free(geometry);
        std::free(origin);
        return frame;
    }
#endif
    if (QWindow *focus = QGuiApplication::focusWindow()) {
        return focus->frameGeometry();
    }
    return std::nullopt;
}

QScreen *OverlayDesktop::screenForUser()
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    QList<QRect> geometries;
    geometries.reserve(screens.size());
    for (const QScreen *screen : screens) {
        // Same order as `screens`, so that the index found below can be used on that list.
        geometries.append(screen->geometry());
    }
    const std::optional<QPoint> pointer = pointerPosition();
    // The active window is only asked for when the pointer does not decide.
    std::optional<QRect> active;
    // The pointer fails to decide when it is unknown, as on Wayland, or lies on no screen.
    if (!pointer || !QGuiApplication::screenAt(*pointer)) {
        active = activeWindowFrame();
    }
    const qsizetype index = OverlayPlacement::screenIndex(
        geometries, pointer, active, screens.indexOf(QGuiApplication::primaryScreen()));
    // A negative index means no screen was found; OverlayController::show() then returns without
    // showing the card.
    return index >= 0 ? screens.at(index) : nullptr;
}
