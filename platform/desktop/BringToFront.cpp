#include "platform/desktop/BringToFront.h"

#include "core/Log.h"
#include "platform/desktop/x11/X11Desktop.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

void BringToFront(QWidget &Window, const QString &Token)
{
    Window.setWindowState(Window.windowState() & ~Qt::WindowMinimized);
    Window.show();
    Window.raise();
    const QString Platform = QGuiApplication::platformName();
    if (Platform.startsWith(QLatin1String("wayland")) && !Token.isEmpty()) {
        // Qt's activation request takes the token from there, and clears it.
        qputenv("XDG_ACTIVATION_TOKEN", Token.toUtf8());
    }
    Window.activateWindow();
    if (Platform == QLatin1String("xcb")) {
        // Under Xwayland a compositor knows the token as a startup id.
        X11ActivateWindow(Window.winId(), Token.toUtf8());
    }
    // Where the focus does not come, the window is at least marked as wanting the user.
    if (!Window.isActiveWindow())
        QApplication::alert(&Window, 0);
    qCDebug(lcUi) << "brought to front" << &Window << "token" << !Token.isEmpty();
}
