// SPDX-License-Identifier: GPL-3.0-or-later
// The notification icon's menu and tip, on the offscreen platform.
#include "core/Settings.h"
#include "platform/desktop/Application.h"
#include "platform/desktop/MessageBoxes.h"
#include "platform/desktop/TrayIcon.h"
#include "platform/system/Autostart.h"
#include "platform/system/WallClockTimer.h"
#include "support/AsNobody.h"
#include "support/Events.h"
#include "support/FakeClock.h"
#include "ui/KsLstBox.h"
#include "ui/MaskEdit.h"
#include "ui/ParaForm.h"
#include "ui/QuickAlarmForm.h"
#include "ui/TrayMenu.h"
#include "ui/about.h"
#include "ui/alarm1.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gmock/gmock.h>

#include <functional>
#include <memory>

namespace {

class TrayMenu : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        m_oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", Dir.filePath(QStringLiteral("config")).toUtf8());
        TApplication::SetTitle(QStringLiteral("Kestrun"));
        TApplication::SetErrorBoxHook([this](const QString &, const QString &Text) { ErrorBoxes << Text; });
        SetAlarmMessageBoxHook([this](QMessageBox &Box) {
            if (WhileBoxOpen)
                WhileBoxOpen(Box);
        });
        Clock.Set(8, 0, 0);
        Form = std::make_unique<TMainForm>(Clock, Dir.filePath(QStringLiteral("Kestrun.ini")));
        Form->FormCreate();
        Form->CreateDialogs();
        Form->Timer->stop();
        Menu = Form->TrayMenu;
    }

    void TearDown() override
    {
        while (auto *Dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            Dialog->done(-1);
        Form.reset();
        SetAlarmMessageBoxHook({});
        TApplication::SetErrorBoxHook({});
        qputenv("XDG_CONFIG_HOME", m_oldConfig);
    }

    // Triggers a menu item as the desktop does, and lets its queued handler run.
    static void Choose(QAction *Item)
    {
        Item->trigger();
        QCoreApplication::processEvents();
    }

    // The menu as it would show now.
    void Open() { emit Menu->aboutToShow(); }

    // Runs Start, which opens a modal window (maybe from a queued handler), with Inside
    // run in that window's loop once it is open; a guard closes what Inside left open.
    void RunModal(const std::function<void()> &Start, const std::function<void(QDialog *)> &Inside)
    {
        bool Reached = false;
        QTimer Probe;
        QObject::connect(&Probe, &QTimer::timeout, [&] {
            auto *Dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!Dialog || Reached)
                return;
            Reached = true;
            Probe.stop();
            Inside(Dialog);
        });
        Probe.start(0);
        QTimer Guard;
        Guard.setSingleShot(true);
        QObject::connect(&Guard, &QTimer::timeout, [] {
            if (auto *Dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                ADD_FAILURE() << "the dialog did not close";
                Dialog->done(-1);
            }
        });
        Guard.start(5000);
        Start();
        EXPECT_TRUE(Reached) << "the modal window never opened";
    }

    QString Tip() const { return Form->TrayIcon()->Icon().toolTip(); }

    QTemporaryDir Dir;
    TFakeClock Clock;
    std::unique_ptr<TMainForm> Form;
    TTrayMenu *Menu = nullptr;
    QStringList ErrorBoxes;
    std::function<void(QMessageBox &)> WhileBoxOpen;

private:
    QByteArray m_oldConfig;
};

// The enabled state of every item, in menu order.
std::vector<std::pair<std::string, bool>> Enabling(const QMenu *M)
{
    std::vector<std::pair<std::string, bool>> Result;
    for (const QAction *A : M->actions())
        if (!A->isSeparator() && A->isVisible())
            Result.emplace_back(A->text().toStdString(), A->isEnabled());
    return Result;
}

} // namespace

