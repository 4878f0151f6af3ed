// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/TitleBar.h"

#include "platform/desktop/ScreenMetrics.h"
#include "core/Log.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <QWindow>

namespace {

// Showing a window again with another frame lets the window manager place it anew
// (and Qt reports passing positions meanwhile). This puts the window back where its
// client area was until the new frame has settled there, and then lets go, so that
// it never fights a later move.
class ClientKeeper : public QObject
{
public:
    ClientKeeper(QWidget *Window, QPoint Wanted) : QObject(Window), m_window(Window), m_wanted(Wanted)
    {
        setObjectName(keeperName());
        Window->installEventFilter(this);
        // Whatever the window manager does, stop watching soon.
        QTimer::singleShot(1500, this, [this] { deleteLater(); });
    }

    static ClientKeeper *of(const QWidget *Window)
    {
        return static_cast<ClientKeeper *>(
            Window->findChild<QObject *>(keeperName(), Qt::FindDirectChildrenOnly));
    }

    QPoint wanted() const { return m_wanted; }

    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Watched == m_window && (Event->type() == QEvent::Move || Event->type() == QEvent::Show))
            check();
        return false;
    }

private:
    static QString keeperName() { return QStringLiteral("kestrun_client_keeper"); }

    void check()
    {
        const QRect place = m_window->geometry();
        qCDebug(lcUi) << "settling" << place << "wanted" << m_wanted;
        if (place.topLeft() == m_wanted) {
            const QWindow *handle = m_window->windowHandle();
            const bool frameKnown = !HasTitleBar(m_window) || (handle && !handle->frameMargins().isNull());
            if (frameKnown)
                deleteLater();
            return;
        }
        if (++m_corrections > 4) {
            deleteLater();
            return;
        }
        m_window->setGeometry(QRect(m_wanted, place.size()));
    }

    QWidget *m_window;
    QPoint m_wanted;
    int m_corrections = 0;
};

void restoreActivation(QWidget *Window)
{
    if (Window->isVisible() && QGuiApplication::focusWindow() == Window->windowHandle() &&
        QApplication::activeWindow() != Window)
        QApplication::setActiveWindow(Window);
}

const char *framePropertyName()
{
    return "kestrun_title_frame";
}

} // namespace

bool HasTitleBar(const QWidget *Window)
{
    return Window && !Window->windowFlags().testFlag(Qt::FramelessWindowHint);
}

void SetTitleBarVisible(QWidget *Window, bool Visible, TTitleKeep Keep)
{
    if (!Window || !Window->isWindow() || HasTitleBar(Window) == Visible)
        return;

    // While an earlier toggle is still settling, the place it wanted is the real one.
    QRect outer = Window->geometry();
    if (ClientKeeper *earlier = ClientKeeper::of(Window)) {
        outer.moveTopLeft(earlier->wanted());
        delete earlier;
    }
    const QMargins thin(ThinFrameWidth, ThinFrameWidth, ThinFrameWidth, ThinFrameWidth);
    const QMargins margins = Window->contentsMargins();
    const QRect client = outer.marginsRemoved(margins);
    const QMargins newMargins = Visible ? margins - thin : margins + thin;
    QRect target = client.marginsAdded(newMargins);
    const bool fixed = Window->minimumSize() == Window->maximumSize();
    const bool wasVisible = Window->isVisible();
    const bool wasActive = Window->isActiveWindow();
    if (Keep == TTitleKeep::Outer && wasVisible) {
        // The window manager's frame, known while it is there, is remembered for the way back.
        const QWindow *handle = Window->windowHandle();
        const QMargins frame = handle ? handle->frameMargins() : QMargins();
        if (!Visible) {
            Window->setProperty(framePropertyName(), QVariant::fromValue(frame));
            target.moveTopLeft(outer.topLeft() - QPoint(frame.left(), frame.top()));
        } else {
            const QVariant known = Window->property(framePropertyName());
            // Never framed yet: the style's idea of a frame.
            const QMargins back = known.isValid() && !known.value<QMargins>().isNull()
                                      ? known.value<QMargins>()
                                      : QMargins(FrameWidth(), CaptionHeight() + FrameWidth(), 0, 0);
            target.moveTopLeft(outer.topLeft() + QPoint(back.left(), back.top()));
        }
    }
    qCDebug(lcUi) << "title bar" << Visible << "client" << client << "window" << target;

    // This hides the window; Qt then keeps a position measured with the old frame.
    Window->setWindowFlag(Qt::FramelessWindowHint, !Visible);
    Window->setContentsMargins(newMargins);
    if (fixed)
        Window->setFixedSize(target.size());
    // The client rectangle, not the outer position: it does not depend on a frame
    // that is not known yet.
    Window->setGeometry(target);
    if (wasVisible) {
        Window->show();
        new ClientKeeper(Window, target.topLeft());
        if (wasActive) {
            // Hiding dropped the window's activation, but the window system's focus never
            // left it, so no activation comes back: without one nothing has the focus and
            // every focus cue is gone while keys still arrive.
            restoreActivation(Window);
            QTimer::singleShot(0, Window, [Window] { restoreActivation(Window); });
        }
    }
    Window->update();
}

void PaintThinFrame(const QWidget *Window, QPainter &Painter)
{
    Painter.save();
    Painter.setPen(QPen(Window->palette().color(QPalette::WindowText), 0));
    Painter.setBrush(Qt::NoBrush);
    Painter.drawRect(Window->rect().adjusted(0, 0, -1, -1));
    Painter.restore();
}
