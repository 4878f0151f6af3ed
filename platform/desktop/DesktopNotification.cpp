// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/DesktopNotification.h"

#include "platform/desktop/BringToFront.h"
#include "platform/desktop/MessageBoxes.h"

#include "core/Log.h"
#include "core/Snooze.h"
#include "core/Version.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <utility>

#include <optional>
#include <set>

namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
const QString Interface = QStringLiteral("org.freedesktop.Notifications");
// A server that does not answer within this is taken for none.
constexpr int CallTimeoutMs = 2000;
// The keys of the actions that answer the box.
const QString SnoozeAction = QStringLiteral("snooze");
const QString OkAction = QStringLiteral("ok");

// The icon's pixels as the "image-data" hint (iiibiiay), so the picture shows even
// where the program's icon is not installed in the icon theme.
QVariant imageData(const QIcon &Icon)
{
    const QImage Image = Icon.pixmap(QSize(48, 48)).toImage().convertToFormat(QImage::Format_RGBA8888);
    if (Image.isNull())
        return {};
    QDBusArgument Arg;
    Arg.beginStructure();
    Arg << Image.width() << Image.height() << int(Image.bytesPerLine()) << true << 8 << 4
        << QByteArray(reinterpret_cast<const char *>(Image.constBits()), Image.sizeInBytes());
    Arg.endStructure();
    return QVariant::fromValue(Arg);
}

} // namespace

// Lives on until the notification is withdrawn, which can be after its alarm has gone:
// the server may answer late.
class TNotificationPost : public QObject
{
    Q_OBJECT

public:
    TNotificationPost(const QString &Text, const QDBusConnection &Bus, int32_t SnoozeMinutes)
        : m_bus(Bus), m_text(Text), m_snooze(SnoozeMinutes)
    {
        Live().insert(this);
        qApp->installEventFilter(this);
        if (!m_bus.isConnected())
            return;
        // The capabilities say whether the body is read as markup, which the message must not be.
        QDBusMessage Ask = QDBusMessage::createMethodCall(Service, Path, Interface,
                                                          QStringLiteral("GetCapabilities"));
        watch(m_bus.asyncCall(Ask, CallTimeoutMs), &TNotificationPost::capabilitiesArrived);
    }

    ~TNotificationPost() override { Live().erase(this); }

    static std::set<TNotificationPost *> &Live()
    {
        static std::set<TNotificationPost *> Posts;
        return Posts;
    }

    // The program ends without returning to its event loop: a notification whose id
    // is still on its way is waited for (within the call's timeout) and closed.
    bool WithdrawNow()
    {
        qApp->removeEventFilter(this);
        // A close sent a moment ago, as its box went, may still wait to leave too.
        const bool Sent = m_bus.isConnected();
        if (m_id == 0 && m_notifyCall) {
            QDBusPendingReply<uint> Reply = *m_notifyCall;
            Reply.waitForFinished();
            if (Reply.isValid())
                m_id = Reply.value();
        }
        m_notifyCall.reset();
        m_withdrawn = true;
        if (m_id != 0)
            close();
        return Sent;
    }

    const QDBusConnection &Bus() const { return m_bus; }

    void Withdraw()
    {
        qApp->removeEventFilter(this);
        m_withdrawn = true;
        if (m_id != 0)
            close();
        if (m_pending == 0)
            deleteLater();
    }

    // A line added while the notification is up replaces it with the longer text.
    void AddLine(const QString &Line)
    {
        m_text += QStringLiteral("\n\n") + Line;
        if (m_withdrawn || !m_known)
            return;
        if (m_id != 0)
            notify();
        else
            m_resend = true;
    }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        // The box shown first after the alarm fired is its box.
        if (Event->type() == QEvent::Show) {
            auto *Box = qobject_cast<QMessageBox *>(Watched);
            if (Box && Box->isWindow() && Box->windowTitle() == AlarmBoxCaption()) {
                qApp->removeEventFilter(this);
                m_box = Box;
                // Until it gets the focus, which may never come under a full-screen window.
                if (QWindow *Handle = Box->windowHandle()) {
                    Handle->alert(0);
                    qCDebug(lcUi) << "box asks for attention" << Handle->isActive();
                }
            }
        }
        return false;
    }

private slots:
    // Sent just before the action: the compositor's leave to give the box the focus.
    void activationToken(uint Id, const QString &Token)
    {
        if (Id == m_id && !m_withdrawn)
            m_token = Token;
    }

    void actionInvoked(uint Id, const QString &Action)
    {
        if (Id != m_id || m_withdrawn)
            return;
        // The box's own buttons answer it, so that it ends as if clicked there.
        if (Action == SnoozeAction || Action == OkAction) {
            m_token.clear();
            auto *Box = qobject_cast<QMessageBox *>(m_box.data());
            if (!Box)
                return;
            QAbstractButton *Button = Action == OkAction
                                          ? Box->button(QMessageBox::Ok)
                                          : Box->findChild<QPushButton *>(QStringLiteral("kestrun_snooze"));
            qCInfo(lcUi).noquote() << "notification answers the box:" << Action;
            if (Button)
                Button->click();
            return;
        }
        // A click on the notification brings the box back, wherever it went.
        if (m_box)
            BringToFront(*m_box, m_token);
        m_token.clear();
    }

