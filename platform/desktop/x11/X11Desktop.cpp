// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/x11/X11Desktop.h"

#include <QGuiApplication>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace {

// Asks the X server about the desktop and sends it window hints and activation requests, over the
// connection Qt already has open. The public functions start from connection() or the platform
// name and give an empty answer when there is no X11. Atom requests are split into askAtom, which
// sends, and atomReply, which waits, so that several can share a round trip. The two event
// functions only inspect an event handed to them by a native event filter. serverTimeNow alone
// opens a second connection, because it has to wait for an event of its own.
xcb_atom_t atomReply(xcb_connection_t *C, xcb_intern_atom_cookie_t Cookie)
{
    xcb_intern_atom_reply_t *R = xcb_intern_atom_reply(C, Cookie, nullptr);
    const xcb_atom_t A = R ? R->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(R);
    return A;
}

// Sends the request without waiting; the cookie goes to atomReply later. The 0 makes the server
// create an unknown name, so XCB_ATOM_NONE means that the request failed, not that nobody uses the
// name.
xcb_intern_atom_cookie_t askAtom(xcb_connection_t *C, const char *Name)
{
    return xcb_intern_atom(C, 0, uint16_t(std::strlen(Name)), Name);
}

// Costs one round trip for each call. Where several atoms are needed, send them all with askAtom
// before reading the first reply.
xcb_atom_t atom(xcb_connection_t *C, const char *Name)
{
    return atomReply(C, askAtom(C, Name));
}

// The property's bytes, or empty.
QByteArray property(xcb_connection_t *C, xcb_window_t Window, xcb_atom_t Property, xcb_atom_t Type)
{
    // The length is counted in 32-bit units, so at most 4096 bytes are read and a longer value is
    // cut there. A property of another type than the one asked for comes back with no bytes.
    xcb_get_property_reply_t *R =
        xcb_get_property_reply(C, xcb_get_property(C, 0, Window, Property, Type, 0, 1024), nullptr);
    if (!R)
        return {};
    // The value lies inside the reply, so it is copied before the reply is freed.
    const QByteArray Value(static_cast<const char *>(xcb_get_property_value(R)),
                           xcb_get_property_value_length(R));
    std::free(R);
    return Value;
}

// Null before the application object exists and on platforms other than X11; callers check for it
// before any request.
xcb_connection_t *connection()
{
    auto *X11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return X11 ? X11->connection() : nullptr;
}

// The first screen's root: the program's windows are on it.
xcb_window_t rootWindow(xcb_connection_t *C)
{
    const xcb_screen_iterator_t It = xcb_setup_roots_iterator(xcb_get_setup(C));
    return It.data ? It.data->root : xcb_window_t(XCB_WINDOW_NONE);
}

} // namespace

bool X11CompositorRunning()
{
    xcb_connection_t *C = connection();
    if (!C)
        return false;
    // The suffix is the screen number: S0 belongs to the first screen, the one rootWindow takes.
    const xcb_atom_t Selection = atom(C, "_NET_WM_CM_S0");
    if (!Selection)
        return false;
    xcb_get_selection_owner_reply_t *R =
        xcb_get_selection_owner_reply(C, xcb_get_selection_owner(C, Selection), nullptr);
    const bool Owned = R && R->owner != XCB_WINDOW_NONE;
    std::free(R);
    return Owned;
}

QString X11WindowManagerName()
{
    xcb_connection_t *C = connection();
    if (!C)
        return {};
    // Asked on each press of a drag: the three atoms are asked together, one round trip.
    const xcb_intern_atom_cookie_t CheckAsked = askAtom(C, "_NET_SUPPORTING_WM_CHECK");
    const xcb_intern_atom_cookie_t NameAsked = askAtom(C, "_NET_WM_NAME");
    const xcb_intern_atom_cookie_t Utf8Asked = askAtom(C, "UTF8_STRING");
    const xcb_atom_t Check = atomReply(C, CheckAsked);
    const xcb_atom_t Name = atomReply(C, NameAsked);
    const xcb_atom_t Utf8 = atomReply(C, Utf8Asked);
    const QByteArray Ids = property(C, rootWindow(C), Check, XCB_ATOM_WINDOW);
    // A window id takes four bytes; fewer means that the root names no check window.
    if (Ids.size() < 4)
        return {};
    xcb_window_t Wm = 0;
    std::memcpy(&Wm, Ids.constData(), sizeof Wm);
    // If the check window has gone since, the request fails and the name is simply empty.
    return QString::fromUtf8(property(C, Wm, Name, Utf8));
}