TEST_F(TrayMenu, ItemsInOrderOnTheIcon)
{
    ASSERT_TRUE(Form->TrayIcon());
    EXPECT_EQ(Form->TrayIcon()->Icon().contextMenu(), Menu);
    std::vector<std::string> Texts;
    for (const QAction *A : Menu->actions())
        Texts.push_back(A->isSeparator() ? "-" : A->text().toStdString());
    EXPECT_THAT(Texts, testing::ElementsAre("Show Kestrun", "New Event\u2026", "Alarm in", "-",
                                            "Start at Login", "-", "About Kestrun", "Exit"));
    EXPECT_EQ(Menu->defaultAction(), Menu->ShowKestrun1);
    EXPECT_TRUE(Menu->StartAtLogin1->isCheckable());

    std::vector<std::string> Quick;
    for (const QAction *A : Menu->AlarmIn1->actions())
        Quick.push_back(A->text().toStdString());
    EXPECT_THAT(Quick, testing::ElementsAre("5 minutes", "10 minutes", "15 minutes", "30 minutes",
                                            "60 minutes", "Other\u2026"));
    EXPECT_TRUE(Menu->AlarmIn1->menuAction()->isVisible());

    // A submenu with no entries has no item.
    TTrayMenu Bare;
    EXPECT_FALSE(Bare.AlarmIn1->menuAction()->isVisible());
    QAction *Entry = Bare.AlarmIn1->addAction(QStringLiteral("5 minutes"));
    EXPECT_TRUE(Bare.AlarmIn1->menuAction()->isVisible());
    Bare.AlarmIn1->removeAction(Entry);
    EXPECT_FALSE(Bare.AlarmIn1->menuAction()->isVisible());
}

// While a modal window is open (a dialog, an alarm's box), the items that would open
// another window are disabled; showing the window, the check item and Exit are not.
TEST_F(TrayMenu, WindowItemsDisabledWhileAModalWindowIsOpen)
{
    QAction *Other =
        Menu->AlarmIn1->findChild<QAction *>(QStringLiteral("AlarmInOther"), Qt::FindDirectChildrenOnly);
    if (!Other)
        Other = Menu->AlarmIn1->actions().last();
    ASSERT_EQ(Other->text(), "Other\u2026");
    const std::vector<std::pair<std::string, bool>> AllEnabled = {
        {"Show Kestrun", true},   {"New Event\u2026", true}, {"Alarm in", true},
        {"Start at Login", true}, {"About Kestrun", true},   {"Exit", true}};
    const std::vector<std::pair<std::string, bool>> Blocked = {
        {"Show Kestrun", true},   {"New Event\u2026", false}, {"Alarm in", true},
        {"Start at Login", true}, {"About Kestrun", false},   {"Exit", true}};
    Open();
    EXPECT_EQ(Enabling(Menu), AllEnabled);

    // A dialog of the main window.
    RunModal([this] { Form->Sound1Click(); },
             [&](QDialog *Dialog) {
                 Open();
                 EXPECT_EQ(Enabling(Menu), Blocked);
                 EXPECT_FALSE(Other->isEnabled());
                 // Chosen anyway (a menu shown before the dialog opened): nothing opens.
                 Choose(Menu->NewEvent1);
                 Choose(Menu->AboutKestrun1);
                 EXPECT_EQ(QApplication::activeModalWidget(), Dialog);
                 EXPECT_FALSE(Form->AboutForm->isVisible());
                 Dialog->reject();
             });
    Open();
    EXPECT_EQ(Enabling(Menu), AllEnabled);
    EXPECT_TRUE(Other->isEnabled());
    EXPECT_EQ(Form->AlarmListView->ItemCount(), 0) << "no event was begun";

    // An alarm's box.
    TAlarm *E = MakeEvent(Form->Pool, Hms(8, 0, 1), TAlarm::Silent, QStringLiteral("Tea"));
    Form->AlarmListView->AddItem(E);
    int Boxes = 0;
    WhileBoxOpen = [&](QMessageBox &) {
        ++Boxes;
        Open();
        EXPECT_EQ(Enabling(Menu), Blocked);
    };
    Clock.Set(8, 0, 1);
    Form->TimerTimer();
    EXPECT_EQ(Boxes, 1);
    Open();
    EXPECT_EQ(Enabling(Menu), AllEnabled);
}

