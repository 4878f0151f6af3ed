// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/DesktopNotification.h"
#include "platform/desktop/MessageBoxes.h"

#include <QApplication>
#include <QDBusConnection>
#include <QIcon>
#include <QPixmap>
#include <QPushButton>
#include <QSignalSpy>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QProcess>
#include <QTest>
#include <gmock/gmock.h>

#include <functional>
#include <memory>

namespace {

// Runs the event loop until Done holds or the bound passes; the bus answers through it.
bool SpinUntil(const std::function<bool()> &Done, int Ms = 5000)
{
    QDeadlineTimer Deadline(Ms);
    while (!Done()) {
        if (Deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// A session bus of the test's own.
class TPrivateBus
{
public:
    TPrivateBus()
    {
        m_daemon.setProgram(QStringLiteral("dbus-daemon"));
        m_daemon.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"),
                               QStringLiteral("--nosyslog"), QStringLiteral("--print-address=1")});
        m_daemon.start();
        if (m_daemon.waitForStarted(5000) && m_daemon.waitForReadyRead(5000))
            Address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~TPrivateBus()
    {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(3000))
            m_daemon.kill();
    }
    QDBusConnection Connect(const QString &Name)
    {
        QDBusConnection Bus = QDBusConnection::connectToBus(Address, Name);
        m_names << Name;
        return Bus;
    }
    void DisconnectAll()
    {
        for (const QString &Name : m_names)
            QDBusConnection::disconnectFromBus(Name);
    }
    QString Address;

private:
    QProcess m_daemon;
    QStringList m_names;
};

struct TPosted
{
    QString App, Icon, Summary, Body;
    uint Replaces;
    QStringList Actions;
    QVariantMap Hints;
    int Timeout;
};

// The notification server's side, as small as the program needs.
class TFakeServer : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    QStringList Capabilities{QStringLiteral("body"), QStringLiteral("actions")};
    std::vector<TPosted> Posted;
    std::vector<uint> Closed;
    uint LastId = 0;

public slots:
    QStringList GetCapabilities() { return Capabilities; }
    uint Notify(const QString &App, uint Replaces, const QString &Icon, const QString &Summary,
                const QString &Body, const QStringList &Actions, const QVariantMap &Hints, int Timeout)
    {
        Posted.push_back({App, Icon, Summary, Body, Replaces, Actions, Hints, Timeout});
        return ++LastId + 100;
    }
    void CloseNotification(uint Id) { Closed.push_back(Id); }
};

class DesktopNotification : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(Bus.Address.isEmpty()) << "dbus-daemon did not start";
        ServerBus = Bus.Connect(QStringLiteral("server"));
        ClientBus = Bus.Connect(QStringLiteral("client"));
        ASSERT_TRUE(ServerBus.isConnected());
        ASSERT_TRUE(ClientBus.isConnected());
    }
    void TearDown() override { Bus.DisconnectAll(); }

    void StartServer()
    {
        ASSERT_TRUE(ServerBus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &Server,
                                             QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(ServerBus.registerService(QStringLiteral("org.freedesktop.Notifications")));
    }

    TPrivateBus Bus;
    QDBusConnection ServerBus{QString()};
    QDBusConnection ClientBus{QString()};
    TFakeServer Server;
};

} // namespace

