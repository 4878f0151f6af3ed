// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QWidget;

// Brings a window back to the user, from another program or the notification server:
// out of the minimized state, shown, raised and given the focus. On X11 the window
// manager is asked as a pager asks, which focus-stealing rules let through. On Wayland
// the compositor gives the focus only with an activation token (the notification
// server's for its click, the launcher's for a second start); without one, or where it
// is refused, the window asks for attention. Token may be empty.
void BringToFront(QWidget &Window, const QString &Token = {});
