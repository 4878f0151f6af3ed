// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/ScreenMetrics.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>

namespace {

// The frame the window manager put around Window, or an empty one while unknown.
// Asked of the window itself: QWidget's copy of it can stay stale after the frame
// changed (seen after the title bar came back).
QMargins knownFrame(const QWidget *Window)
{
    if (!Window || !Window->isWindow() || !Window->isVisible() || !Window->windowHandle() ||
        Window->windowFlags().testFlag(Qt::FramelessWindowHint))
        return {};
    return Window->windowHandle()->frameMargins();
}

} // namespace

QScreen *ScreenOf(const QWidget *Window)
{
    if (!Window)
        return QGuiApplication::primaryScreen();
    // Where the window is now: the screen Qt keeps for it can lag behind a move made
    // before it was shown (a dialog centred on the screen under the mouse).
    const QWidget *TopLevel = Window->window();
    if (QScreen *Screen = QGuiApplication::screenAt(TopLevel->geometry().center()))
        return Screen;
    return TopLevel->screen();
}

QRect AvailableGeometryOf(const QWidget *Window)
{
    const QScreen *screen = ScreenOf(Window);
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

QRect OuterGeometry(const QWidget *Window)
{
    return Window->geometry().marginsAdded(knownFrame(Window));
}

QRect FullScreenArea()
{
    return AvailableGeometryOf(nullptr).adjusted(0, 0, 0, -CaptionHeight());
}

int CaptionHeight(const QWidget *Window)
{
    const QMargins frame = knownFrame(Window);
    if (frame.top() > frame.bottom())
        return frame.top() - frame.bottom();
    return QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
}

int FrameWidth(const QWidget *Window)
{
    const QMargins frame = knownFrame(Window);
    if (frame.left() > 0)
        return frame.left();
    return QApplication::style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
}
