// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>

class QScreen;
class QWidget;

// Sizes of the desktop and of window frames, in pixels.

// The screen a window is on: the one under the middle of its top-level window, the primary
// screen for none; null only while there is no screen at all.
QScreen *ScreenOf(const QWidget *Window);

// The free area (less panels and docks) of the screen Window is on, of the primary screen
// for none.
QRect AvailableGeometryOf(const QWidget *Window);

// The full-screen client area: the primary screen's available geometry, where it is
// (a dock on the left or a bar on top moves its origin), its height less the title bar
// height (the room a framed window's client area can take).
QRect FullScreenArea();

// The title bar height. For a top-level window the window manager has framed, the
// real one: its top frame margin less its bottom one. Otherwise, and before the
// frame is known, the style's title bar height.
int CaptionHeight(const QWidget *Window = nullptr);

// The width of a window frame's side, from the window manager once a framed window
// is shown, otherwise the style's frame width.
int FrameWidth(const QWidget *Window = nullptr);

// A top-level window's outer rectangle on the screen, its frame included once the
// window manager has framed it (the window itself before that). Use this rather
// than QWidget::frameGeometry(), which can keep a stale frame.
QRect OuterGeometry(const QWidget *Window);
