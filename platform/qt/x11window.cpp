/*
 * Talks to the X11 window manager straight over XCB, through the connection of Qt's X11
 * application. Each function looks up atoms by name, each lookup waiting for a reply, then either
 * sends a client message to the root window or sets a property on the window, and flushes so the
 * request leaves at once. Where Qt is not running on X11 each returns without effect,
 * startWindowManagerMove returning false.
 */
#include "platform/qt/x11window.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <algorithm>

#include <xcb/xcb.h>

namespace {

xcb_atom_t internAtom(xcb_connection_t *connection, const char *name)
{
    // Not only-if-exists, so a name the server lacks is created; a failed request gives
    // XCB_ATOM_NONE.
    const auto cookie = xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

xcb_connection_t *x11Connection()
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// The root of the first screen the server lists.
xcb_window_t rootOf(xcb_connection_t *connection)
{
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

// Whether a window's list of atoms (the root's _NET_SUPPORTED, a window's allowed actions)
// holds the given one.
bool atomListHolds(xcb_connection_t *connection, xcb_window_t window, const char *list, xcb_atom_t feature)
{
    // Reads up to 4096 32-bit units of type ATOM; a missing property, or one of another type,
    // yields no atoms and so false.
    const auto cookie = xcb_get_property(connection, 0, window, internAtom(connection, list), XCB_ATOM_ATOM, 0, 4096);
    xcb_get_property_reply_t *reply = xcb_get_property_reply(connection, cookie, nullptr);
    bool supported = false;
    if (reply) {
        const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply));
        // The value length is in bytes, hence the division by the atom size.
        const int count = xcb_get_property_value_length(reply) / int(sizeof(xcb_atom_t));
        supported = std::find(atoms, atoms + count, feature) != atoms + count;
    }
    free(reply);
    return supported;
}

} // namespace

bool startWindowManagerMove(QWidget &window, const QPointF &pressGlobal)
{
    xcb_connection_t *connection = x11Connection();
    if (!connection || !window.windowHandle())
        return false;
    const xcb_atom_t moveResize = internAtom(connection, "_NET_WM_MOVERESIZE");
    // Some window managers take away the move of a window that declares its functions (see
    // declareMoveAndCloseOnly); the window is then moved by hand.
    if (!atomListHolds(connection, rootOf(connection), "_NET_SUPPORTED", moveResize)
        || !atomListHolds(connection, xcb_window_t(window.winId()), "_NET_WM_ALLOWED_ACTIONS",
                          internAtom(connection, "_NET_WM_ACTION_MOVE")))
        return false;

    constexpr uint32_t moveOnly = 8;
    constexpr uint32_t fromApplication = 1;
    // From logical to device pixels: at a ratio of 2, a press at (100.5, 40) becomes (201, 80).
    const QPoint native = (pressGlobal * window.windowHandle()->devicePixelRatio()).toPoint();
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcb_window_t(window.winId());
    message.type = moveResize;
    // Data words in order: pointer x and y, the move direction, the button held and the source of
    // the request.
    message.data.data32[0] = uint32_t(native.x());
    message.data.data32[1] = uint32_t(native.y());
    message.data.data32[2] = moveOnly;
    message.data.data32[3] = XCB_BUTTON_INDEX_1;
    message.data.data32[4] = fromApplication;
    // The window manager takes the pointer from here on.
    xcb_ungrab_pointer(connection, XCB_CURRENT_TIME);
    // Sent to the root with the substructure masks, the route by which the window manager receives
    // requests aimed at it.
    xcb_send_event(connection, 0, rootOf(connection),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(connection);
    return true;
}

void keepOffTaskbar(QWidget &window)
{
    xcb_connection_t *connection = x11Connection();
    if (!connection)
        return;
    // Data words: the add action, the two states to add and the source of the request.
    constexpr uint32_t add = 1;
    constexpr uint32_t fromApplication = 1;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcb_window_t(window.winId());
    message.type = internAtom(connection, "_NET_WM_STATE");
    message.data.data32[0] = add;
    message.data.data32[1] = internAtom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
    message.data.data32[2] = internAtom(connection, "_NET_WM_STATE_SKIP_PAGER");
    message.data.data32[3] = fromApplication;
    xcb_send_event(connection, 0, rootOf(connection),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(connection);
}

void declareMoveAndCloseOnly(QWidget &window)
{
    xcb_connection_t *connection = x11Connection();
    if (!connection)
        return;
    // The Motif window manager hints: flags, functions, decorations, input mode, status.
    constexpr uint32_t functionsAndDecorations = 1 | 2;
    constexpr uint32_t move = 4;
    constexpr uint32_t close = 32;
    // The flags word marks both the functions and decorations words as given; functions allow move
    // and close, decorations are left 0.
    const uint32_t hints[5] = {functionsAndDecorations, move | close, 0, 0, 0};
    const xcb_atom_t motif = internAtom(connection, "_MOTIF_WM_HINTS");
    // Five 32-bit words in replace mode, so each call overwrites any earlier hints.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(window.winId()), motif, motif, 32, 5, hints);
    xcb_flush(connection);
}
