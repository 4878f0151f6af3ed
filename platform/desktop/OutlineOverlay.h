// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>
#include <QWidget>

// The dotted outline that follows the mouse while a window is dragged: a screen-level
// window that shows only a one-pixel ring. Where a compositing manager runs it is a
// translucent window whose inside is see-through; without one the X server cuts it to
// the ring (a shape mask), which is see-through without a compositor. The choice is
// made again at each Show, so a compositor started or stopped meanwhile is followed.
// It takes neither focus nor input, and the window manager leaves it alone.
class TOutlineOverlay : public QWidget
{
    Q_OBJECT

public:
    TOutlineOverlay();

    // ScreenRect in screen coordinates: the outline is drawn along its edges.
    void Show(const QRect &ScreenRect);
    void Move(const QRect &ScreenRect);
    void Hide();

    // Whether the outline is a translucent window (true) or a shaped one.
    bool Translucent() const { return m_translucent; }
    // Tests choose the kind themselves; the default asks the X server.
    void SetTranslucentForTest(int Value) { m_forced = Value; }

protected:
    void paintEvent(QPaintEvent *Event) override;

private:
    void place(const QRect &ScreenRect);
    void choose();

    bool m_translucent = false;
    int m_forced = -1; // -1: ask; 0 or 1: as given
};
