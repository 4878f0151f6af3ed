// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/OutlineOverlay.h"

#include "platform/desktop/x11/X11Desktop.h"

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
    choose();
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

void TOutlineOverlay::choose()
{
    const bool Translucent = m_forced >= 0 ? m_forced == 1 : X11CompositorRunning();
    if (Translucent == m_translucent && (Translucent || !mask().isEmpty()))
        return;
    // The kind of native window (its visual) is fixed when it is made: make it anew.
    if (isVisible())
        hide();
    if (testAttribute(Qt::WA_WState_Created))
        destroy();
    m_translucent = Translucent;
    // A composited screen shows the transparent pixels; a shape there would make some
    // compositors leave copies of the ring behind while it moves.
    setAttribute(Qt::WA_TranslucentBackground, Translucent);
    setAttribute(Qt::WA_NoSystemBackground, Translucent);
    clearMask();
}

void TOutlineOverlay::place(const QRect &ScreenRect)
{
    // A window cannot be empty; a degenerate outline is one pixel.
    QRect rect = ScreenRect.normalized();
    rect.setSize(rect.size().expandedTo(QSize(1, 1)));
    if (!m_translucent && (rect.size() != size() || mask().isEmpty())) {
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
    const QRegion Ring = QRegion(rect()).subtracted(QRegion(rect().adjusted(1, 1, -1, -1)));
    if (m_translucent) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    painter.setClipRegion(Ring);
    painter.fillRect(rect(), Qt::white);
    painter.fillRect(rect(), QBrush(Qt::black, Qt::Dense4Pattern));
}
