// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QPainter;
class QWidget;

// The title bar of a top-level window, hidden and shown again.
//
// Without its title bar the window has no window-manager frame at all and keeps a
// one-pixel frame of its own: the window gets contents margins of ThinFrameWidth on
// every side and is that much larger, so its client area (contentsRect()) keeps its
// size and its place on the screen. The window paints the frame itself: its
// paintEvent calls PaintThinFrame when HasTitleBar is false. The outer height changes
// by the title bar height (with a one-pixel window-manager border; by what the
// window manager's frame takes otherwise).
//
// A fixed-size window (minimum size = maximum size) stays fixed at the new size.
// Works on hidden windows too; a visible one is shown again at once.

constexpr int ThinFrameWidth = 1;

bool HasTitleBar(const QWidget *Window);

// What stays in its place on the screen when the title bar goes or comes back: the
// client area (the window moves by the title bar's height) or the outer top left corner
// (only the height changes). A hidden window keeps its client area either way.
enum class TTitleKeep
{
    Client,
    Outer,
};

// No change when the window already is in that state.
void SetTitleBarVisible(QWidget *Window, bool Visible, TTitleKeep Keep = TTitleKeep::Client);

// Draws the one-pixel frame along the window's edges.
void PaintThinFrame(const QWidget *Window, QPainter &Painter);
