// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QWindow>

#include <cstdint>

// What the X11 desktop the program runs on does, asked of the X server. On another
// platform (Wayland, offscreen) every answer is the empty one.

// Whether a compositing manager runs (it owns the _NET_WM_CM_S<screen> selection):
// then a window's transparent pixels show what is below it.
bool X11CompositorRunning();

// The window manager's name (_NET_WM_NAME of its _NET_SUPPORTING_WM_CHECK window),
// empty without one.
QString X11WindowManagerName();

// Whether the window manager ignores where the program moves its windows (Wayland
// itself, and the X11 side of wlroots compositors such as sway): a drag is then handed
// to it. Tests can fix the answer (0 or 1; -1 asks again).
bool WindowManagerIgnoresMoves();
void SetWindowManagerIgnoresMovesForTest(int Value);

// Sets or clears the ICCCM urgency hint (WM_HINTS) of an X11 window, which panels and
// window managers show as a window that wants the user; nothing elsewhere.
void X11SetUrgencyHint(WId Window, bool Urgent);

// Writes the urgency hint again, set: wlroots compositors (sway) drop a hint that came
// before they showed the window, and read it again only at a change.
void X11RenewUrgencyHint(WId Window);

// Whether an X11 event, as a native event filter sees it, is a change of Window's
// _NET_WM_STATE, which window managers write as they take a window in and show it.
bool X11WindowStateChanged(const QByteArray &EventType, void *Message, WId Window);

// What an X11 event, as a native event filter sees it, says of Window's keyboard focus:
// 1 it got the focus, -1 it lost it, 0 neither (another event or window, or the passing
// focus changes of a keyboard grab, which Qt ignores too).
int X11FocusChange(const QByteArray &EventType, void *Message, WId Window);

// Asks the window manager to show and focus an X11 window as a pager or task bar does:
// _NET_ACTIVE_WINDOW with source 2 and the server's time, which focus-stealing rules let
// through where a request stamped 0 or with an older time is refused; its startup id is set
// to StartupId first when one is given. Time 0 takes the server's time now; a request sent
// again passes the time it was first sent with. Returns the time sent (0 elsewhere).
uint32_t X11ActivateWindow(WId Window, const QByteArray &StartupId = {}, uint32_t Time = 0);

// The window that has the keyboard focus on the X server (0 for none, or elsewhere).
WId X11InputFocus();
