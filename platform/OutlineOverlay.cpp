#include "platform/OutlineOverlay.h"

#include <QPainter>
#include <QRegion>

TOutlineOverlay::TOutlineOverlay()
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void TOutlineOverlay::Show(const QRect &ScreenRect)
{
    place(ScreenRect);
    show();
    raise();
}

void TOutlineOverlay::Move(const QRect &ScreenRect)
{
    place(ScreenRect);
}

void TOutlineOverlay::Hide()
{
    hide();
}

void TOutlineOverlay::place(const QRect &ScreenRect)
{
    // A window cannot be empty; a degenerate outline is one pixel.
    QRect rect = ScreenRect.normalized();
    rect.setSize(rect.size().expandedTo(QSize(1, 1)));
    if (rect.size() != size() || mask().isEmpty()) {
        const QRect local(QPoint(0, 0), rect.size());
        // Only the ring is part of the window.
        setMask(QRegion(local).subtracted(QRegion(local.adjusted(1, 1, -1, -1))));
    }
    setGeometry(rect);
}

void TOutlineOverlay::paintEvent(QPaintEvent *)
{
    // Alternate dark and light pixels, so the outline shows on any background.
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.fillRect(rect(), QBrush(Qt::black, Qt::Dense4Pattern));
}