TEST_F(TrayMenu, ShowKestrunBringsThePutAwayWindowBack)
{
    Form->show();
    Form->OKButton->click();
    QCoreApplication::processEvents();
    ASSERT_FALSE(Form->isVisible() && !Form->isMinimized());
    Choose(Menu->ShowKestrun1);
    EXPECT_TRUE(Form->isVisible());
    EXPECT_FALSE(Form->isMinimized());
}

// New Event… brings the window up with the event dialog over it; the new event belongs
// to the window's edit session, which Cancel undoes.
TEST_F(TrayMenu, NewEventOpensTheWindowAndTheEventDialog)
{
    Form->show();
    Form->OKButton->click();
    QCoreApplication::processEvents();
    RunModal([this] { Choose(Menu->NewEvent1); },
             [this](QDialog *Dialog) {
                 ASSERT_EQ(Dialog, Form->AlarmParametersForm);
                 EXPECT_TRUE(Form->isVisible());
                 EXPECT_FALSE(Form->isMinimized());
                 Form->AlarmParametersForm->TimeMEdit->setText(QStringLiteral("09:30:00"));
                 Form->AlarmParametersForm->MessageInputLine->setText(QStringLiteral("Call Ann"));
                 Form->AlarmParametersForm->OKButton->click();
             });
    ASSERT_EQ(Form->AlarmListView->ItemCount(), 1);
    EXPECT_EQ(Form->AlarmListView->GetItem(0)->Message, "Call Ann");
    EXPECT_THAT(Tip().toStdString(), testing::EndsWith("\nNext: 09:30:00 Call Ann"));
    Form->CancelButton->click();
    EXPECT_EQ(Form->AlarmListView->ItemCount(), 0);
    EXPECT_EQ(Tip(), "Kestrun\nNo alarm set");
}

TEST_F(TrayMenu, StartAtLoginWritesAndRemovesTheEntry)
{
    const QString Entry = Dir.filePath(QStringLiteral("config/autostart/kestrun.desktop"));
    ASSERT_EQ(AutostartEntryPath(), Entry);
    Open();
    EXPECT_FALSE(Menu->StartAtLogin1->isChecked());
    Choose(Menu->StartAtLogin1);
    EXPECT_TRUE(QFile::exists(Entry));
    EXPECT_TRUE(Menu->StartAtLogin1->isChecked());
    Choose(Menu->StartAtLogin1);
    EXPECT_FALSE(QFile::exists(Entry));
    EXPECT_FALSE(Menu->StartAtLogin1->isChecked());

    // An entry made elsewhere (an earlier run, by hand) is reflected, and removed.
    SetAutostart(true);
    Open();
    EXPECT_TRUE(Menu->StartAtLogin1->isChecked());
    Choose(Menu->StartAtLogin1);
    EXPECT_FALSE(QFile::exists(Entry));
    EXPECT_TRUE(ErrorBoxes.isEmpty()) << ErrorBoxes.join(u'|').toStdString();
}

// A failed write says where and leaves the check mark as the disk has it.
TEST_F(TrayMenu, StartAtLoginThatCannotWriteSaysSo)
{
    // A file where the folder should be: even root cannot make the folder.
    ASSERT_TRUE(QDir().mkpath(Dir.filePath(QStringLiteral("config"))));
    QFile Blocker(Dir.filePath(QStringLiteral("config/autostart")));
    ASSERT_TRUE(Blocker.open(QIODevice::WriteOnly));
    Blocker.close();
    Choose(Menu->StartAtLogin1);
    QCoreApplication::processEvents();
    EXPECT_THAT(ErrorBoxes,
                testing::ElementsAre(QStringLiteral("Unable to write to %1.").arg(AutostartEntryPath())));
    EXPECT_FALSE(Menu->StartAtLogin1->isChecked());
}

