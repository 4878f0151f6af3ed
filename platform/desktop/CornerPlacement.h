// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// A window placed at the right or bottom edge of the full-screen client area before it
// had a frame was placed with the style's idea of the frame. Once the window manager has
// framed it, this moves it so its real outer edges sit there: flush on every window
// manager, whatever its title bar height.

// Where a window of outer size Outer goes: its right edge at the available area's right
// (AnchorRight), its bottom at the available area's bottom less the title bar height
// Caption (AnchorBottom), the other coordinate kept from Current.
QPoint CornerPosition(const QRect &Available, const QSize &Outer, int Caption, QPoint Current, bool AnchorRight,
                      bool AnchorBottom);

// What the keeper does on a look at a window it placed at Placed (the outer top-left):
// wait for the frame, put it in the corner, or leave it where someone else moved it.
// Client is the client area as Qt knows it, Frame the frame's margins (null until known).
// Qt can learn the margins before the client's new place under the frame: a client still
// at Placed is waited for, not taken for a move. A window manager that pulls a frame
// sticking out of the screen (Screen) or of the free area (Free) back inside, by no more
// than it sticks out, made its own adjustment: that is no move by the user either.
enum class CornerStep { Wait, Place, Leave };
CornerStep CornerDecision(const QRect &Client, const QMargins &Frame, QPoint Placed, const QRect &Screen,
                          const QRect &Free);

// Watches Window (placed with move() at Placed, not shown yet or just shown) until its
// frame is known, then moves it by CornerPosition with the real frame, unless something
// else moved it meanwhile. Gives up after a few seconds, and at once where the platform
// places windows itself or no anchor is asked for.
void KeepInCorner(QWidget *Window, QPoint Placed, bool AnchorRight, bool AnchorBottom);
