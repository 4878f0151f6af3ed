// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/Application.h"

#include "platform/desktop/IconLater.h"

#include "core/Errors.h"
#include "core/Log.h"
#include "core/Version.h"

#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QProxyStyle>

#include <csignal>
#include <utility>

namespace {

TApplication::ErrorBoxFunction &errorBoxHook()
{
    static TApplication::ErrorBoxFunction hook;
    return hook;
}

// The style chosen for the application, with its toolbar extension pictures asked for late.
class TApplicationStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    QIcon standardIcon(StandardPixmap Which, const QStyleOption *Option, const QWidget *Widget) const override
    {
        if (!Option && (Which == SP_ToolBarHorizontalExtensionButton || Which == SP_ToolBarVerticalExtensionButton)) {
            // Qt reads this picture from files through each image plugin (GIF, ICO, JPEG and
            // the libraries they link are loaded for it), for a button every menu bar makes
            // and shows only when the bar is too narrow for its menus.
            const QPointer<const QStyle> Style(baseStyle());
            const QPointer<const QWidget> For(Widget); // its direction picks the picture
            return QIcon(new TIconLater(
                [Style, Which, For] { return Style ? Style->standardIcon(Which, nullptr, For) : QIcon(); }));
        }
        return QProxyStyle::standardIcon(Which, Option, Widget);
    }
};

} // namespace

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    // The style Qt chose (or the one asked for with -style), inside ours; it owns it.
    setStyle(new TApplicationStyle(style()));
    // Under a file-size limit the kernel would kill the program in the middle of a save;
    // ignored, the write fails with EFBIG and the save reports it like any other failure.
    std::signal(SIGXFSZ, SIG_IGN);
    // The installed launcher's name: a Wayland compositor and the desktop match the windows to
    // the launcher and its icon by it.
    QGuiApplication::setDesktopFileName(ApplicationId());
}

bool TApplication::notify(QObject *Receiver, QEvent *Event)
{
    try {
        return QApplication::notify(Receiver, Event);
    } catch (const std::exception &Error) {
        QueueErrorBox(ErrorText(Error));
    }
    return false;
}

void TApplication::SetTitle(const QString &Title)
{
    QCoreApplication::setApplicationName(Title);
}

QString TApplication::Title()
{
    const QString name = QGuiApplication::applicationDisplayName();
    return name.isEmpty() ? QStringLiteral("Kestrun") : name;
}

QString TApplication::ErrorText(const std::exception &Error)
{
    return WithFullStop(::ErrorText(Error));
}

QString TApplication::WithFullStop(const QString &Message)
{
    if (Message.endsWith(QLatin1Char('.')))
        return Message;
    return Message + QLatin1Char('.');
}

void TApplication::ShowErrorBox(const QString &Message)
{
    const QString text = WithFullStop(Message);
    qCInfo(lcUi).noquote() << "error box" << Title() << "text:" << text;
    if (errorBoxHook()) {
        errorBoxHook()(Title(), text);
        return;
    }
    QMessageBox box(QMessageBox::Critical, Title(), text, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void TApplication::QueueErrorBox(const QString &Message)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) {
        qWarning("%s", qPrintable(WithFullStop(Message)));
        return;
    }
    QMetaObject::invokeMethod(
        app, [Message] { ShowErrorBox(Message); }, Qt::QueuedConnection);
}

void TApplication::SetErrorBoxHook(ErrorBoxFunction Hook)
{
    errorBoxHook() = std::move(Hook);
}
