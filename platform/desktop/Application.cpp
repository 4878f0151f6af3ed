// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/Application.h"

#include "core/Errors.h"
#include "core/Log.h"
#include "core/Version.h"

#include <QMessageBox>
#include <QMetaObject>

#include <csignal>
#include <utility>

namespace {

TApplication::ErrorBoxFunction &errorBoxHook()
{
    static TApplication::ErrorBoxFunction hook;
    return hook;
}

} // namespace

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv)
{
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