private:
    void watch(const QDBusPendingCall &Call, void (TNotificationPost::*Then)(const QDBusMessage &))
    {
        ++m_pending;
        auto *Watcher = new QDBusPendingCallWatcher(Call, this);
        connect(Watcher, &QDBusPendingCallWatcher::finished, this, [this, Then](QDBusPendingCallWatcher *W) {
            W->deleteLater();
            --m_pending;
            (this->*Then)(W->reply());
            if (m_withdrawn && m_pending == 0)
                deleteLater();
        });
    }

    void capabilitiesArrived(const QDBusMessage &Reply)
    {
        if (Reply.type() != QDBusMessage::ReplyMessage) {
            // No server on the bus: nothing to post.
            qCDebug(lcUi).noquote() << "no notification server:" << Reply.errorMessage();
            return;
        }
        if (m_withdrawn)
            return;
        const QStringList Capabilities = Reply.arguments().value(0).toStringList();
        m_markup = Capabilities.contains(QStringLiteral("body-markup"));
        m_actions = Capabilities.contains(QStringLiteral("actions"));
        if (m_actions) {
            m_bus.connect(Service, Path, Interface, QStringLiteral("ActivationToken"), this,
                          SLOT(activationToken(uint, QString)));
            m_bus.connect(Service, Path, Interface, QStringLiteral("ActionInvoked"), this,
                          SLOT(actionInvoked(uint, QString)));
        }
        m_known = true;
        notify();
    }

    void notify()
    {
        QString Body = m_text;
        if (m_markup)
            Body = Body.toHtmlEscaped();
        QVariantMap Hints;
        Hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(2)));
        Hints.insert(QStringLiteral("desktop-entry"), ApplicationId());
        const QVariant Image = imageData(QGuiApplication::windowIcon());
        if (Image.isValid())
            Hints.insert(QStringLiteral("image-data"), Image);
        QStringList Actions;
        if (m_actions)
            Actions << QStringLiteral("default") << QStringLiteral("Show");
        if (m_actions && m_snooze > 0)
            Actions << SnoozeAction << SnoozeCaption(m_snooze) << OkAction << QStringLiteral("OK");
        QDBusMessage Notify = QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("Notify"));
        // Never expires: it goes when the box is closed.
        Notify << QStringLiteral("Kestrun") << m_id << ApplicationId() << AlarmBoxCaption() << Body
               << Actions << Hints << int(0);
        const QDBusPendingCall Call = m_bus.asyncCall(Notify, CallTimeoutMs);
        m_notifyCall = Call;
        watch(Call, &TNotificationPost::posted);
    }

    void posted(const QDBusMessage &Reply)
    {
        m_notifyCall.reset();
        if (Reply.type() != QDBusMessage::ReplyMessage) {
            qCInfo(lcUi).noquote() << "notification not posted:" << Reply.errorMessage();
            return;
        }
        m_id = Reply.arguments().value(0).toUInt();
        qCDebug(lcUi) << "notification posted, id" << m_id;
        if (m_withdrawn)
            close();
        else if (std::exchange(m_resend, false))
            notify();
    }

    void close()
    {
        QDBusMessage Close =
            QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("CloseNotification"));
        Close << m_id;
        m_bus.call(Close, QDBus::NoBlock);
        m_id = 0;
    }

    QDBusConnection m_bus;
    QString m_text;
    int32_t m_snooze = 0;
    QString m_token;
    QPointer<QWidget> m_box;
    uint m_id = 0;
    std::optional<QDBusPendingCall> m_notifyCall;
    int m_pending = 0;
    bool m_withdrawn = false;
    bool m_known = false; // the server's capabilities
    bool m_markup = false;
    bool m_actions = false;
    bool m_resend = false; // a line came while the first post was on its way
};

void WithdrawAlarmNotifications()
{
    bool Sent = false;
    std::optional<QDBusConnection> Bus;
    for (TNotificationPost *Post : std::set<TNotificationPost *>(TNotificationPost::Live())) {
        if (Post->WithdrawNow()) {
            Sent = true;
            Bus = Post->Bus();
        }
    }
    // Calls go out in order: once the bus has answered this one, the closes have left.
    if (Sent && Bus) {
        QDBusMessage Ping = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId"));
        Bus->call(Ping, QDBus::Block, CallTimeoutMs);
        qCDebug(lcUi) << "notifications withdrawn at the end";
    }
}

TAlarmNotification::TAlarmNotification(const QString &Text, int32_t SnoozeMinutes)
    : TAlarmNotification(Text, QDBusConnection::sessionBus(), SnoozeMinutes)
{
}

TAlarmNotification::TAlarmNotification(const QString &Text, const QDBusConnection &Bus, int32_t SnoozeMinutes)
    : m_post(new TNotificationPost(Text, Bus, SnoozeMinutes))
{
}

void TAlarmNotification::AddLine(const QString &Line)
{
    if (m_post)
        m_post->AddLine(Line);
}

TAlarmNotification::~TAlarmNotification()
{
    if (m_post)
        m_post->Withdraw();
}

#include "DesktopNotification.moc"