// Exit saves and ends, as the main window's Exit, also with a dialog open: run in the
// application's own loop, as in the program, which the quit ends.
TEST_F(TrayMenu, ExitSavesAndEndsAlsoFromInsideADialog)
{
    Form->AlarmListView->AddItem(
        MakeEvent(Form->Pool, Hms(9, 0), TAlarm::Persistent, QStringLiteral("kept")));
    Form->show();
    QTimer::singleShot(0, [this] {
        RunModal([this] { Form->About1Click(); }, [this](QDialog *) { Choose(Menu->ExitKestrun1); });
    });
    QTimer Guard;
    Guard.setSingleShot(true);
    QObject::connect(&Guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    Guard.start(8000);
    EXPECT_EQ(QCoreApplication::exec(), 0) << "the program did not end";
    EXPECT_FALSE(Form->isVisible());
    EXPECT_FALSE(Form->AboutForm->isVisible());
    EXPECT_FALSE(Form->TrayIcon()->IsAdded());
    QFile F(Dir.filePath(QStringLiteral("Kestrun.ini")));
    ASSERT_TRUE(F.open(QIODevice::ReadOnly));
    EXPECT_THAT(F.readAll().toStdString(), testing::HasSubstr("09:00:00 0 0 0 kept"));
}

// The tip follows the list, each firing and midnight, through the window's own
// reckoning of its next wake-up: it has no timer of its own.
TEST_F(TrayMenu, TipFollowsTheListFiringsAndMidnight)
{
    EXPECT_EQ(Tip(), "Kestrun\nNo alarm set");
    Form->AlarmListView->AddItem(
        MakeEvent(Form->Pool, Hms(8, 0, 2), TAlarm::Persistent | TAlarm::Silent, "Tea"));
    Form->ScheduleTimer();
    EXPECT_EQ(Tip(), "Kestrun\nNext: 08:00:02 Tea");
    WhileBoxOpen = [this](QMessageBox &) {
        EXPECT_THAT(Tip().toStdString(), testing::HasSubstr("Next: Wed 08:00:02"));
    };
    Clock.Set(8, 0, 2);
    Form->Timer->timeout();
    QCoreApplication::processEvents();
    // Day 46000 of the fake clock is a Tuesday.
    EXPECT_EQ(Tip(), "Kestrun\nNext: Wed 08:00:02 Tea");
    Clock.Advance(86400 - Clock.Seconds);
    Form->Timer->timeout();
    QCoreApplication::processEvents();
    EXPECT_EQ(Tip(), "Kestrun\nNext: 08:00:02 Tea") << "the roll-over made it today's";
}

// Alarm in: a one-off "Reminder" that many minutes from now, kept at once; the tip names it.
TEST_F(TrayMenu, QuickAlarmMakesAOneOffEventAndKeepsIt)
{
    Clock.Set(8, 0, 0);
    QAction *Ten = nullptr;
    for (QAction *A : Menu->AlarmIn1->actions())
        if (A->text() == "10 minutes")
            Ten = A;
    ASSERT_TRUE(Ten);
    Choose(Ten);
    ASSERT_EQ(Form->AlarmListView->ItemCount(), 1);
    const TAlarm *E = Form->AlarmListView->GetItem(0);
    EXPECT_EQ(E->GetTimeText(), "08:10:00");
    EXPECT_EQ(E->Message, "Reminder");
    EXPECT_EQ(E->Flags, TAlarm::Persistent);
    EXPECT_EQ(Tip(), "Kestrun\nNext: 08:10:00 Reminder");
    QFile F(Dir.filePath(QStringLiteral("Kestrun.ini")));
    ASSERT_TRUE(F.open(QIODevice::ReadOnly)) << "saved at once";
    const std::string Text = F.readAll().toStdString();
    EXPECT_THAT(Text, testing::HasSubstr("08:10:00 0 0 0 Reminder"));
    EXPECT_THAT(Text, testing::HasSubstr("[Repeat]")) << "a dated event";
    Form->show();
    Form->CancelButton->click();
    EXPECT_EQ(Form->AlarmListView->ItemCount(), 1) << "not part of an edit session";
    EXPECT_TRUE(ErrorBoxes.isEmpty()) << ErrorBoxes.join(u'|').toStdString();
}

// Other…: a length it cannot read keeps the dialog open and says why; then the length,
// message and silence given; the next quick alarm follows that silence.
TEST_F(TrayMenu, OtherAsksForTheLengthAndMessage)
{
    Clock.Set(8, 0, 0);
    QAction *Other = Menu->AlarmIn1->actions().last();
    RunModal([&] { Choose(Other); },
             [this](QDialog *Dialog) {
                 auto *F = Form->QuickAlarmForm;
                 ASSERT_EQ(Dialog, F);
                 EXPECT_EQ(F->windowTitle(), "Alarm in");
                 EXPECT_EQ(F->MessageEdit->text(), "Reminder");
                 F->LengthEdit->setText(QStringLiteral("soon"));
                 F->OKButton->click();
                 EXPECT_TRUE(F->isVisible()) << "refused, still open";
                 EXPECT_FALSE(F->ErrorLabel->isHidden());
                 EXPECT_THAT(F->ErrorLabel->text().toStdString(),
                             testing::StartsWith("'soon' is not a length"));
                 F->LengthEdit->setText(QStringLiteral("1:30"));
                 F->MessageEdit->setText(QStringLiteral("Call Ann"));
                 F->SilentCheckBox->setChecked(true);
                 F->OKButton->click();
             });
    ASSERT_EQ(Form->AlarmListView->ItemCount(), 1);
    const TAlarm *E = Form->AlarmListView->GetItem(0);
    EXPECT_EQ(E->GetTimeText(), "09:30:00");
    EXPECT_EQ(E->Message, "Call Ann");
    EXPECT_EQ(E->Flags, TAlarm::Persistent | TAlarm::Silent);
    Choose(Menu->AlarmIn1->actions().first());
    ASSERT_EQ(Form->AlarmListView->ItemCount(), 2);
    EXPECT_EQ(Form->AlarmListView->GetItem(0)->Flags, TAlarm::Persistent | TAlarm::Silent)
        << "silent as the last one";
}

// A minute with every second taken: the refusal says so, and nothing is added.
TEST_F(TrayMenu, QuickAlarmWithNoFreeSecondSaysWhy)
{
    Clock.Set(8, 0, 0);
    for (int S = 0; S < 60; ++S)
        Form->AlarmListView->AddItem(MakeEvent(Form->Pool, Hms(8, 5, S), TAlarm::Persistent));
    Choose(Menu->AlarmIn1->actions().first());
    QCoreApplication::processEvents();
    EXPECT_THAT(ErrorBoxes, testing::ElementsAre(QStringLiteral(
                                "No free second within a minute of 08:05:00: every one holds an event.")));
    EXPECT_EQ(Form->AlarmListView->ItemCount(), 60);
}

// --tray with no notification area (offscreen has none): the window is shown once a
// moment for a panel coming up at login has gone by, at once when told not to wait.
TEST_F(TrayMenu, TrayStartWithoutANotificationAreaShowsTheWindow)
{
    Form->TrayWaitMSecs = 300;
    Form->StartInTray();
    QCoreApplication::processEvents();
    EXPECT_FALSE(Form->isVisible()) << "a panel may still come";
    EXPECT_TRUE(QTest::qWaitFor([this] { return Form->isVisible(); }, 3000));

    auto Other = std::make_unique<TMainForm>(Clock, Dir.filePath(QStringLiteral("Other.ini")));
    Other->FormCreate();
    Other->TrayWaitMSecs = 0;
    Other->StartInTray();
    EXPECT_TRUE(Other->isVisible());
}
