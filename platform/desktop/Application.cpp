// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/Application.h"

#include "core/Errors.h"
#include "core/Log.h"
#include "core/Version.h"

#include <QIconEngine>
#include <QMessageBox>
#include <QMetaObject>
#include <QPainter>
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

// A standard picture of the style, asked of it when first drawn. Every menu bar makes a
// hidden extension button whose picture Qt reads from files through each image plugin (GIF,
// ICO, JPEG and the libraries they link are loaded for it); the button shows only when the
// bar is too narrow for its menus. Every request goes to the style's own icon, so it looks
// the same.
class TStyleIconLater : public QIconEngine
{
public:
    TStyleIconLater(const QStyle *Style, QStyle::StandardPixmap Which, const QWidget *Widget)
        : m_style(Style), m_which(Which), m_widget(Widget)
    {
    }

    QPixmap pixmap(const QSize &Size, QIcon::Mode Mode, QIcon::State State) override
    {
        return icon().pixmap(Size, 1.0, Mode, State);
    }
    QPixmap scaledPixmap(const QSize &Size, QIcon::Mode Mode, QIcon::State State, qreal Scale) override
    {
        // Size is in device pixels here; the icon wants the logical size and the ratio.
        if (!(Scale > 1.0))
            return pixmap(Size, Mode, State);
        return icon().pixmap((QSizeF(Size) / Scale).toSize(), Scale, Mode, State);
    }
    void paint(QPainter *Painter, const QRect &Rect, QIcon::Mode Mode, QIcon::State State) override
    {
        icon().paint(Painter, Rect, Qt::AlignCenter, Mode, State);
    }
    QSize actualSize(const QSize &Size, QIcon::Mode Mode, QIcon::State State) override
    {
        // Without the application's ratio, which QIcon::actualSize would apply a second time.
        return icon().pixmap(Size, 1.0, Mode, State).size();
    }
    QList<QSize> availableSizes(QIcon::Mode Mode, QIcon::State State) override
    {
        return icon().availableSizes(Mode, State);
    }
    QString iconName() override { return icon().name(); }
    bool isNull() override { return false; }
    QIconEngine *clone() const override { return new TStyleIconLater(*this); }
    QString key() const override { return QStringLiteral("TStyleIconLater"); }

private:
    const QIcon &icon()
    {
        if (!m_asked && m_style) {
            m_asked = true;
            m_icon = m_style->standardIcon(m_which, nullptr, m_widget);
        }
        return m_icon;
    }

    QPointer<const QStyle> m_style;
    QStyle::StandardPixmap m_which;
    QPointer<const QWidget> m_widget; // its direction picks the picture
    bool m_asked = false;
    QIcon m_icon;
};

// The style chosen for the application, with its toolbar extension pictures asked for late.
class TApplicationStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    QIcon standardIcon(StandardPixmap Which, const QStyleOption *Option, const QWidget *Widget) const override
    {
        if (!Option && (Which == SP_ToolBarHorizontalExtensionButton || Which == SP_ToolBarVerticalExtensionButton))
            return QIcon(new TStyleIconLater(baseStyle(), Which, Widget));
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