TEST_F(DesktopNotification, PostedCriticalAsPlainTextAndWithdrawnWhenTheBoxCloses)
{
    StartServer();
    struct
    {
        bool Markup;
        QString Text, Body;
    } Cases[] = {
        {false, QStringLiteral("Tea <b>now</b> & then"), QStringLiteral("Tea <b>now</b> & then")},
        {true, QStringLiteral("Tea <b>now</b> & then"), QStringLiteral("Tea &lt;b&gt;now&lt;/b&gt; &amp; then")},
    };
    QPixmap Picture(32, 32);
    Picture.fill(Qt::darkCyan);
    QGuiApplication::setWindowIcon(QIcon(Picture));
    for (const auto &C : Cases) {
        Server.Posted.clear();
        Server.Closed.clear();
        Server.Capabilities = {QStringLiteral("body"), QStringLiteral("actions")};
        if (C.Markup)
            Server.Capabilities << QStringLiteral("body-markup");
        auto Notice = std::make_unique<TAlarmNotification>(C.Text, ClientBus);
        ASSERT_TRUE(SpinUntil([&] { return !Server.Posted.empty(); })) << "nothing posted";
        const TPosted &P = Server.Posted.front();
        EXPECT_EQ(P.App, QStringLiteral("Kestrun"));
        EXPECT_EQ(P.Summary, QStringLiteral("Timer message!"));
        EXPECT_EQ(P.Body, C.Body);
        EXPECT_EQ(P.Replaces, 0u);
        EXPECT_EQ(P.Timeout, 0) << "a critical alarm does not expire by itself";
        EXPECT_EQ(P.Hints.value(QStringLiteral("urgency")).toInt(), 2);
        EXPECT_EQ(P.Hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("io.github.kestrun.Kestrun"));
        EXPECT_EQ(P.Icon, QStringLiteral("io.github.kestrun.Kestrun"));
        EXPECT_TRUE(P.Hints.contains(QStringLiteral("image-data"))) << "the program's picture goes along";
        EXPECT_THAT(P.Actions, testing::Contains(QStringLiteral("default")));
        EXPECT_TRUE(Server.Closed.empty());

        const uint Id = Server.LastId + 100;
        Notice.reset();
        ASSERT_TRUE(SpinUntil([&] { return !Server.Closed.empty(); })) << "not withdrawn";
        EXPECT_THAT(Server.Closed, testing::ElementsAre(Id));
        EXPECT_EQ(Server.Posted.size(), 1u);
    }
}

// A line added before the server answered goes into the first post; one added later
// replaces the notification shown, under its id.
TEST_F(DesktopNotification, ALineAddedLaterReplacesTheNotification)
{
    StartServer();
    const QString Line = QStringLiteral("No sound device: the alarm is silent");
    {
        TAlarmNotification Notice(QStringLiteral("Early"), ClientBus);
        Notice.AddLine(Line);
        ASSERT_TRUE(SpinUntil([&] { return !Server.Posted.empty(); }));
        EXPECT_EQ(Server.Posted.front().Body, QStringLiteral("Early\n\n") + Line);
    }
    ASSERT_TRUE(SpinUntil([&] { return Server.Closed.size() == 1; }));
    Server.Posted.clear();
    TAlarmNotification Notice(QStringLiteral("Tea"), ClientBus);
    ASSERT_TRUE(SpinUntil([&] { return !Server.Posted.empty(); }));
    const uint Id = Server.LastId + 100;
    Notice.AddLine(Line);
    ASSERT_TRUE(SpinUntil([&] { return Server.Posted.size() == 2; })) << "not replaced";
    EXPECT_EQ(Server.Posted[1].Replaces, Id);
    EXPECT_EQ(Server.Posted[1].Body, QStringLiteral("Tea\n\n") + Line);
    EXPECT_EQ(Server.Posted[1].Hints.value(QStringLiteral("urgency")).toInt(), 2);
}

TEST_F(DesktopNotification, BoxClosedBeforeTheServerAnsweredLeavesNothingBehind)
{
    StartServer();
    {
        TAlarmNotification Notice(QStringLiteral("Gone at once"), ClientBus);
    }
    // A later notice that is answered shows the bus has delivered everything before it.
    auto Later = std::make_unique<TAlarmNotification>(QStringLiteral("Later"), ClientBus);
    ASSERT_TRUE(SpinUntil([&] {
        return std::any_of(Server.Posted.begin(), Server.Posted.end(),
                           [](const TPosted &P) { return P.Body == QStringLiteral("Later"); });
    }));
    Later.reset();
    ASSERT_TRUE(SpinUntil([&] { return Server.Closed.size() == Server.Posted.size(); }));
    EXPECT_EQ(Server.Closed.size(), Server.Posted.size()) << "every posted notification is withdrawn";
}

