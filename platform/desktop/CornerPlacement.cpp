// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/CornerPlacement.h"

#include "platform/desktop/ScreenMetrics.h"
#include "platform/desktop/TitleBar.h"
#include "core/Log.h"

#include <algorithm>

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

QPoint CornerPosition(const QRect &Available, const QSize &Outer, int Caption, QPoint Current, bool AnchorRight,
                      bool AnchorBottom)
{
    QPoint Place = Current;
    if (AnchorRight)
        Place.setX(Available.x() + Available.width() - Outer.width());
    if (AnchorBottom)
        Place.setY(Available.y() + Available.height() - Caption - Outer.height());
    return Place;
}

namespace {

// Where a window manager that keeps frames inside Area puts an outer rectangle of Size
// placed at Placed: moved in by what sticks out, its top-left kept when it is larger.
QPoint PulledInside(QPoint Placed, const QSize &Size, const QRect &Area)
{
    const auto Pull = [](int At, int Length, int First, int AreaLength) {
        return std::max(First, std::min(At, First + AreaLength - Length));
    };
    return {Pull(Placed.x(), Size.width(), Area.x(), Area.width()),
            Pull(Placed.y(), Size.height(), Area.y(), Area.height())};
}

} // namespace

CornerStep CornerDecision(const QRect &Client, const QMargins &Frame, QPoint Placed, const QRect &Screen,
                          const QRect &Free)
{
    if (Frame.isNull())
        return CornerStep::Wait;
    const QRect Outer = Client.marginsAdded(Frame);
    if (Outer.topLeft() == Placed)
        return CornerStep::Place;
    // Framed, but the client's move under the frame has not reached Qt yet.
    if (Client.topLeft() == Placed)
        return CornerStep::Wait;
    for (const QRect &Area : {Screen, Free})
        if (!Area.isEmpty() && Outer.topLeft() == PulledInside(Placed, Outer.size(), Area))
            return CornerStep::Place;
    return CornerStep::Leave;
}

namespace {

constexpr int PollMs = 20;
constexpr int GiveUpMs = 3000;

class CornerKeeper : public QObject
{
public:
    CornerKeeper(QWidget *Window, QPoint Placed, bool Right, bool Bottom)
        : QObject(Window), m_window(Window), m_placed(Placed), m_right(Right), m_bottom(Bottom)
    {
        // The frame arrives some time after the window is mapped, without an event of its own.
        connect(&m_poll, &QTimer::timeout, this, &CornerKeeper::check);
        m_poll.start(PollMs);
        QTimer::singleShot(GiveUpMs, this, [this] { deleteLater(); });
    }

private:
    void check()
    {
        const QWindow *Handle = m_window->windowHandle();
        if (!m_window->isVisible() || !Handle)
            return;
        // A window without a title bar has no frame from the window manager to learn.
        if (!HasTitleBar(m_window))
            return;
        const QMargins Frame = Handle->frameMargins();
        const QScreen *Screen = ScreenOf(m_window);
        const CornerStep Step =
            CornerDecision(m_window->geometry(), Frame, m_placed, Screen ? Screen->geometry() : QRect(),
                           AvailableGeometryOf(m_window));
        if (Step == CornerStep::Wait)
            return;
        m_poll.stop();
        deleteLater();
        if (Step == CornerStep::Leave) {
            qCDebug(lcUi) << "corner: window moved meanwhile" << OuterGeometry(m_window) << "placed"
                          << m_placed;
            return;
        }
        const QSize Outer = m_window->size().grownBy(Frame);
        const QPoint Place = CornerPosition(AvailableGeometryOf(m_window), Outer, CaptionHeight(m_window),
                                            m_placed, m_right, m_bottom);
        const QPoint Now = m_window->geometry().marginsAdded(Frame).topLeft();
        qCDebug(lcUi) << "corner: frame" << Frame << "client" << m_window->geometry() << "placed" << m_placed
                      << "now" << Now << "to" << Place;
        if (Place != Now)
            m_window->move(Place);
    }

    QPointer<QWidget> m_window;
    QPoint m_placed;
    bool m_right, m_bottom;
    QTimer m_poll;
};

} // namespace

void KeepInCorner(QWidget *Window, QPoint Placed, bool AnchorRight, bool AnchorBottom)
{
    if (!Window || (!AnchorRight && !AnchorBottom))
        return;
    // Wayland places windows itself; offscreen windows never get a frame.
    const QString Platform = QGuiApplication::platformName();
    if (Platform != QLatin1String("xcb"))
        return;
    new CornerKeeper(Window, Placed, AnchorRight, AnchorBottom);
}
