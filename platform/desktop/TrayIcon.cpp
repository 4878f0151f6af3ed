// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/TrayIcon.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QtGui/qguiapplication_platform.h>
#include <QMetaObject>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <utility>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>
#include <xcb/xinput.h>

namespace {

// The input extension as libxcb-xinput names it. Only its opcode is wanted here, so the
// library itself (loaded and relocated at every start) is not linked: its header is enough.
xcb_extension_t InputExtension = {"XInputExtension", 0};

// Qt's icon in an XEmbed notification area is a window of its own, and while an
// application-modal window is open Qt drops the input of every other window before it
// becomes an event: the icon would be dead. The left and the context presses on it are
// read from the X event stream then (Qt delivers them itself otherwise).
class TModalPressFilter : public QAbstractNativeEventFilter
{
public:
    TModalPressFilter(QObject *Receiver, std::function<void()> OnPress, std::function<void()> OnContext)
        : m_receiver(Receiver), m_onPress(std::move(OnPress)), m_onContext(std::move(OnContext))
    {
        // Qt reads the pointer through the input extension when the server has it. The
        // question is sent now and its answer read at the first extension event, when it is
        // long there: the start waits for no round trip.
        auto *X11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        m_connection = X11 ? X11->connection() : nullptr;
        if (m_connection)
            xcb_prefetch_extension_data(m_connection, &InputExtension);
    }

    bool nativeEventFilter(const QByteArray &Type, void *Message, qintptr *) override
    {
        if (Type != "xcb_generic_event_t")
            return false;
        const auto *Event = static_cast<const xcb_generic_event_t *>(Message);
        xcb_window_t Window = 0;
        uint32_t Button = 0;
        switch (Event->response_type & 0x7f) {
        case XCB_BUTTON_PRESS: {
            const auto *Press = static_cast<const xcb_button_press_event_t *>(Message);
            Window = Press->event;
            Button = Press->detail;
            break;
        }
        case XCB_GE_GENERIC: {
            const auto *Generic = static_cast<const xcb_ge_generic_event_t *>(Message);
            if (inputOpcode() < 0 || Generic->extension != m_inputOpcode ||
                Generic->event_type != XCB_INPUT_BUTTON_PRESS)
                return false;
            const auto *Press = static_cast<const xcb_input_button_press_event_t *>(Message);
            Window = Press->event;
            Button = Press->detail;
            break;
        }
        default:
            return false;
        }
        if (Button != XCB_BUTTON_INDEX_1 && Button != XCB_BUTTON_INDEX_3)
            return false;
        const QWindow *Modal = QGuiApplication::modalWindow();
        if (!Modal || Modal->modality() != Qt::ApplicationModal || !IsIconWindow(Window))
            return false;
        // Out of the event dispatch: the press shows and raises windows.
        // Queued on the icon itself, so a press still queued when the icon goes is dropped.
        QMetaObject::invokeMethod(m_receiver, Button == XCB_BUTTON_INDEX_1 ? m_onPress : m_onContext,
                                  Qt::QueuedConnection);
        return false;
    }

private:
    int inputOpcode()
    {
        if (m_inputOpcode == Unknown) {
            m_inputOpcode = -1;
            const xcb_query_extension_reply_t *Reply =
                m_connection ? xcb_get_extension_data(m_connection, &InputExtension) : nullptr;
            if (Reply && Reply->present)
                m_inputOpcode = Reply->major_opcode;
        }
        return m_inputOpcode;
    }

    static bool IsIconWindow(xcb_window_t Window)
    {
        const QWidget *Widget = QWidget::find(static_cast<WId>(Window));
        return Widget && qstrcmp(Widget->metaObject()->className(), "QSystemTrayIconSys") == 0;
    }

    QObject *m_receiver;
    std::function<void()> m_onPress;
    std::function<void()> m_onContext;
    static constexpr int Unknown = -2;
    xcb_connection_t *m_connection = nullptr;
    int m_inputOpcode = Unknown; // -1: the server has no input extension
};

} // namespace

TTrayIcon::TTrayIcon(const QIcon &Icon, QObject *Parent) : QObject(Parent), m_icon(Icon)
{
    SetToolTip(QStringLiteral("Kestrun"));
    connect(&m_icon, &QSystemTrayIcon::activated, this, &TTrayIcon::onActivated);
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        m_modalPresses = std::make_unique<TModalPressFilter>(
            this, [this] { emit mouseMessage(LeftButtonDown); }, [this] { popUpMenu(); });
        QCoreApplication::instance()->installNativeEventFilter(m_modalPresses.get());
    }
}

TTrayIcon::~TTrayIcon()
{
    if (m_modalPresses && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(m_modalPresses.get());
}

bool TTrayIcon::Available()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TTrayIcon::Add()
{
    // Qt keeps the icon and embeds it when a notification area appears later.
    if (!m_icon.isVisible())
        m_icon.show();
}

void TTrayIcon::Remove()
{
    m_icon.hide();
}

void TTrayIcon::SetMenu(QMenu *Menu)
{
    m_icon.setContextMenu(Menu);
}

void TTrayIcon::SetToolTip(const QString &Text)
{
    if (m_tip == Text)
        return;
    m_tip = Text;
    m_icon.setToolTip(Text);
}

void TTrayIcon::popUpMenu()
{
    // Qt opens the menu itself on the context button, except while a modal window
    // blocks the icon.
    if (QMenu *Menu = m_icon.contextMenu())
        Menu->popup(QCursor::pos());
}

bool TTrayIcon::IsAdded() const
{
    return m_icon.isVisible();
}

void TTrayIcon::onActivated(QSystemTrayIcon::ActivationReason Reason)
{
    // Trigger is the left press; releases, double-clicks and the context button are
    // ignored, as the main window ignores every other mouse message.
    if (Reason == QSystemTrayIcon::Trigger)
        emit mouseMessage(LeftButtonDown);
}
