// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/BringToFront.h"

#include "core/Log.h"
#include "platform/desktop/x11/X11Desktop.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

void BringToFront(QWidget &Window, const QString &Token)
{
    const QString Platform = QGuiApplication::platformName();
    const bool X11 = Platform == QLatin1String("xcb") && Window.isVisible();
    if (X11) {
        // Qt's own activation carries the time of the program's last input, which window
        // managers refuse in favour of the user's input elsewhere since. Asked before Qt
        // maps the window out of the minimized state. Under Xwayland a compositor knows the
        // token as a startup id.
        X11ActivateWindow(Window.winId(), Token.toUtf8());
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