TEST_F(DesktopNotification, ClickOnTheNotificationBringsTheBoxForward)
{
    StartServer();
    auto Notice = std::make_unique<TAlarmNotification>(QStringLiteral("Look"), ClientBus);
    QMessageBox Box;
    Box.setWindowTitle(QStringLiteral("Timer message!"));
    Box.show();
    QWidget Other;
    Other.show();
    Other.activateWindow();
    ASSERT_TRUE(SpinUntil([&] { return !Server.Posted.empty() && QApplication::activeWindow() == &Other; }));
    const uint Id = Server.LastId + 100;
    QDBusMessage Signal =
        QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                   QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("ActionInvoked"));
    Signal << Id << QStringLiteral("default");
    ASSERT_TRUE(ServerBus.send(Signal));
    EXPECT_TRUE(SpinUntil([&] { return QApplication::activeWindow() == &Box; }));
}

// With snooze on, the notification answers the box as its buttons do; the default action
// still only brings it forward. Off, or where the server shows no actions, none are offered.
TEST_F(DesktopNotification, SnoozeAndOkActionsAnswerTheBox)
{
    StartServer();
    const QStringList Answers{QStringLiteral("snooze"), QStringLiteral("Snooze 10 min"), QStringLiteral("ok"),
                              QStringLiteral("OK")};
    for (const QString &Action : {QStringLiteral("default"), QStringLiteral("snooze"), QStringLiteral("ok")}) {
        Server.Posted.clear();
        auto Notice = std::make_unique<TAlarmNotification>(QStringLiteral("Look"), ClientBus, 10);
        std::unique_ptr<QMessageBox> Box = MakeAlarmMessageBox(QStringLiteral("Look"), {}, 10);
        QSignalSpy Answered(Box.get(), &QMessageBox::finished);
        Box->show();
        ASSERT_TRUE(SpinUntil([&] { return !Server.Posted.empty(); }));
        EXPECT_EQ(Server.Posted.front().Actions, QStringList({QStringLiteral("default"), QStringLiteral("Show")}) + Answers);
        QDBusMessage Signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                         QStringLiteral("org.freedesktop.Notifications"),
                                                         QStringLiteral("ActionInvoked"));
        Signal << Server.LastId + 100 << Action;
        ASSERT_TRUE(ServerBus.send(Signal));
        if (Action == QStringLiteral("default")) {
            SpinUntil([] { return false; }, 200);
            EXPECT_EQ(Answered.count(), 0) << "the default action leaves the box open";
            EXPECT_TRUE(Box->isVisible());
            continue;
        }
        ASSERT_TRUE(SpinUntil([&] { return Answered.count() == 1; })) << Action.toStdString();
        EXPECT_FALSE(Box->isVisible());
        EXPECT_EQ(AlarmBoxSnoozed(*Box), Action == QStringLiteral("snooze"));
    }
    const struct
    {
        QStringList Capabilities;
        int Snooze;
        QStringList Actions;
    } Offers[] = {
        {{QStringLiteral("body"), QStringLiteral("actions")}, 0, {QStringLiteral("default"), QStringLiteral("Show")}},
        {{QStringLiteral("body")}, 10, {}},
    };
    for (const auto &O : Offers) {
        Server.Posted.clear();
        Server.Capabilities = O.Capabilities;
        TAlarmNotification Notice(QStringLiteral("Look"), ClientBus, O.Snooze);
        ASSERT_TRUE(SpinUntil([&] { return !Server.Posted.empty(); }));
        EXPECT_EQ(Server.Posted.front().Actions, O.Actions);
    }
}

TEST_F(DesktopNotification, NoServerOrNoBusChangesNothing)
{
    // The bus has no notification server: the call fails quietly.
    {
        TAlarmNotification Notice(QStringLiteral("Nobody listens"), ClientBus);
        QTest::qWait(0);
        SpinUntil([] { return false; }, 200);
    }
    // No bus at all.
    {
        TAlarmNotification Notice(QStringLiteral("No bus"), QDBusConnection(QStringLiteral("kestrun-none")));
    }
    SpinUntil([] { return false; }, 100);
    EXPECT_TRUE(Server.Posted.empty());
}

#include "test_DesktopNotification.moc"
