#pragma once

#include <QRect>
#include <QWidget>

// The dotted outline that follows the mouse while a window is dragged: a screen-level
// window shaped to a one-pixel ring, so the rest stays see-through without a
// compositor. It takes neither focus nor input, and the window manager leaves it alone.
class TOutlineOverlay : public QWidget
{
    Q_OBJECT

public:
    TOutlineOverlay();

    // ScreenRect in screen coordinates: the outline is drawn along its edges.
    void Show(const QRect &ScreenRect);
    void Move(const QRect &ScreenRect);
    void Hide();

protected:
    void paintEvent(QPaintEvent *Event) override;

private:
    void place(const QRect &ScreenRect);
};
