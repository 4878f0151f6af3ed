// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/BringToFront.h"

#include "core/Log.h"
#include "platform/desktop/x11/X11Desktop.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdint>

namespace {

constexpr int RetryIntervalMs = 200;
constexpr int RetryCount = 50;

// A window manager may drop an activation without a word: GNOME Shell ignores one that
// comes while its overview or one of its menus holds the input (a second start from the
// overview, a click on the notification in its list) and does not take it up later. The
// request is sent again, with the time it was first sent with so that the user's input
// to a window since still outranks it, for ten seconds at most, until the window has (or
// had) the focus. Once the focus goes from the window that had it to another one (another
// program's, or a modal window of ours the window hands it to), it is left there. While
// the shell holds the input no window has the focus; which one gets it back after is the
// window manager's to rank by the times.
class TActivationRetry : public QObject, public QAbstractNativeEventFilter
{
public:
    TActivationRetry(QWidget &Window, uint32_t Time, WId FocusBefore)
        : QObject(&Window), m_window(Window), m_time(Time), m_focusBefore(FocusBefore)
    {
        connect(&m_timer, &QTimer::timeout, this, &TActivationRetry::tick);
        m_timer.start(RetryIntervalMs);
        qApp->installNativeEventFilter(this);
    }

    ~TActivationRetry() override { qApp->removeNativeEventFilter(this); }

    // The focus it got for a moment counts too: the user may have moved on at once.
    bool nativeEventFilter(const QByteArray &EventType, void *Message, qintptr *) override
    {
        if (X11FocusChange(EventType, Message, m_window.winId()) == 1)
            m_focused = true;
        return false;
    }

    // The latest request alone is sent again: one for a window and then its modal box
    // leaves the box in front.
    static QPointer<TActivationRetry> &Pending()
    {
        static QPointer<TActivationRetry> Retry;
        return Retry;
    }

private:
    void tick()
    {
        const WId Id = m_window.winId();
        const WId Focus = X11InputFocus();
        const bool Moved = m_focusBefore != 0 && Focus != 0 && Focus != m_focusBefore;
        if (m_focused || !m_window.isVisible() || Focus == Id || Moved || ++m_tries > RetryCount) {
            m_timer.stop();
            deleteLater();
            return;
        }
        X11ActivateWindow(Id, {}, m_time);
        qCDebug(lcUi) << "activation asked again" << &m_window;
    }

    QWidget &m_window;
    const uint32_t m_time;
    const WId m_focusBefore;
    QTimer m_timer;
    int m_tries = 0;
    bool m_focused = false;
};

} // namespace

void BringToFront(QWidget &Window, const QString &Token)
{
    const QString Platform = QGuiApplication::platformName();
    const bool X11 = Platform == QLatin1String("xcb") && Window.isVisible();
    if (X11) {
        // Qt's own activation carries the time of the program's last input, which window
        // managers refuse in favour of the user's input elsewhere since. Asked before Qt
        // maps the window out of the minimized state. Under Xwayland a compositor knows the
        // token as a startup id.
        const WId FocusBefore = X11InputFocus();
        const uint32_t Time = X11ActivateWindow(Window.winId(), Token.toUtf8());
        delete TActivationRetry::Pending();
        if (Time != 0)
            TActivationRetry::Pending() = new TActivationRetry(Window, Time, FocusBefore);
    }
    Window.setWindowState(Window.windowState() & ~Qt::WindowMinimized);
    Window.show();
    if (!X11) {
        // On X11 the activation raises it: a raise request of its own right after it
        // can only compete with it.
        Window.raise();
        // Qt's activation request takes the token from there, and clears it.
        if (Platform.startsWith(QLatin1String("wayland")) && !Token.isEmpty())
            qputenv("XDG_ACTIVATION_TOKEN", Token.toUtf8());
        Window.activateWindow();
        // Where the focus does not come, the window is at least marked as wanting the user.
        if (!Window.isActiveWindow())
            QApplication::alert(&Window, 0);
    }
    qCDebug(lcUi) << "brought to front" << &Window << "token" << !Token.isEmpty();
}