namespace {
// -1 means not forced; 0 and 1 are fixed answers that WindowManagerIgnoresMoves returns before it
// looks at the platform.
int forcedIgnoresMoves = -1;
}

bool WindowManagerIgnoresMoves()
{
    if (forcedIgnoresMoves >= 0)
        return forcedIgnoresMoves == 1;
    const QString Platform = QGuiApplication::platformName();
    // A prefix test, since Qt has more than one Wayland platform name, such as wayland-egl.
    if (Platform.startsWith(QLatin1String("wayland")))
        return true;
    if (Platform != QLatin1String("xcb"))
        return false;
    return X11WindowManagerName().contains(QLatin1String("wlroots"), Qt::CaseInsensitive);
}

void SetWindowManagerIgnoresMovesForTest(int Value)
{
    forcedIgnoresMoves = Value;
}

namespace {

// Always written with Renew: a window manager reads the hints again at each change.
void setUrgencyHint(WId Window, bool Urgent, bool Renew)
{
    xcb_connection_t *C = connection();
    if (!C || !Window)
        return;
    constexpr uint32_t UrgencyFlag = 1u << 8;
    // Flags, input, initial state, icon pixmap, icon window, icon x, icon y, icon mask, window group.
    uint32_t Hints[9] = {};
    // WM_HINTS is one property with nine fields, replaced as a whole. The old value is read first
    // so that the icon, window group and other fields survive the write.
    const QByteArray Old = property(C, xcb_window_t(Window), XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS);
    // A missing or short property leaves the remaining fields zero, and a longer one is cut to the
    // array.
    std::memcpy(Hints, Old.constData(), std::min<size_t>(sizeof Hints, size_t(Old.size())));
    // With old flags of 3, setting gives 0x103 and clearing 0x103 gives 3 again.
    const uint32_t Flags = Urgent ? Hints[0] | UrgencyFlag : Hints[0] & ~UrgencyFlag;
    // Skips a write that would change nothing. A window without the property gets one even when
    // the hint is being cleared.
    if (Flags == Hints[0] && !Old.isEmpty() && !Renew)
        return;
    Hints[0] = Flags;
    xcb_change_property(C, XCB_PROP_MODE_REPLACE, xcb_window_t(Window), XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS,
                        32, 9, Hints);
    // No reply is awaited here, so without the flush the request could stay in the output buffer.
    xcb_flush(C);
}

} // namespace

void X11SetUrgencyHint(WId Window, bool Urgent)
{
    setUrgencyHint(Window, Urgent, false);
}

void X11RenewUrgencyHint(WId Window)
{
    setUrgencyHint(Window, true, true);
}

bool X11WindowStateChanged(const QByteArray &EventType, void *Message, WId Window)
{
    if (EventType != "xcb_generic_event_t" || !Message || !Window)
        return false;
    const auto *Event = static_cast<const xcb_generic_event_t *>(Message);
    // The top bit only marks an event sent by another client and is masked off before the type is
    // compared.
    if ((Event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto *Change = reinterpret_cast<const xcb_property_notify_event_t *>(Event);
    if (Change->window != xcb_window_t(Window))
        return false;
    xcb_connection_t *C = connection();
    // Looked up at the first property change of a matching window and then kept. Atoms stay the
    // same for the server's lifetime, so later events need no round trip.
    static const xcb_atom_t State = C ? atom(C, "_NET_WM_STATE") : xcb_atom_t(XCB_ATOM_NONE);
    return State != XCB_ATOM_NONE && Change->atom == State;
}

int X11FocusChange(const QByteArray &EventType, void *Message, WId Window)
{
    if (EventType != "xcb_generic_event_t" || !Message || !Window)
        return 0;
    const auto *Event = static_cast<const xcb_generic_event_t *>(Message);
    const uint8_t Type = Event->response_type & 0x7f;
    if (Type != XCB_FOCUS_IN && Type != XCB_FOCUS_OUT)
        return 0;
    // Focus-in and focus-out events have the same layout, so one cast serves both.
    const auto *Focus = reinterpret_cast<const xcb_focus_in_event_t *>(Event);
    // Besides the grab modes, the pointer detail is left out: it reports focus that comes from
    // where the pointer is, not focus given to this window.
    if (Focus->event != xcb_window_t(Window) || Focus->mode == XCB_NOTIFY_MODE_GRAB ||
        Focus->mode == XCB_NOTIFY_MODE_UNGRAB || Focus->detail == XCB_NOTIFY_DETAIL_POINTER)
        return 0;
    return Type == XCB_FOCUS_IN ? 1 : -1;
}

namespace {

// The X server's time now: window managers refuse an activation stamped 0 or earlier than
// the user's last input elsewhere. A property change on a window of a connection of our
// own tells it (Qt's connection reads its events itself).
xcb_timestamp_t serverTimeNow()
{
    xcb_connection_t *Own = xcb_connect(nullptr, nullptr);
    xcb_timestamp_t Time = XCB_CURRENT_TIME;
    // xcb_connect returns an object even when it fails, so the error is asked for separately, and
    // the object still has to go through xcb_disconnect below.
    const xcb_screen_t *Screen =
        xcb_connection_has_error(Own) ? nullptr : xcb_setup_roots_iterator(xcb_get_setup(Own)).data;
    if (Screen) {
        const xcb_window_t W = xcb_generate_id(Own);
        const uint32_t Mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        // A tiny window that is never mapped. Its event mask is set at creation, so the property
        // change that follows is sure to be reported.
        xcb_create_window(Own, XCB_COPY_FROM_PARENT, W, Screen->root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &Mask);
        // Appending zero bytes leaves the value as it is but still makes the server send a
        // PropertyNotify, which carries its time.
        xcb_change_property(Own, XCB_PROP_MODE_APPEND, W, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
        xcb_flush(Own);
        // Ends at the first property event, or with null when the connection breaks; Time is then
        // still XCB_CURRENT_TIME.
        while (xcb_generic_event_t *Event = xcb_wait_for_event(Own)) {
            const bool Got = (Event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY;
            if (Got)
                Time = reinterpret_cast<xcb_property_notify_event_t *>(Event)->time;
            std::free(Event);
            if (Got)
                break;
        }
    }
    xcb_disconnect(Own);
    return Time;
}

} // namespace

uint32_t X11ActivateWindow(WId Window, const QByteArray &StartupId, uint32_t Time)
{
    xcb_connection_t *C = connection();
    if (!C || !Window)
        return Time;
    const xcb_intern_atom_cookie_t ActiveAsked = askAtom(C, "_NET_ACTIVE_WINDOW");
    const xcb_intern_atom_cookie_t StartupAsked = askAtom(C, "_NET_STARTUP_ID");
    const xcb_intern_atom_cookie_t Utf8Asked = askAtom(C, "UTF8_STRING");
    const xcb_atom_t Active = atomReply(C, ActiveAsked);
    const xcb_atom_t Startup = atomReply(C, StartupAsked);
    const xcb_atom_t Utf8 = atomReply(C, Utf8Asked);
    // Written before the activation message on the same connection, so the server handles the id
    // first.
    if (!StartupId.isEmpty() && Startup && Utf8)
        xcb_change_property(C, XCB_PROP_MODE_REPLACE, xcb_window_t(Window), Startup, Utf8, 8,
                            uint32_t(StartupId.size()), StartupId.constData());
    if (!Active)
        return Time;
    // A time passed in by the caller is kept, so only a first request pays for the extra
    // connection.
    if (Time == XCB_CURRENT_TIME)
        Time = serverTimeNow();
    xcb_client_message_event_t Message = {};
    Message.response_type = XCB_CLIENT_MESSAGE;
    Message.format = 32;
    Message.window = xcb_window_t(Window);
    Message.type = Active;
    Message.data.data32[0] = 2;
    Message.data.data32[1] = Time;
    // Sent to the root with both substructure masks, which is how a request reaches the window
    // manager. The data fields not set above stay 0.
    xcb_send_event(C, 0, rootWindow(C), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char *>(&Message));
    xcb_flush(C);
    return Time;
}

WId X11InputFocus()
{
    xcb_connection_t *C = connection();
    if (!C)
        return 0;
    xcb_get_input_focus_reply_t *R = xcb_get_input_focus_reply(C, xcb_get_input_focus(C), nullptr);
    // The values 0 and 1 stand for no focus and for focus following the pointer. Neither is a
    // window, so both give 0.
    const WId Focus = R && R->focus > XCB_INPUT_FOCUS_POINTER_ROOT ? WId(R->focus) : 0;
    std::free(R);
    return Focus;
}
