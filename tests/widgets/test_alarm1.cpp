// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/AlarmPool.h"
#include "core/Errors.h"
#include "core/Settings.h"
#include "platform/desktop/Application.h"
#include "platform/desktop/HelpViewer.h"
#include "platform/desktop/MessageBoxes.h"
#include "platform/desktop/OutlineOverlay.h"
#include "core/QtSignalTimer.h"
#include "platform/desktop/ScreenMetrics.h"
#include "platform/system/WallClockTimer.h"
#include "platform/desktop/TitleBar.h"
#include "platform/desktop/TrayIcon.h"
#include "platform/desktop/x11/X11Desktop.h"
#include "support/Events.h"
#include "core/Repeat.h"
#include "support/FakeClock.h"
#include "ui/Appear.h"
#include "ui/KsLstBox.h"
#include "ui/MaskEdit.h"
#include "ui/OptFrm.h"
#include "support/ExecDialog.h"
#include "ui/ParaForm.h"
#include "ui/about.h"
#include "ui/alarm1.h"

#include <QAction>
#include <QApplication>
#include <QLocale>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gmock/gmock.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;

namespace {

// Drives the main window and its dialogs by clicks, keys, ticks and direct handler calls, then
// checks the event list, the pool that owns the events, the timer, the settings file and the boxes
// shown. The alarm1 fixture routes boxes into hooks that record them in vectors, so no box waits
// for a user, and gives the form a clock set by hand and a settings path in a temporary folder. A
// test usually adds events with Add or through a dialog with RunModal, runs a command, and reads
// the outcome through Items, Times and the pool counts. Errors raised by clicked commands and the
// notices at start arrive through the event loop, so tests call processEvents before looking for
// them.
struct TErrorBox
{
    QString Caption;
    QString Text;
};

// What an alarm box showed, and the signal's state while it was open.
struct TAlarmBox
{
    QString Caption;
    QString Text;
    Qt::TextFormat Format = Qt::AutoText;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    int Buttons = 0;
    // The last three members are read from Form while the box is open, because the signal is
    // stopped once the box is answered. They stay false if the hook runs while Form is null.
    bool SignalRunning = false;
    bool TillClosed = false;
    bool TimerActive = false;
};

class alarm1 : public testing::Test
{
protected:
    // The hooks go in before the form is made, because reading the settings in FormCreate can
    // already show an error box. The clock is set first too: loading compares event times with it,
    // so that at 08:00 a persistent event of 07:05 is marked as done today.
    void SetUp() override
    {
        TApplication::SetTitle(QStringLiteral("Kestrun"));
        TApplication::SetErrorBoxHook([this](const QString &Caption, const QString &Text) {
            ErrorBoxes.push_back({Caption, Text});
        });
        // Every alarm box is answered at once, after noting what it showed.
        SetAlarmMessageBoxHook([this](QMessageBox &Box) {
            // The values fill the members in the order they are declared, up to Buttons, so
            // reordering TAlarmBox means changing this list as well.
            TAlarmBox Seen{Box.windowTitle(), Box.text(), Box.textFormat(), Box.icon(),
                           int(Box.buttons().size())};
            // Form is assigned only after Make has returned. It is null during the first Make, and
            // during a later one it still points to the previous form.
            if (Form) {
                Seen.SignalRunning = Form->Signal.SoundCount != 0 && Form->SoundTimer->Enabled();
                Seen.TillClosed = Form->Signal.SoundTillClosed;
                Seen.TimerActive = Form->Timer->isActive();
            }
            // Recorded before WhileBoxOpen runs, so the vector keeps the order of opening even
            // when that callback lets a second box open inside the first.
            AlarmBoxes.push_back(Seen);
            if (WhileBoxOpen)
                WhileBoxOpen(Box);
        });
        SetSettingsNoticeBoxHook([this](const QString &Caption, const QString &Text) {
            NoticeBoxes.push_back({Caption, Text});
        });
        // A fatal failure here ends SetUp and skips the test body, but TearDown still runs, with
        // Form null.
        ASSERT_TRUE(Dir.isValid());
        Clock.Set(8, 0, 0);
        Form = Make(IniPath());
    }

    // The order matters. Dialogs still open are closed before the form that owns them goes, and
    // the hooks are cleared last, so that a box shown while the form is destroyed is still caught.
    // Clearing them is needed because they are held outside the fixture and capture its address,
    // which is invalid after the test.
    void TearDown() override
    {
        CloseModals();
        Form.reset();
        SetAlarmMessageBoxHook({});
        TApplication::SetErrorBoxHook({});
        SetSettingsNoticeBoxHook({});
    }

    QString IniPath() const { return Dir.filePath(QStringLiteral("Kestrun.ini")); }

    // Made as the program makes it: construction, FormCreate, the dialogs.
    std::unique_ptr<TMainForm> Make(const QString &Path)
    {
        // With "Form = Make(...)" the new form is built completely before the assignment destroys
        // the previous one, so for a while both exist. Pointers to events of the previous form's
        // pool are invalid afterwards, which is why tests that loop over cases add their events
        // again after each Make.
        auto F = std::make_unique<TMainForm>(Clock, Path);
        F->FormCreate();
        F->CreateDialogs();
        // Ticks are run by hand; the tests of the timer start it themselves.
        F->Timer->stop();
        return F;
    }

    // Key clicks and focus checks need an active window, since QApplication::focusWidget() is null
    // without one. The wait is fatal inside this helper only; the calling test goes on after a
    // failure.
    void Show()
    {
        Form->showNormal();
        QApplication::setActiveWindow(Form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    }

    // An event of an earlier session, already in the list.
    TAlarm *Add(TDateTime Time, uint16_t Flags = 0, const QString &Message = {}, TDateTime Period = 0)
    {
        // The event belongs to the form's pool, and the returned pointer is valid until the pool
        // frees it or the form is replaced. The list sorts by time, so the index for Focus follows
        // from the times and not from the order of the Add calls. With the default flags the event
        // is not new in the session, so Cancel leaves it alone.
        TAlarm *E = MakeEvent(Form->Pool, Time, Flags, Message, Period);
        Form->AlarmListView->AddItem(E);
        return E;
    }

    // Returns the events in list order, which is the order of their times. Comparing these
    // pointers shows that the very same object stayed or came back, which equal texts could not
    // show.
    std::vector<TAlarm *> Items() const
    {
        std::vector<TAlarm *> Result;
        for (int32_t I = 0; I < Form->AlarmListView->ItemCount(); ++I)
            Result.push_back(Form->AlarmListView->GetItem(I));
        return Result;
    }

    std::vector<QString> Times() const
    {
        std::vector<QString> Result;
        for (TAlarm *E : Items())
            Result.push_back(E->GetTimeText());
        return Result;
    }

    // Runs Start, which opens a modal window, with Inside queued into that window's loop.
    // A guard closes a window that Inside left open, so a fault fails instead of hanging.
    void RunModal(const std::function<void()> &Start, const std::function<void(QDialog *)> &Inside)
    {
        // Start blocks in the modal window's own event loop, so the work is queued first and runs
        // from within that loop. The queued function uses locals of this call by reference, so
        // Start has to open a window or process events before it returns.
        bool Reached = false;
        QTimer::singleShot(0, [&] {
            auto *Dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!Dialog) {
                ADD_FAILURE() << "no modal dialog";
                return;
            }
            // Set before Inside runs, so a failure within Inside is not followed by a second
            // message that the window never opened.
            Reached = true;
            Inside(Dialog);
        });
        // The guard is a local timer, so it is gone when RunModal returns and cannot close a
        // dialog of a later step. Its result -1 is neither Accepted nor Rejected.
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

    // New in the main window with the dialog filled in and accepted, or cancelled.
    void NewEvent(const QString &Time, const QString &Message, bool Accept)
    {
        // A failed ASSERT inside the callback leaves just the callback, with the dialog still
        // open; the guard in RunModal then closes it after five seconds. The dialog is compared
        // with AlarmParametersForm first, because the fields are set through that pointer.
        RunModal([this] { Form->NewButtonClick(); },
                 [&](QDialog *Dialog) {
                     ASSERT_EQ(Dialog, Form->AlarmParametersForm);
                     Form->AlarmParametersForm->TimeMEdit->setText(Time);
                     Form->AlarmParametersForm->MessageInputLine->setText(Message);
                     if (Accept)
                         Form->AlarmParametersForm->OKButton->click();
                     else
                         Form->AlarmParametersForm->CancelButton->click();
                 });
    }

    // Writes the index straight into the list control without a range check, which lets tests
    // place the focus on a row that does not exist.
    void Focus(int32_t Index) { Form->AlarmListView->FocusIndex = Index; }

    static void CloseModals()
    {
        // Modal windows can be nested, and closing the top one makes the next one active, so the
        // loop goes on until none is left.
        while (auto *Dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            Dialog->done(-1);
    }

    // Members are destroyed in reverse order, so Form goes before the clock and the folder it was
    // made with, even if TearDown has not reset it.
    QTemporaryDir Dir;
    TFakeClock Clock;
    std::unique_ptr<TMainForm> Form;
    std::vector<TErrorBox> ErrorBoxes;
    std::vector<TErrorBox> NoticeBoxes;
    std::vector<TAlarmBox> AlarmBoxes;
    // Empty by default. A test sets it to act while an alarm box counts as open; it also runs for
    // boxes nested in that one, so it has to tell them apart itself.
    std::function<void(QMessageBox &)> WhileBoxOpen;
};

// ------------------------------------------------------------------------------------------
// The form as designed

TEST_F(alarm1, WindowAsDesigned)
{
    Show();
    EXPECT_EQ(Form->objectName(), "MainForm");
    EXPECT_EQ(Form->windowTitle(), "Kestrun");
    const Qt::WindowFlags Flags = Form->windowFlags();
    EXPECT_TRUE(Flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(Flags.testFlag(Qt::WindowSystemMenuHint));
    EXPECT_FALSE(Flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(Form->minimumSize(), Form->maximumSize()) << "not resizable";
    EXPECT_FALSE(Form->windowIcon().isNull());

    // The client area is Panel1, below the menu bar.
    ASSERT_TRUE(Form->menuBar()->isVisible());
    // The menu bar's height depends on style and font, so it is measured after the window is
    // shown, and the window's height is expected to be 132 plus that value.
    const int MenuHeight = Form->menuBar()->height();
    EXPECT_GT(MenuHeight, 0);
    EXPECT_EQ(Form->centralWidget(), Form->Panel1);
    EXPECT_EQ(Form->Panel1->geometry(), QRect(0, MenuHeight, 308, 132));
    EXPECT_EQ(Form->size(), QSize(308, 132 + MenuHeight));
    EXPECT_EQ(Form->Panel1->frameShadow(), QFrame::Raised);
}

// At start the dialogs are left to their first use (a menu item, the tray menu, a request),
// which makes all four then, in their order and at their stored places.
TEST_F(alarm1, DialogsAreMadeAtTheirFirstUse)
{
    // Built by hand instead of with Make, which would create the dialogs at once and hide what
    // this test is about.
    auto F = std::make_unique<TMainForm>(Clock, IniPath());
    F->FormCreate();
    F->Timer->stop();
    // The coordinates are changed while no dialog exists, so they can only be kept in the form.
    // The later position of OptionsForm, (123, 45), shows that creation reads them from there.
    TDialogCoords Stored = F->GetStoredCoords();
    Stored.SoundX = 123;
    Stored.SoundY = 45;
    F->SetStoredCoords(Stored);
    F->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(F.get()));
    // Runs whatever start has queued, so dialogs created by a delayed call would be noticed by the
    // next check too.
    QCoreApplication::processEvents();
    EXPECT_EQ(F->OptionsForm, nullptr);
    EXPECT_EQ(F->GetDialogPositions().SoundX, 123) << "the stored place of a dialog not made yet";
    RunModal([&] { F->Sound1Click(); }, [&](QDialog *Dialog) {
        EXPECT_EQ(Dialog, F->OptionsForm);
        Dialog->reject();
    });
    ASSERT_NE(F->OptionsForm, nullptr);
    EXPECT_EQ(F->OptionsForm->pos(), QPoint(123, 45));
    // Made in their order: the children list keeps it.
    const QObjectList &Children = F->children();
    const auto At = [&](QObject *O) { return Children.indexOf(O); };
    ASSERT_NE(F->AppearanceForm, nullptr);
    EXPECT_LT(At(F->OptionsForm), At(F->AlarmParametersForm));
    EXPECT_LT(At(F->AlarmParametersForm), At(F->AboutForm));
    EXPECT_LT(At(F->AboutForm), At(F->AppearanceForm));
    QDialog *Options = F->OptionsForm;
    // A second call has to keep the existing dialogs: a replacement would change the pointer
    // compared here.
    F->CreateDialogs();
    EXPECT_EQ(F->OptionsForm, Options) << "made once";
}

TEST_F(alarm1, ControlsAtTheirPlacesWithTheirCaptions)
{
    Show();
    struct TPlace
    {
        QWidget *Control;
        QRect Geometry;
        QString Caption;
    };
    // The rectangles are relative to Panel1, so they do not shift with the menu bar. The list
    // view's empty caption is never compared, because the text check runs for push buttons only.
    const TPlace Places[] = {
        {Form->NewButton, {96, 16, 97, 25}, "&New Event"},
        {Form->DeleteButton, {96, 56, 97, 25}, "&Delete Event"},
        {Form->EditButton, {96, 96, 97, 25}, "&Edit Event"},
        {Form->OKButton, {200, 16, 97, 25}, "O&K"},
        {Form->CancelButton, {200, 56, 97, 25}, "C&ancel"},
        {Form->BitBtn1, {200, 96, 97, 25}, "&Help"},
        {Form->AlarmListView, {8, 16, 77, 105}, {}},
    };
    for (const TPlace &P : Places) {
        SCOPED_TRACE(P.Control->objectName().toStdString());
        EXPECT_EQ(P.Control->parentWidget(), Form->Panel1);
        EXPECT_EQ(P.Control->geometry(), P.Geometry);
        EXPECT_TRUE(P.Control->isVisible());
        // The hints are there but never pop up.
        EXPECT_TRUE(P.Control->toolTip().isEmpty());
        if (auto *Button = qobject_cast<QPushButton *>(P.Control)) {
            EXPECT_EQ(Button->text(), P.Caption);
            EXPECT_FALSE(Button->icon().isNull()) << "a button with a picture";
        }
    }
    // A button that has the focus takes over as the default one, so the focus goes to the list
    // before asking which button Enter presses.
    Form->AlarmListView->setFocus();
    EXPECT_TRUE(Form->OKButton->isDefault()) << "Enter's button";
    EXPECT_EQ(Form->AlarmListView->BorderStyle(), bsSingle);
    EXPECT_EQ(Form->AlarmListView->Color(), clBtnFace);
}

TEST_F(alarm1, TabOrderAsDesigned)
{
    Show();
    Form->NewButton->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), Form->NewButton);
    // The list starts with the stop after NewButton and ends with NewButton itself, so seven
    // presses of Tab also prove that the order wraps around.
    const std::vector<QWidget *> Expected = {Form->DeleteButton, Form->EditButton,    Form->OKButton,
                                             Form->CancelButton, Form->AlarmListView, Form->BitBtn1,
                                             Form->NewButton};
    std::vector<QWidget *> Seen;
    for (size_t I = 0; I < Expected.size(); ++I) {
        // The key goes to whichever widget has the focus now, so each press continues from the
        // previous stop; sent to a fixed widget it would test the same step again and again.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *Focused = QApplication::focusWidget();
        Seen.push_back(Focused);
        // A focused button is the default one while it has the focus; OK is otherwise.
        SCOPED_TRACE(Focused->objectName().toStdString());
        for (QPushButton *B : {Form->NewButton, Form->DeleteButton, Form->EditButton, Form->OKButton,
                               Form->CancelButton, Form->BitBtn1}) {
            const bool Default = qobject_cast<QPushButton *>(Focused) ? B == Focused : B == Form->OKButton;
            EXPECT_EQ(B->isDefault(), Default) << B->objectName().toStdString();
        }
    }
    EXPECT_EQ(Seen, Expected);
}

// Alt and the underlined letter press a button, even where a menu has the same letter
// (Event and Help): the button comes first. The menus keep the other letters.
TEST_F(alarm1, ButtonAcceleratorsComeBeforeTheMenuBar)
{
    struct TCase
    {
        Qt::Key Key;
        const char *Effect;
    };
    const TCase Cases[] = {
        {Qt::Key_N, "New"},    {Qt::Key_D, "Delete"}, {Qt::Key_E, "Edit"},         {Qt::Key_K, "OK"},
        {Qt::Key_A, "Cancel"}, {Qt::Key_H, "Help"},   {Qt::Key_O, "Options menu"},
    };
    for (const TCase &C : Cases) {
        SCOPED_TRACE(C.Effect);
        // Each case needs a fresh form, because Delete, OK and Cancel change the list, the flags
        // or the window's state for the next one.
        Form = Make(IniPath());
        Show();
        // The two events make the effects distinguishable: Delete removes the focused first row,
        // 08:30, and leaves New; Cancel drops New because of its flag and leaves Old; OK keeps
        // both and clears that flag.
        TAlarm *Old = Add(Hms(8, 30));
        TAlarm *New = Add(Hms(9, 0), TAlarm::NewInSession);
        Focus(0);
        Form->AlarmListView->setFocus();
        QString Seen;
        // The menu and the dialogs run event loops of their own, so a repeating timer has to be
        // active before the key is sent. At each timeout it notes the name of what is open and
        // closes it, which lets the blocked call return.
        QTimer Closer;
        QObject::connect(&Closer, &QTimer::timeout, [&] {
            if (auto *Menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                Seen = Menu->title();
                Menu->close();
            }
            if (auto *Dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                Seen = Dialog->objectName();
                if (Dialog == Form->AlarmParametersForm)
                    Seen += Form->AlarmParametersForm->EditedAlarm == Old ? " editing" : " new";
                Dialog->reject();
            }
            for (QWidget *W : QApplication::topLevelWidgets()) {
                if (W->objectName() == "HelpWindow" && W->isVisible()) {
                    Seen = W->objectName();
                    W->close();
                }
            }
        });
        Closer.start(5);
        QTest::keyClick(Form->AlarmListView, C.Key, Qt::AltModifier);
        // A button's accelerator shows the press before the click.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                for (QPushButton *B : Form->Panel1->findChildren<QPushButton *>())
                    if (B->isDown())
                        return false;
                return true;
            },
            2000));
        QTest::qWait(20);
        Closer.stop();
        const QString Effect = C.Effect;
        const std::map<QString, QString> Windows = {{"New", "AlarmParametersForm new"},
                                                    {"Edit", "AlarmParametersForm editing"},
                                                    {"Help", "HelpWindow"},
                                                    {"Options menu", "&Options"}};
        // Delete, OK and Cancel open nothing, so for them the recorded name has to be empty.
        EXPECT_EQ(Seen, Windows.count(Effect) ? Windows.at(Effect) : QString());
        const std::map<QString, std::vector<TAlarm *>> Lists = {{"Delete", {New}}, {"Cancel", {Old}}};
        const std::vector<TAlarm *> Both = {Old, New};
        EXPECT_EQ(Items(), Lists.count(Effect) ? Lists.at(Effect) : Both);
        // Cancel has dropped the event, so reading its flags through New would touch freed memory.
        if (Effect != "Cancel") { // freed then
            EXPECT_EQ(bool(New->Flags & TAlarm::NewInSession), Effect != "OK");
        }
    }
}

TEST_F(alarm1, MenuBarItems)
{
    const QList<QAction *> Bar = Form->menuBar()->actions();
    ASSERT_EQ(Bar.size(), 3);
    EXPECT_EQ(Bar[0], Form->Event1->menuAction());
    EXPECT_EQ(Bar[1], Form->Options1->menuAction());
    EXPECT_EQ(Bar[2], Form->Help1->menuAction());
    EXPECT_EQ(Form->Event1->title(), "&Event");
    EXPECT_EQ(Form->Options1->title(), "&Options");
    EXPECT_EQ(Form->Help1->title(), "&Help");

    // Separators are written as "-" and take up an index of their own. That is why Exit1 is found
    // at index 4 and SaveOptions at index 3 below.
    auto Texts = [](QMenu *Menu) {
        std::vector<QString> Result;
        for (QAction *A : Menu->actions())
            Result.push_back(A->isSeparator() ? QStringLiteral("-") : A->text());
        return Result;
    };
    EXPECT_THAT(Texts(Form->Event1), ElementsAre("&New", "&Edit", "&Delete", "-", "Exit"));
    // The items of their own first, in their places; what came later goes below them.
    EXPECT_THAT(Texts(Form->Options1),
                ElementsAre("&Sound...", "&Appearance...", "-", "&Save Options", "-", "Sn&ooze", "Alarm &in"));
    EXPECT_THAT(Texts(Form->Help1), ElementsAre("About...", "Contents..."));
    EXPECT_EQ(Form->Event1->actions()[0], Form->New1);
    EXPECT_EQ(Form->Event1->actions()[1], Form->Edit1);
    EXPECT_EQ(Form->Event1->actions()[2], Form->Delete1);
    EXPECT_EQ(Form->Event1->actions()[4], Form->Exit1);
    EXPECT_EQ(Form->Options1->actions()[0], Form->Sound1);
    EXPECT_EQ(Form->Options1->actions()[1], Form->Appearance1);
    EXPECT_EQ(Form->Options1->actions()[3], Form->SaveOptions);
    EXPECT_EQ(Form->Help1->actions()[0], Form->About1);
    EXPECT_EQ(Form->Help1->actions()[1], Form->Contents1);
    EXPECT_FALSE(Form->Sound1->isChecked());
}

// Each dialog item opens its dialog modally; nothing changes when it is cancelled.
TEST_F(alarm1, MenuItemsOpenTheirDialogs)
{
    TAlarm *E = Add(Hms(9, 30), 0, "tea");
    struct TCase
    {
        QAction *Item;
        QDialog *Dialog;
    };
    const TCase Cases[] = {
        {Form->New1, Form->AlarmParametersForm}, {Form->Edit1, Form->AlarmParametersForm},
        {Form->Sound1, Form->OptionsForm},       {Form->Appearance1, Form->AppearanceForm},
        {Form->About1, Form->AboutForm},
    };
    for (const TCase &C : Cases) {
        SCOPED_TRACE(C.Item->text().toStdString());
        // The item's trigger does not return until the dialog closes, so the checks on the open
        // dialog run inside the callback and those on the list after it.
        RunModal([&] { C.Item->trigger(); },
                 [&](QDialog *Dialog) {
                     EXPECT_EQ(Dialog, C.Dialog);
                     if (C.Item == Form->Edit1) {
                         EXPECT_EQ(Form->AlarmParametersForm->EditedAlarm, E);
                     }
                     if (Dialog == Form->AlarmParametersForm) {
                         EXPECT_EQ(Dialog->focusWidget(), Form->AlarmParametersForm->TimeMEdit);
                     }
                     Dialog->reject();
                 });
        EXPECT_EQ(Items(), std::vector<TAlarm *>{E});
        EXPECT_EQ(Form->Session->EditedAlarm, nullptr);
    }
    // The rejected New dialog had an event of its own. One live and no retired event means that it
    // was freed and not merely left out of the list.
    EXPECT_EQ(Form->Pool.LiveCount(), 1u);
    EXPECT_EQ(Form->Pool.RetiredCount(), 0u);

    // Delete takes the focused event out into the session's deleted events.
    Focus(0);
    Form->Delete1->trigger();
    EXPECT_TRUE(Items().empty());
    ASSERT_TRUE(Form->Session->DeletedAlarms);
    EXPECT_EQ(Form->Session->DeletedAlarms->Count(), 1);
    // The deleted list holds the very same object, not a copy, which is what lets a later Cancel
    // put it back with its flags intact.
    EXPECT_EQ(Form->Session->DeletedAlarms->Get(0), E);
}

TEST_F(alarm1, SaveOptionsAndExitWriteTheFile)
{
    Show();
    Add(Hms(7, 5), TAlarm::Persistent, "kept");
    ASSERT_FALSE(QFile::exists(IniPath()));
    Form->SaveOptions->trigger();
    EXPECT_TRUE(QFile::exists(IniPath()));
    EXPECT_TRUE(Form->isVisible()) << "Save Options does not close";
    // Removed so that the file found after Exit can only come from the save made on closing.
    ASSERT_TRUE(QFile::remove(IniPath()));

    ASSERT_TRUE(Form->TrayIcon());
    EXPECT_TRUE(Form->TrayIcon()->IsAdded());
    Form->Exit1->trigger();
    EXPECT_FALSE(Form->isVisible());
    EXPECT_TRUE(QFile::exists(IniPath()));
    EXPECT_FALSE(Form->TrayIcon()->IsAdded()) << "FormClose removes the icon";
    EXPECT_TRUE(ErrorBoxes.empty());
}

// OK that ends a session which changed the events saves them at once, so that a crash
// later loses nothing; an OK that changed nothing writes nothing.
TEST_F(alarm1, OkThatEndsASessionWithChangesSavesAtOnce)
{
    Show();
    // This session has changed nothing, so ending it must not create the file.
    Form->OKButtonClick();
    EXPECT_FALSE(QFile::exists(IniPath()));
    RunModal([this] { Form->NewButtonClick(); },
             [&](QDialog *) {
                 TAlarmParametersForm *P = Form->AlarmParametersForm;
                 P->TimeMEdit->setText(QStringLiteral("09:00:00"));
                 P->MessageInputLine->setText(QStringLiteral("Take pills"));
                 // Only persistent events are written to the settings file; without this tick the
                 // line looked for below would not be there.
                 P->PersistentCheckBox->setChecked(true);
                 P->OKButton->click();
             });
    EXPECT_FALSE(QFile::exists(IniPath())) << "the session is not over yet";
    Form->OKButtonClick();
    QFile Ini(IniPath());
    ASSERT_TRUE(Ini.open(QIODevice::ReadOnly));
    // The leading and the trailing line break make this a match of the whole line, so extra fields
    // or a longer message would fail it.
    EXPECT_TRUE(Ini.readAll().contains("\nEvent0=09:00:00 0 0 0 Take pills\n"));
    Ini.close();
    // With the file gone, the last OK would reveal a needless save by creating it again. The
    // session before it has ended, so there is no change left to save.
    ASSERT_TRUE(QFile::remove(IniPath()));
    Form->OKButtonClick();
    EXPECT_FALSE(QFile::exists(IniPath()));
    EXPECT_TRUE(ErrorBoxes.empty());
}

// A file whose lines the load could not all keep: one box after start names them and the
// backup; the first save keeps the old bytes beside the file, and only that save.
TEST_F(alarm1, LinesNotKeptAreToldOnceAndTheOldFileIsKeptByTheFirstSave)
{
    QCoreApplication::processEvents();
    EXPECT_TRUE(NoticeBoxes.empty()) << "no file, no box";
    // Both events have the time 07:00:00, and the list holds one event per time. The first line is
    // kept and the second is the one to be reported.
    const QByteArray Old = "[Sound]\nTone1=500\n[Events]\nEvent0=07:00:00 0 0 0 first\n"
                           "Event1=07:00:00 0 0 0 twice\n";
    QFile Ini(IniPath());
    ASSERT_TRUE(Ini.open(QIODevice::WriteOnly));
    Ini.write(Old);
    Ini.close();
    Form = Make(IniPath());
    EXPECT_TRUE(NoticeBoxes.empty()) << "the box waits for the event loop";
    // Two rounds of the event loop, so that a second notice queued by the first round would be
    // counted as well.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    ASSERT_EQ(NoticeBoxes.size(), 1u);
    EXPECT_EQ(NoticeBoxes[0].Caption, "Kestrun");
    const QString Backup = IniPath() + QStringLiteral(".bak");
    EXPECT_EQ(
        NoticeBoxes[0].Text,
        "These lines of the settings file " + IniPath() +
            " could not be kept as they are written:\n\n"
            "\u2022 [Events] Event1=07:00:00 0 0 0 twice (left out: a line above has the time 07:00:00)\n\n"
            "The file as it is now is kept as " +
            Backup + " when the settings are next saved.");
    EXPECT_FALSE(QFile::exists(Backup)) << "nothing is written before a save";

    Form->SaveOptions->trigger();
    QFile Kept(Backup);
    ASSERT_TRUE(Kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(Kept.readAll(), Old);
    Kept.close();
    // Deleted so that a second backup could not go unnoticed: if the next save made one, the file
    // would be back.
    ASSERT_TRUE(QFile::remove(Backup));
    Form->SaveOptions->trigger();
    EXPECT_FALSE(QFile::exists(Backup)) << "only the first save keeps the old file";
    EXPECT_TRUE(ErrorBoxes.empty());

    // The saved file loads whole: no box at the next start.
    Form = Make(IniPath());
    // The vector still holds the notice from the first start, so a size of 1 means that this start
    // added none.
    QCoreApplication::processEvents();
    EXPECT_EQ(NoticeBoxes.size(), 1u);
}

TEST_F(alarm1, SaveThatCannotKeepTheOldFileSaysWhyAndLeavesIt)
{
    // The section header in the last line has no closing bracket, so the load cannot keep that
    // line and the next save wants a backup first.
    const QByteArray Old = "[Sound]\nTone1=500\n[Coords\n";
    QFile Ini(IniPath());
    ASSERT_TRUE(Ini.open(QIODevice::WriteOnly));
    Ini.write(Old);
    Ini.close();
    Form = Make(IniPath());
    const QString Backup = IniPath() + QStringLiteral(".bak");
    // A folder with the backup's name makes writing the backup fail while the settings file itself
    // could still be written. The save has to stop at that point, or the old bytes would be lost.
    ASSERT_TRUE(QDir().mkdir(Backup));
    Form->SaveOptions->trigger();
    QCoreApplication::processEvents();
    ASSERT_EQ(ErrorBoxes.size(), 1u);
    EXPECT_EQ(ErrorBoxes[0].Text, "Unable to write to " + Backup + ", the backup of " + IniPath() +
                                      "; the settings were not saved.");
    // The same QFile object is opened again, this time for reading, and has to give back the bytes
    // written at the start.
    ASSERT_TRUE(Ini.open(QIODevice::ReadOnly));
    EXPECT_EQ(Ini.readAll(), Old);
}

// The Help button and F1 open the window's topic 4, Contents the top of the file.
TEST_F(alarm1, HelpButtonF1AndContentsShowTheHelpWindow)
{
    const QString Source = QStringLiteral(KESTRUN_SOURCE_DIR "/resources/Kestrun.hlp");
    ASSERT_TRUE(QFileInfo::exists(Source));
    // The help file is a setting shared by the whole process, so the previous value is kept and
    // put back at the end for the tests that follow.
    const QString Kept = HelpFile();
    SetHelpFile(Source);
    Show();
    auto HelpWindow = [] {
        for (QWidget *W : QApplication::topLevelWidgets())
            if (W->objectName() == "HelpWindow")
                return W;
        return static_cast<QWidget *>(nullptr);
    };
    // Returns the scroll position, or -1 when no help window is visible. The top of the file is 0,
    // so the failure value has to be something else.
    auto ShownAt = [&] {
        QWidget *W = HelpWindow();
        auto *Browser = W ? W->findChild<QTextBrowser *>(QStringLiteral("HelpBrowser")) : nullptr;
        return Browser && W->isVisible() ? Browser->verticalScrollBar()->value() : -1;
    };
    // Where topic 4 shows, as the help window itself finds it.
    ShowHelpTopic(4);
    const int Topic4 = ShownAt();
    // Contents is expected at position 0, so topic 4 must lie further down. Otherwise the cases
    // could not tell the two targets apart.
    ASSERT_GT(Topic4, 0);

    const std::pair<const char *, std::function<void()>> Cases[] = {
        {"Help button", [&] { QTest::mouseClick(Form->BitBtn1, Qt::LeftButton); }},
        {"F1", [&] { QTest::keyClick(Form->AlarmListView, Qt::Key_F1); }},
        {"Contents", [&] { Form->Contents1->trigger(); }},
    };
    for (const auto &[Name, Open] : Cases) {
        SCOPED_TRACE(Name);
        // A window left open by the case before would satisfy the check even if this case did
        // nothing, so it is closed first. The main window is then made active again for the key
        // and mouse events.
        if (QWidget *W = HelpWindow())
            W->close();
        QApplication::setActiveWindow(Form.get());
        Open();
        EXPECT_EQ(ShownAt(), std::string(Name) == "Contents" ? 0 : Topic4);
    }
    if (QWidget *W = HelpWindow())
        W->close();
    SetHelpFile(Kept);
}

// ------------------------------------------------------------------------------------------
// Enter and Esc

struct TKeyCase
{
    const char *Name;
    // A pointer to member, not to a button, because the table is filled before any form exists.
    // The test applies it to its own form.
    QPushButton *TMainForm::*Focused; // null: the list has the focus
    Qt::Key Key;
    enum
    {
        RunsOK,
        RunsCancel,
        RunsNew
    } Expected;
};

// Found by the test framework through its name and argument types, so a failure message names the
// case and does not print the bytes of the structure.
void PrintTo(const TKeyCase &C, std::ostream *Out)
{
    *Out << C.Name;
}

class alarm1Keys : public alarm1, public testing::WithParamInterface<TKeyCase>
{
};

TEST_P(alarm1Keys, EnterRunsOkUnlessAnotherButtonHasTheFocusEscRunsCancel)
{
    const TKeyCase &C = GetParam();
    Show();
    // A new event of this session: OK keeps it, Cancel drops it.
    TAlarm *N = Add(Hms(9, 0), TAlarm::NewInSession);
    // Both branches are brought to QWidget *, since the conditional needs one common type for a
    // button and the list.
    QWidget *Target = C.Focused ? static_cast<QWidget *>(Form.get()->*C.Focused) : Form->AlarmListView;
    Target->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), Target);
    bool DialogOpened = false;
    // Queued before the key is sent, because for New the key click blocks inside the dialog and
    // only its event loop can run this. In the other cases no dialog is open and the function
    // finds nothing to do; processEvents below runs it while DialogOpened still exists.
    QTimer::singleShot(0, [&] {
        if (auto *Dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            DialogOpened = Dialog == Form->AlarmParametersForm;
            Dialog->reject();
        }
    });
    QTest::keyClick(Target, C.Key);
    QCoreApplication::processEvents();
    switch (C.Expected) {
    case TKeyCase::RunsOK:
        EXPECT_EQ(Items(), std::vector<TAlarm *>{N});
        EXPECT_EQ(N->Flags & TAlarm::NewInSession, 0);
        EXPECT_TRUE(Form->isMinimized()) << "put away";
        break;
    case TKeyCase::RunsCancel:
        EXPECT_TRUE(Items().empty());
        EXPECT_TRUE(Form->isMinimized()) << "put away";
        break;
    case TKeyCase::RunsNew:
        EXPECT_TRUE(DialogOpened);
        EXPECT_EQ(Items(), std::vector<TAlarm *>{N});
        // Rejecting the dialog does not end the session, so the event added above still counts as
        // new. OK would have cleared the flag and Cancel would have removed the event.
        EXPECT_NE(N->Flags & TAlarm::NewInSession, 0);
        EXPECT_FALSE(Form->isMinimized());
        break;
    }
}

// Enter and Return are separate keys in Qt, hence both for the list. The cases with Return show
// that a focused button wins over the default one; those with Escape show that Cancel runs
// whichever of these widgets has the focus.
const TKeyCase KeyCases[] = {
    {"ListEnter", nullptr, Qt::Key_Enter, TKeyCase::RunsOK},
    {"ListReturn", nullptr, Qt::Key_Return, TKeyCase::RunsOK},
    {"OkReturn", &TMainForm::OKButton, Qt::Key_Return, TKeyCase::RunsOK},
    {"CancelReturn", &TMainForm::CancelButton, Qt::Key_Return, TKeyCase::RunsCancel},
    {"NewReturn", &TMainForm::NewButton, Qt::Key_Return, TKeyCase::RunsNew},
    {"ListEscape", nullptr, Qt::Key_Escape, TKeyCase::RunsCancel},
    {"OkEscape", &TMainForm::OKButton, Qt::Key_Escape, TKeyCase::RunsCancel},
    {"HelpEscape", &TMainForm::BitBtn1, Qt::Key_Escape, TKeyCase::RunsCancel},
};

// The test framework takes these names as parts of test names, so they must be unique and consist
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Keys, alarm1Keys, testing::ValuesIn(KeyCases),
                         [](const testing::TestParamInfo<TKeyCase> &Info) { return Info.param.Name; });

// ------------------------------------------------------------------------------------------
// The edit session

TEST_F(alarm1, NewEventAndTheEndsOfTheSession)
{
    struct TCase
    {
        const char *Name;
        bool AcceptDialog;
        bool OkInWindow;
        std::vector<QString> After;
    };
    // The two flags give the four ways through a session: the dialog taken or not, then the
    // window's OK or Cancel. Only taken plus OK leaves the second event in the list.
    const TCase Cases[] = {
        {"dialog cancelled", false, false, {"08:30:00"}},
        {"dialog cancelled, then OK", false, true, {"08:30:00"}},
        {"accepted, then Cancel", true, false, {"08:30:00"}},
        {"accepted, then OK", true, true, {"08:30:00", "09:00:00"}},
    };
    for (const TCase &C : Cases) {
        SCOPED_TRACE(C.Name);
        Form = Make(IniPath());
        TAlarm *A = Add(Hms(8, 30));
        NewEvent(QStringLiteral("09:00:00"), QStringLiteral("new"), C.AcceptDialog);
        EXPECT_EQ(Form->Session->EditedAlarm, nullptr);
        if (C.AcceptDialog) {
            ASSERT_THAT(Times(), ElementsAre("08:30:00", "09:00:00"));
            // The mask covers both flags, so this checks two things at once: Pending is cleared
            // once the dialog is accepted, and NewInSession stays until the session ends.
            EXPECT_EQ(Items()[1]->Flags & (TAlarm::Pending | TAlarm::NewInSession), TAlarm::NewInSession);
        } else {
            EXPECT_EQ(Items(), std::vector<TAlarm *>{A});
            // The event the dialog did not take is freed at once.
            EXPECT_EQ(Form->Pool.LiveCount(), 1u);
            EXPECT_EQ(Form->Pool.RetiredCount(), 0u);
        }
        if (C.OkInWindow)
            Form->OKButtonClick();
        else
            Form->CancelButtonClick();
        EXPECT_THAT(Times(), ElementsAreArray(C.After));
        for (TAlarm *E : Items())
            EXPECT_EQ(E->Flags & (TAlarm::Pending | TAlarm::NewInSession), 0);
        // Events taken off the list can wait as retired before they are freed. Collecting them
        // first makes the live count comparable with the number of rows.
        Form->CollectRetired();
        EXPECT_EQ(Form->Pool.LiveCount(), C.After.size());
        EXPECT_EQ(Form->Pool.RetiredCount(), 0u);

        // The next session's Cancel keeps what OK accepted.
        Form->CancelButtonClick();
        EXPECT_THAT(Times(), ElementsAreArray(C.After));
    }
}

TEST_F(alarm1, DeletedEventsComeBackOnCancelAndGoOnOk)
{
    for (const bool Ok : {false, true}) {
        SCOPED_TRACE(Ok ? "OK" : "Cancel");
        Form = Make(IniPath());
        // The three events differ in their flags, among them DoneToday, so a restore that rebuilt
        // an event or reset its flags would show in the comparison at the end.
        TAlarm *A = Add(Hms(7, 5), TAlarm::Silent | TAlarm::Persistent, "a");
        TAlarm *B = Add(Hms(12, 0), TAlarm::TillClosed | TAlarm::DoneToday, "b");
        TAlarm *C = Add(Hms(23, 59, 59), TAlarm::Periodic, "c", Hms(0, 15));
        const uint16_t FlagsA = A->Flags, FlagsB = B->Flags;

        // Row 1 is B at 12:00. After its removal row 0 is A at 07:05, so the events are deleted in
        // the order B, A and must come back in the order of time.
        Focus(1);
        Form->DeleteButtonClick();
        EXPECT_EQ(Items(), (std::vector<TAlarm *>{A, C}));
        Focus(0);
        Form->DeleteButtonClick();
        EXPECT_EQ(Items(), std::vector<TAlarm *>{C});
        ASSERT_TRUE(Form->Session->DeletedAlarms);
        EXPECT_EQ(Form->Session->DeletedAlarms->Count(), 2);
        // Deleting moves an event from the list to the session and frees nothing; all three stay
        // alive until OK or Cancel decides.
        EXPECT_EQ(Form->Pool.LiveCount(), 3u) << "a deleted event is kept for Cancel";

        if (Ok) {
            Form->OKButtonClick();
            EXPECT_EQ(Items(), std::vector<TAlarm *>{C});
            EXPECT_EQ(Form->Pool.LiveCount(), 1u) << "freed with the session";
            EXPECT_EQ(Form->Pool.RetiredCount(), 0u);
        } else {
            Form->CancelButtonClick();
            // Each back in its place by time, with its flags as they were.
            EXPECT_EQ(Items(), (std::vector<TAlarm *>{A, B, C}));
            EXPECT_EQ(A->Flags, FlagsA);
            EXPECT_EQ(B->Flags, FlagsB);
            EXPECT_EQ(Form->Pool.LiveCount(), 3u);
        }
        // Both ways of ending the session drop the list of deleted events. If it stayed, the next
        // Cancel would add the same events again.
        EXPECT_FALSE(Form->Session->DeletedAlarms);

        // A later session's Cancel has nothing to bring back.
        Form->CancelButtonClick();
        EXPECT_EQ(Items().size(), Ok ? 1u : 3u);
    }
}

TEST_F(alarm1, EventRestoredByCancelThatFiredLaterDoesNotComeBackWithTheNextCancel)
{
    TAlarm *A = Add(Hms(8, 0, 10), 0, "a");
    TAlarm *B = Add(Hms(12, 0), 0, "b");
    Focus(0);
    Form->DeleteButtonClick();
    Form->CancelButtonClick();
    ASSERT_EQ(Items(), (std::vector<TAlarm *>{A, B}));

    // One second past the event's time, so the restored event is due and leaves the list as a
    // one-off.
    Clock.Set(8, 0, 11);
    Form->TimerTimer();
    ASSERT_EQ(AlarmBoxes.size(), 1u);
    EXPECT_EQ(AlarmBoxes[0].Text, "a");
    EXPECT_EQ(Items(), std::vector<TAlarm *>{B});

    // A second session with a deletion of its own. Its Cancel may bring back B only; an entry for
    // A left over from the first session would point to an event that has fired since.
    Focus(0);
    Form->DeleteButtonClick();
    Form->CancelButtonClick();
    EXPECT_EQ(Items(), std::vector<TAlarm *>{B});
    Form->CollectRetired();
    EXPECT_EQ(Form->Pool.LiveCount(), 1u);
    EXPECT_EQ(Form->Pool.RetiredCount(), 0u);
}

TEST_F(alarm1, EditedMessageStaysAfterCancel)
{
    TAlarm *A = Add(Hms(9, 0), 0, "old");
    Focus(0);
    RunModal([this] { Form->EditButtonClick(); },
             [&](QDialog *) {
                 EXPECT_EQ(Form->AlarmParametersForm->EditedAlarm, A);
                 EXPECT_EQ(Form->AlarmParametersForm->MessageInputLine->text(), "old");
                 Form->AlarmParametersForm->MessageInputLine->setText(QStringLiteral("new"));
                 Form->AlarmParametersForm->OKButton->click();
             });
    EXPECT_EQ(Form->Session->EditedAlarm, nullptr);
    // Cancel takes back additions and deletions, but not edits to an event that was there before
    // the session. The new message therefore has to survive it.
    Form->CancelButtonClick();
    EXPECT_EQ(Items(), std::vector<TAlarm *>{A});
    EXPECT_EQ(A->Message, "new");
}

TEST_F(alarm1, EditOrDeleteWithNoFocusedEventRaisesTheListIndexErrorAndChangesNothing)
{
    struct TCase
    {
        const char *Name;
        int Events;
        int32_t FocusIndex;
        const char *Message;
    };
    // With two events the valid rows are 0 and 1, so an index of 2 is the first one past the end.
    // The message reports the index that was asked for.
    const TCase Cases[] = {
        {"empty list", 0, 0, "List index out of bounds (0)"},
        {"focus left past the last row", 2, 2, "List index out of bounds (2)"},
    };
    for (const TCase &C : Cases) {
        for (const bool Edit : {true, false}) {
            SCOPED_TRACE(std::string(C.Name) + (Edit ? ", Edit" : ", Delete"));
            Form = Make(IniPath());
            for (int I = 0; I < C.Events; ++I)
                Add(Hms(9, I));
            const std::vector<TAlarm *> Before = Items();
            Focus(C.FocusIndex);
            bool DialogOpened = false;
            // Watches for a dialog that should not open. If the handler opened one before noticing
            // the bad index, this would close it and record it, so the test would fail instead of
            // hanging.
            QTimer::singleShot(0, [&] {
                if (auto *Dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                    DialogOpened = true;
                    Dialog->reject();
                }
            });
            try {
                if (Edit)
                    Form->EditButtonClick();
                else
                    Form->DeleteButtonClick();
                // Reached only if the handler returned normally, which counts as a failure because
                // an error is expected.
                ADD_FAILURE() << "no error";
            } catch (const EListError &E) {
                EXPECT_EQ(E.Message(), C.Message);
            }
            // Runs the queued function now, while the local flag it refers to still exists.
            QCoreApplication::processEvents();
            EXPECT_FALSE(DialogOpened);
            EXPECT_EQ(Items(), Before);
            EXPECT_EQ(Form->Session->EditedAlarm, nullptr);
            EXPECT_FALSE(Form->Session->DeletedAlarms);
            EXPECT_EQ(Form->Pool.LiveCount(), size_t(C.Events));
        }
    }
}

// The handlers raise; what runs them for a click or a menu item shows the error in the
// application's error box once the handler has returned (an exception must not cross
// Qt's signal delivery), and the program goes on.
TEST_F(alarm1, ListIndexErrorOfAClickOrMenuItemIsShownInTheErrorBox)
{
    Show();
    const std::function<void()> Ways[] = {
        [this] { QTest::mouseClick(Form->EditButton, Qt::LeftButton); },
        [this] { QTest::mouseClick(Form->DeleteButton, Qt::LeftButton); },
        [this] { Form->Edit1->trigger(); },
        [this] { Form->Delete1->trigger(); },
    };
    // All ways run against an empty list, so both Edit and Delete fail at index 0. The recorded
    // boxes are cleared in each round, so a size of 1 means one box for that one action.
    for (size_t I = 0; I < std::size(Ways); ++I) {
        SCOPED_TRACE(I);
        ErrorBoxes.clear();
        EXPECT_NO_THROW(Ways[I]());
        EXPECT_TRUE(ErrorBoxes.empty()) << "not inside the handler";
        QCoreApplication::processEvents();
        ASSERT_EQ(ErrorBoxes.size(), 1u);
        EXPECT_EQ(ErrorBoxes[0].Caption, "Kestrun");
        // The error's own message has no full stop, as the test of the handlers shows; the box
        // adds it.
        EXPECT_EQ(ErrorBoxes[0].Text, "List index out of bounds (0).");
        EXPECT_EQ(Form->AlarmListView->ItemCount(), 0);
        EXPECT_FALSE(Form->Session->DeletedAlarms);
        EXPECT_EQ(Form->Session->EditedAlarm, nullptr);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
    // Still working: the next click does its job.
    TAlarm *E = Add(Hms(9, 0));
    Focus(0);
    QTest::mouseClick(Form->DeleteButton, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(Items().empty());
    ASSERT_TRUE(Form->Session->DeletedAlarms);
    EXPECT_EQ(Form->Session->DeletedAlarms->Get(0), E);
    // Still the one box from the last round above, so the successful click has added none.
    EXPECT_EQ(ErrorBoxes.size(), 1u);
}

TEST_F(alarm1, EachRowShowsTheTimeOfItsEvent)
{
    // Added out of order on purpose: the rows below come out sorted by time, which is the list's
    // work.
    Add(Hms(23, 59, 59), 0, "late");
    Add(Hms(7, 5), 0, "early");
    Add(Hms(12, 0), 0, "noon");
    TAlarmList *List = Form->AlarmListView->List;
    ASSERT_EQ(List->Count(), 3);
    // The handler the list control paints with.
    ASSERT_TRUE(Form->AlarmListView->OnGetItemText);
    std::vector<QString> Rows;
    for (int32_t I = 0; I < 3; ++I) {
        // The painting handler has to give the same text as the form's method, so the checks on
        // that method below hold for what is painted too.
        EXPECT_EQ(Form->AlarmListView->OnGetItemText(List, I), Form->AlarmListViewGetItemText(List, I));
        Rows.push_back(Form->AlarmListView->OnGetItemText(List, I));
    }
    EXPECT_THAT(Rows, ElementsAre("07:05:00", "12:00:00", "23:59:59"));
    // The method answers an index outside the list, or a null list, with an empty text. This
    // differs from Edit and Delete, which raise an error for a bad index.
    for (const int32_t Outside : {-1, 3, 1000})
        EXPECT_EQ(Form->AlarmListViewGetItemText(List, Outside), "") << Outside;
    EXPECT_EQ(Form->AlarmListViewGetItemText(nullptr, 0), "");
}

// An event with a rule shows its short form after the time; one resting today is greyed
// and says so. Every-day events show as before.
TEST_F(alarm1, RowsWithARuleShowItAfterTheTime)
{
    // Day and month names come from the default locale, so it is fixed for this test and set to
    // the C locale at the end. An early exit would leave it changed for later tests.
    QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
    Clock.Date = 46000; // a Tuesday
    Add(Hms(6, 0), 0, "daily");
    TAlarm *W = Add(Hms(7, 30), 0, "work");
    // The five low bits print as Mo–Fr, so a run of days is shortened to its ends, while the two
    // days of the next event are written out one by one.
    W->Rule = TRepeatRule::Weekly(0x1f);
    TAlarm *S = Add(Hms(9, 0), 0, "weekend");
    S->Rule = TRepeatRule::Weekly(TRepeatRule::Saturday | TRepeatRule::Sunday);
    // Set by hand because no tick runs here. The row's look follows this member, as RowRests shows
    // for rows 1 and 2.
    S->RestsToday = true;
    TAlarm *D = Add(Hms(10, 0), 0, "dated");
    // A dated rule takes an absolute day number. This one is 37 days after the clock's date and is
    // shown as day and month.
    D->Rule = TRepeatRule::Dated(46000 + 37);
    TAlarmList *List = Form->AlarmListView->List;
    std::vector<QString> Rows;
    for (int32_t I = 0; I < List->Count(); ++I)
        Rows.push_back(Form->AlarmListViewGetItemText(List, I));
    EXPECT_THAT(Rows, ElementsAre("06:00:00", "07:30:00 Mo\u2013Fr", "09:00:00 Sa Su", "10:00:00 15 Jan"));
    EXPECT_FALSE(Form->AlarmListView->RowRests(1));
    EXPECT_TRUE(Form->AlarmListView->RowRests(2));
    QLocale::setDefault(QLocale::c());
}

// The list holds one event per time. A deleted event whose time a new event of the
// session took meanwhile gets it back; the new event goes as every new event does.
TEST_F(alarm1, CancelGivesARestoredEventItsPlaceBackFromANewEvent)
{
    TAlarm *A = Add(Hms(10, 0), TAlarm::Persistent | TAlarm::Silent, "old");
    TAlarm *B = Add(Hms(11, 0), 0, "other");
    Focus(0);
    Form->DeleteButtonClick();
    NewEvent(QStringLiteral("10:00:00"), QStringLiteral("new"), true);
    ASSERT_THAT(Times(), ElementsAre("10:00:00", "11:00:00"));
    // Same time but another object: the new event has taken the second that the deletion left
    // free.
    ASSERT_NE(Items()[0], A);

    Form->CancelButtonClick();
    EXPECT_EQ(Items(), (std::vector<TAlarm *>{A, B}));
    EXPECT_EQ(A->Message, "old");
    EXPECT_EQ(A->Flags, TAlarm::Persistent | TAlarm::Silent);
    EXPECT_EQ(A->GetTimeText(), "10:00:00");
    // The new event that had to give way is only retired by Cancel. Once collected, just A and B
    // are left.
    Form->CollectRetired();
    EXPECT_EQ(Form->Pool.LiveCount(), 2u);
    EXPECT_EQ(Form->Pool.RetiredCount(), 0u);
}

// An event of an earlier session edited onto a deleted event's time keeps it (edits
// stay); the restored event takes the next free second instead of being lost.
TEST_F(alarm1, CancelLosesNoEventWhenAnEditTookADeletedEventsTime)
{
    TAlarm *A = Add(Hms(10, 0), 0, "deleted");
    TAlarm *B = Add(Hms(11, 0), 0, "edited");
    // Takes the second right after 10:00:00, so the search for a free place has to go on past one
    // taken second.
    TAlarm *C = Add(Hms(10, 0, 1), 0, "next second taken");
    Focus(0);
    Form->DeleteButtonClick();
    // With A deleted, row 0 is C at 10:00:01 and row 1 is B at 11:00, the event to be edited.
    Focus(1);
    RunModal([this] { Form->EditButtonClick(); },
             [&](QDialog *) {
                 ASSERT_EQ(Form->AlarmParametersForm->EditedAlarm, B);
                 Form->AlarmParametersForm->TimeMEdit->setText(QStringLiteral("10:00:00"));
                 Form->AlarmParametersForm->OKButton->click();
             });
    ASSERT_THAT(Times(), ElementsAre("10:00:00", "10:00:01"));

    Form->CancelButtonClick();
    // B keeps 10:00:00 and C keeps 10:00:01, so A ends up at 10:00:02 and becomes the last row,
    // although it was the first one before the session.
    EXPECT_EQ(Items(), (std::vector<TAlarm *>{B, C, A}));
    EXPECT_THAT(Times(), ElementsAre("10:00:00", "10:00:01", "10:00:02"));
    EXPECT_EQ(Form->Pool.LiveCount(), 3u);
}

TEST_F(alarm1, EventNewAndDeletedInOneSessionIsGoneAfterCancel)
{
    NewEvent(QStringLiteral("09:00:00"), QStringLiteral("brief"), true);
    ASSERT_EQ(Form->AlarmListView->ItemCount(), 1);
    Focus(0);
    // The event is now among the deleted ones but still new in this session. Cancel must let the
    // second fact win, or it would restore an event that did not exist before.
    Form->DeleteButtonClick();
    Form->CancelButtonClick();
    EXPECT_EQ(Form->AlarmListView->ItemCount(), 0);
    Form->CollectRetired();
    EXPECT_EQ(Form->Pool.LiveCount(), 0u);
    EXPECT_EQ(Form->Pool.RetiredCount(), 0u);
}

// ------------------------------------------------------------------------------------------
// The tick

TEST_F(alarm1, DueEventsFireThroughTheWindow)
{
    struct TCase
    {
        const char *Name;
        uint16_t Flags;
        bool Sounds;
        bool Stays;
    };
    const TCase Cases[] = {
        {"one-off", 0, true, false},
        {"silent", TAlarm::Silent, false, false},
        {"till closed", TAlarm::TillClosed, true, false},
        {"persistent", TAlarm::Persistent, true, true},
        {"periodic", TAlarm::Periodic, true, true},
    };
    const QString Markup = QStringLiteral("<b>Tea</b> &amp; <i>cake</i>");
    for (const TCase &C : Cases) {
        SCOPED_TRACE(C.Name);
        Form = Make(IniPath());
        AlarmBoxes.clear();
        Clock.Set(8, 0, 0);
        // One second after the clock's time. It shows that a tick takes just what is due and
        // leaves the following second alone.
        TAlarm *Later = Add(Hms(8, 0, 1), 0, "not yet");
        TAlarm *E = Add(Hms(8, 0), C.Flags, Markup, Hms(0, 15));
        Form->TimerTimer();
        ASSERT_EQ(AlarmBoxes.size(), 1u);
        const TAlarmBox &Box = AlarmBoxes[0];
        EXPECT_EQ(Box.Caption, "Timer message!");
        EXPECT_EQ(Box.Text, Markup);
        EXPECT_EQ(Box.Format, Qt::PlainText) << "markup is shown as written";
        EXPECT_EQ(Box.Icon, QMessageBox::Warning);
        EXPECT_EQ(Box.Buttons, 1);
        EXPECT_EQ(Box.SignalRunning, C.Sounds);
        // The expected value comes from the flags of the case, so it is true in one case and has
        // to be false in the other four.
        EXPECT_EQ(Box.TillClosed, bool(C.Flags & TAlarm::TillClosed));
        // Stopped once the box is answered.
        EXPECT_EQ(Form->Signal.SoundCount, 0);
        EXPECT_FALSE(Form->SoundTimer->Enabled());
        if (C.Stays) {
            EXPECT_EQ(Items(), (std::vector<TAlarm *>{E, Later}));
        } else {
            EXPECT_EQ(Items(), std::vector<TAlarm *>{Later});
        }

        // Fired once: the next tick in the same second shows nothing.
        Form->TimerTimer();
        // The persistent and the periodic event are still in the list here, so their staying
        // silent shows that firing has marked or moved them.
        EXPECT_EQ(AlarmBoxes.size(), 1u);
        Form->CollectRetired();
        // The event at 08:00:01 is still live in all cases; the fired one adds to the count only
        // where it stays.
        EXPECT_EQ(Form->Pool.LiveCount(), C.Stays ? 2u : 1u);
        EXPECT_EQ(Form->Pool.RetiredCount(), 0u);
    }
}

// The timer's timeout only queues the tick, so the box it opens does not hold the timer
// up: the timer runs again, aligned to the next whole second, and ticks go on inside.
TEST_F(alarm1, TimerQueuesTheTickAndTicksGoOnInsideTheBox)
{
    Add(Hms(8, 0), 0, "first");
    Add(Hms(8, 0, 1), 0, "second");
    // A quarter of a second past the full one, so the alignment of the next timeout shows as an
    // interval clearly shorter than a second.
    Clock.Set(8, 0, 0, 250);

    bool TimedOut = false;
    size_t BoxesDuringTimeout = 0;
    // Connected after the window's own slot, so it runs right after it.
    QObject::connect(Form->Timer, &TWallClockTimer::timeout, Form.get(), [&] {
        // Only the first timeout counts. Later ones come while boxes are already recorded and
        // would overwrite the value.
        if (TimedOut)
            return;
        TimedOut = true;
        BoxesDuringTimeout = AlarmBoxes.size();
    });
    int IntervalInsideBox = 0;
    WhileBoxOpen = [&](QMessageBox &Box) {
        // The hook also runs for the second box, which has to return at once; otherwise it would
        // wait for a further box in the same way.
        if (Box.text() != "first")
            return;
        IntervalInsideBox = Form->Timer->interval();
        // The next second comes while the first box waits for its answer.
        Clock.Set(8, 0, 1);
        Form->Timer->start(0);
        // Runs an event loop inside the first box, which is what a real open box does, and lets
        // the timer's timeout and the queued tick through.
        EXPECT_TRUE(QTest::qWaitFor([&] { return AlarmBoxes.size() == 2; }, 3000));
    };
    Form->Timer->start(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return AlarmBoxes.size() == 2; }, 3000));
    Form->Timer->stop();

    EXPECT_TRUE(TimedOut);
    EXPECT_EQ(BoxesDuringTimeout, 0u) << "the tick ran inside the timer's timeout";
    EXPECT_TRUE(AlarmBoxes[0].TimerActive);
    // A few ms after the next whole second (the millisecond is cut, never rounded up
    // past the second).
    EXPECT_NEAR(IntervalInsideBox, 1000 - 250 + 3, 1);
    EXPECT_EQ(AlarmBoxes[1].Text, "second");
    EXPECT_TRUE(Items().empty());
}

// The timer sleeps until the next event, and every command that changes the list arms it
// again: a deleted event no longer wakes it, Cancel brings the wake-up back.
TEST_F(alarm1, CommandsArmTheTimerForTheNextEvent)
{
    Add(Hms(9, 0), 0, "nine");
    Add(Hms(10, 0), 0, "ten");
    Clock.Set(8, 0, 0);
    Form->ScheduleTimer();
    // From 08:00 to 09:00 is 3,600,000 ms, and the timer adds 3 ms to land just after the event.
    // The exact comparison works because the clock stands still between calls to Set.
    EXPECT_EQ(Form->Timer->interval(), 3600 * 1000 + 3);
    Focus(0);
    Form->DeleteButton->click();
    ASSERT_EQ(Items().size(), 1u);
    EXPECT_TRUE(Form->Timer->isActive());
    // The next event is now the one at 10:00, two hours away: 7,200,003 ms.
    EXPECT_EQ(Form->Timer->interval(), 2 * 3600 * 1000 + 3);
    Form->CancelButton->click();
    ASSERT_EQ(Items().size(), 2u);
    EXPECT_EQ(Form->Timer->interval(), 3600 * 1000 + 3);
    // Due (or catching up): once a second, a few ms after it.
    Clock.Set(9, 0, 0, 500);
    Form->OKButton->click();
    // The event at 09:00 is already due, so the timer aims for the next second: 500 ms remain,
    // plus 3.
    EXPECT_EQ(Form->Timer->interval(), 503);
    Form->Timer->stop();
}

// A new time zone moves the local time under the sleeping timer: the clock reads the zone
// again and the timer wakes for the event's local time in the new zone.
TEST_F(alarm1, TimeZoneChangeArmsTheTimerForTheNewLocalTime)
{
    Add(Hms(11, 0), TAlarm::Persistent, "eleven");
    Clock.Set(10, 0, 0);
    Form->ScheduleTimer();
    EXPECT_EQ(Form->Timer->interval(), 3600 * 1000 + 3);
    // Three hours west: the event is four hours away now.
    Clock.Set(7, 0, 0);
    // The form has to tell the clock about the new zone before it computes the interval.
    // ZoneChanges counts that call, and from 07:00 to 11:00 gives 14,400,003 ms.
    Form->TimeZoneChanged();
    EXPECT_EQ(Clock.ZoneChanges, 1);
    EXPECT_EQ(Form->Timer->interval(), 4 * 3600 * 1000 + 3);
    // East, past the event's local time: due at the next second, and it fires.
    Clock.Set(11, 30, 0, 500);
    Form->TimeZoneChanged();
    EXPECT_EQ(Form->Timer->interval(), 500 + 3);
    AlarmBoxes.clear();
    // The event is half an hour late by the new local time and still fires: a tick takes an event
    // whose time has passed, not just one of the current second.
    Form->TimerTimer();
    ASSERT_EQ(AlarmBoxes.size(), 1u);
    EXPECT_EQ(AlarmBoxes[0].Text, "eleven");
    Form->Timer->stop();
}

TEST_F(alarm1, FormCreateStartsTheTimer)
{
    // Made without the helper, which stops the timer right after FormCreate and would hide the
    // state checked here.
    Form = std::make_unique<TMainForm>(Clock, IniPath());
    EXPECT_FALSE(Form->Timer->isActive());
    Form->FormCreate();
    EXPECT_TRUE(Form->Timer->isActive());
    // No events: it sleeps until the day rolls over, a few ms after midnight.
    EXPECT_EQ(Form->Timer->interval(), 16 * 3600 * 1000 + 3);
    EXPECT_EQ(Form->Tick.LastTickDate, Clock.Date);
}

// ------------------------------------------------------------------------------------------
// Chrome

// The property writer changes the height only: the outer top left corner stays put.
TEST_F(alarm1, HidingTheTitleBarTwiceShrinksOnce)
{
    Show();
    const QSize Outer = Form->size();
    // The outer geometry includes the title bar and the frame. It is compared instead of pos()
    // because the check is about the corner on the screen, whatever decoration surrounds the
    // window.
    const QPoint Corner = OuterGeometry(Form.get()).topLeft();
    Form->SetTitleVisible(false);
    QCoreApplication::processEvents();
    const QSize Hidden = Form->size();
    EXPECT_FALSE(Form->TitleVisible());
    EXPECT_FALSE(HasTitleBar(Form.get()));
    // The frame is drawn inside the window, so the window grows by its width on both sides in each
    // direction. That keeps Panel1 at 308 by 132.
    EXPECT_EQ(Hidden, Outer + QSize(2 * ThinFrameWidth, 2 * ThinFrameWidth))
        << "room for the one-pixel frame";
    // The second call finds the bar already hidden. If it applied the change again, the window
    // would grow by another two pixels.
    Form->SetTitleVisible(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(Form->size(), Hidden);
    EXPECT_EQ(Form->Panel1->size(), QSize(308, 132));
    EXPECT_EQ(OuterGeometry(Form.get()).topLeft(), Corner);
    // The one-pixel frame is drawn along the window's edges.
    const QImage Shot = Form->grab().toImage();
    const QColor Ink = Form->palette().color(QPalette::WindowText);
    // Two corners, the middle of the right edge and the middle of the bottom edge together touch
    // all four sides, so a missing side would show.
    for (const QPoint P : {QPoint(0, 0), QPoint(Shot.width() - 1, Shot.height() / 2),
                           QPoint(Shot.width() / 2, Shot.height() - 1), QPoint(0, Shot.height() - 1)})
        EXPECT_EQ(Shot.pixelColor(P), Ink) << P.x() << "," << P.y();

    Form->SetTitleVisible(true);
    Form->SetTitleVisible(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(Form->TitleVisible());
    EXPECT_EQ(Form->size(), Outer);
    EXPECT_EQ(OuterGeometry(Form.get()).topLeft(), Corner);
}

TEST_F(alarm1, HidingTheMenuKeepsTheClientArea)
{
    Show();
    const int MenuHeight = Form->menuBar()->height();
    const QSize Outer = Form->size();
    // The second round hides a menu bar that is already hidden. The expected size is computed from
    // the size before both rounds, so taking the height off twice would fail.
    for (int Round = 0; Round < 2; ++Round) {
        Form->SetMenuVisible(false);
        QCoreApplication::processEvents();
        EXPECT_FALSE(Form->MenuVisible());
        EXPECT_FALSE(Form->menuBar()->isVisible());
        // The panel moves up to the top while the window loses the same height, so the panel's
        // size does not change.
        EXPECT_EQ(Form->Panel1->geometry(), QRect(0, 0, 308, 132));
        EXPECT_EQ(Form->size(), Outer - QSize(0, MenuHeight));
    }
    Form->SetMenuVisible(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(Form->MenuVisible());
    EXPECT_TRUE(Form->menuBar()->isVisible());
    EXPECT_EQ(Form->Panel1->geometry(), QRect(0, MenuHeight, 308, 132));
    EXPECT_EQ(Form->size(), Outer);
}

// The window follows a drag of its body with the left button, on release only.
TEST_F(alarm1, DraggingTheBodyMovesTheWindowOnRelease)
{
    Show();
    // The events go to the native window's object and not to a widget, so Qt finds the target
    // under the pointer itself and keeps sending the moves to it while the button is down.
    QWindow *Window = Form->windowHandle();
    ASSERT_TRUE(Window);
    const QPoint Body = Form->Panel1->mapTo(Form.get(), QPoint(10, 10));
    struct TCase
    {
        Qt::MouseButton Button;
        QPoint To;
        QPoint Moved;
    };
    const TCase Cases[] = {
        {Qt::LeftButton, {50, 20}, {50, 20}},
        {Qt::LeftButton, {0, 0}, {0, 0}},
        {Qt::RightButton, {50, 20}, {0, 0}},
    };
    for (const TCase &C : Cases) {
        SCOPED_TRACE(testing::Message() << C.Button << " by " << C.To.x() << "," << C.To.y());
        // Read anew for each case, because the first one has moved the window by (50, 20).
        const QPoint Start = Form->pos();
        QTest::mousePress(Window, C.Button, {}, Body);
        // A drag goes through a point halfway. The window must not have moved at either point, as
        // only the release applies the distance.
        QTest::mouseMove(Window, Body + C.To / 2);
        QTest::mouseMove(Window, Body + C.To);
        EXPECT_EQ(Form->pos(), Start) << "not before the release";
        QTest::mouseRelease(Window, C.Button, {}, Body + C.To);
        QCoreApplication::processEvents();
        EXPECT_EQ(Form->pos(), Start + C.Moved);
    }
    // A release alone does nothing.
    const QPoint Start = Form->pos();
    // No press came before, so there is no starting point to measure a distance from, and the
    // window has to stay.
    QTest::mouseRelease(Window, Qt::LeftButton, {}, Body + QPoint(30, 30));
    EXPECT_EQ(Form->pos(), Start);
}

// Where the window manager ignores the program's moves the drag is handed to it once
// the pointer has moved a little; where it cannot take it (offscreen), the outline drag
// runs after all. A click moves nothing and shows no outline.
TEST_F(alarm1, DragGoesToTheWindowManagerWhereItIgnoresMoves)
{
    // This setting applies to the whole process. It is 1 for this test and goes back to -1 in the
    // last line, so later tests do not run with the forced answer.
    SetWindowManagerIgnoresMovesForTest(1);
    Show();
    QWindow *Window = Form->windowHandle();
    ASSERT_TRUE(Window);
    const QPoint Body = Form->Panel1->mapTo(Form.get(), QPoint(10, 10));
    // Looks for a visible overlay among all top-level windows, because the outline is a window of
    // its own and not a child of the form.
    const auto OutlineShown = [] {
        const QWidgetList Windows = QApplication::topLevelWidgets();
        return std::any_of(Windows.begin(), Windows.end(), [](QWidget *W) {
            return qobject_cast<TOutlineOverlay *>(W) && W->isVisible();
        });
    };

    QPoint Start = Form->pos();
    QTest::mousePress(Window, Qt::LeftButton, {}, Body);
    EXPECT_FALSE(OutlineShown()) << "a press alone starts nothing";
    QTest::mouseRelease(Window, Qt::LeftButton, {}, Body);
    QCoreApplication::processEvents();
    EXPECT_EQ(Form->pos(), Start);
    EXPECT_FALSE(OutlineShown());

    QTest::mousePress(Window, Qt::LeftButton, {}, Body);
    // One pixel each way is still within the distance that counts as a click.
    QTest::mouseMove(Window, Body + QPoint(1, 1));
    EXPECT_FALSE(OutlineShown()) << "not before the pointer has gone a drag's distance";
    // The first of these moves crosses the distance and the second continues the drag. The release
    // point decides the final offset of (50, 20).
    QTest::mouseMove(Window, Body + QPoint(25, 10));
    QTest::mouseMove(Window, Body + QPoint(50, 20));
    EXPECT_TRUE(OutlineShown()) << "offscreen cannot move the window itself: the outline drag runs";
    QTest::mouseRelease(Window, Qt::LeftButton, {}, Body + QPoint(50, 20));
    QCoreApplication::processEvents();
    EXPECT_EQ(Form->pos(), Start + QPoint(50, 20));
    EXPECT_FALSE(OutlineShown());
    SetWindowManagerIgnoresMovesForTest(-1);
}

// A real double click: press, release, double-click, release.
TEST_F(alarm1, DoubleClickOnTheBodyTogglesBothBars)
{
    Show();
    const QSize Outer = Form->size();
    // The place of the panel on the screen, not of the window: hiding both bars changes the
    // window's size and frame, and the panel is what has to stay under the pointer.
    const QPoint Client = Form->Panel1->mapToGlobal(QPoint(0, 0));
    const QPoint At(10, 10);
    auto DoubleClick = [&] {
        QTest::mousePress(Form->Panel1, Qt::LeftButton, {}, At);
        QTest::mouseRelease(Form->Panel1, Qt::LeftButton, {}, At);
        QTest::mouseDClick(Form->Panel1, Qt::LeftButton, {}, At);
        QTest::mouseRelease(Form->Panel1, Qt::LeftButton, {}, At);
        QCoreApplication::processEvents();
    };
    DoubleClick();
    EXPECT_FALSE(Form->MenuVisible());
    EXPECT_FALSE(Form->TitleVisible());
    EXPECT_FALSE(Form->menuBar()->isVisible());
    EXPECT_EQ(Form->Panel1->size(), QSize(308, 132));
    EXPECT_EQ(Form->Panel1->mapToGlobal(QPoint(0, 0)), Client) << "the client area keeps its place";

    // As a user's next double click comes: once the title bar's change has settled (a
    // change still settling holds the window where it wanted it).
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !Form->findChild<QObject *>(QStringLiteral("kestrun_client_keeper")); }, 3000));
    DoubleClick();
    EXPECT_TRUE(Form->MenuVisible());
    EXPECT_TRUE(Form->TitleVisible());
    EXPECT_EQ(Form->size(), Outer);
    EXPECT_EQ(Form->Panel1->size(), QSize(308, 132));
    EXPECT_EQ(Form->Panel1->mapToGlobal(QPoint(0, 0)), Client);
}

// Offscreen there is no notification area: OK and Cancel minimize the window, which
// keeps its taskbar button, instead of hiding it where nothing could bring it back.
TEST_F(alarm1, WithNoNotificationAreaOkAndCancelMinimize)
{
    // The test is about a desktop with no notification area. If there were one, its expectations
    // would not apply, so it stops here.
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    ASSERT_TRUE(Form->TrayIcon());
    EXPECT_EQ(Form->TrayIcon()->Icon().toolTip().section(QLatin1Char('\n'), 0, 0), "Kestrun");
    EXPECT_FALSE(Form->TrayIconShown());
    for (QPushButton *Button : {Form->OKButton, Form->CancelButton}) {
        SCOPED_TRACE(Button->objectName().toStdString());
        // Each round starts from a shown, active window, since the click is meant for a window
        // that is not minimized.
        Show();
        QTest::mouseClick(Button, Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_TRUE(Form->isMinimized());
        // Qt counts a minimized window as visible. A hidden one would have no taskbar button, so
        // both properties are needed to tell the two states apart.
        EXPECT_TRUE(Form->isVisible()) << "never hidden into nowhere";

        // Only the left press on the icon brings the window back.
        for (const int Other : {0x0200, 0x0202, 0x0203, 0x0204, 0x0205}) {
            Form->WMTrayIcon(Other);
            QCoreApplication::processEvents();
            EXPECT_TRUE(Form->isMinimized()) << Other;
        }
        Form->WMTrayIcon(TTrayIcon::LeftButtonDown);
        QCoreApplication::processEvents();
        EXPECT_FALSE(Form->isMinimized());
        EXPECT_TRUE(Form->isVisible());
    }
    EXPECT_EQ(TTrayIcon::LeftButtonDown, 0x0201);
}

// ------------------------------------------------------------------------------------------
// Settings through the real file

TEST_F(alarm1, NoSettingsFileGivesTheDefaults)
{
    // The form has already read its settings and made its dialogs by now, so a file written along
    // the way would be found.
    EXPECT_FALSE(QFile::exists(IniPath())) << "reading writes nothing";
    EXPECT_EQ(Form->Sound.Tone1, 300);
    EXPECT_EQ(Form->Sound.Tone2, 600);
    EXPECT_EQ(Form->Sound.Duration, 5);
    EXPECT_TRUE(Form->TitleVisible());
    EXPECT_TRUE(Form->MenuVisible());
    EXPECT_FALSE(Form->StartMinimized);
    EXPECT_EQ(Form->PanelColor(), clBtnFace);
    EXPECT_EQ(Form->GetAppearance().ListColor, clBtnFace);
    EXPECT_EQ(Form->GetAppearance().MainFont, TFontDesc());
    EXPECT_EQ(Form->GetAppearance().ListFont, TFontDesc());
    ASSERT_TRUE(Form->AlarmListView->List);
    EXPECT_EQ(Form->AlarmListView->ItemCount(), 0);
    // Bottom right of the screen, the dialogs beside it.
    EXPECT_EQ(Form->MainGeometry().right(), Form->ScreenArea().right());
    EXPECT_EQ(Form->MainGeometry().bottom(), Form->ScreenArea().bottom());
    // The coordinates are expected relative to the window's own place, so the checks do not depend
    // on the size of the screen. The dialogs made by the helper must stand at exactly these
    // points.
    const TDialogCoords C = Form->GetStoredCoords();
    EXPECT_EQ(C.EditX, Form->MainGeometry().left() - 342);
    EXPECT_EQ(C.AboutX, Form->MainGeometry().left());
    EXPECT_EQ(C.AboutY, Form->MainGeometry().top() - 214);
    EXPECT_EQ(Form->AlarmParametersForm->pos(), QPoint(C.EditX, C.EditY));
    EXPECT_EQ(Form->AboutForm->pos(), QPoint(C.AboutX, C.AboutY));
    ASSERT_TRUE(Form->TrayIcon());
    EXPECT_TRUE(Form->TrayIcon()->IsAdded());
    EXPECT_TRUE(ErrorBoxes.empty());
}

// Sound Options shows the sound of one's own as held and OK takes what it shows; Cancel
// leaves it.
TEST_F(alarm1, SoundOptionsCarryTheSoundFileVolumeAndFade)
{
    Form->Sound = {440, 880, 12, QStringLiteral("/nowhere/bell.wav"), 30, true};
    TOptionsForm *Options = Form->OptionsForm;
    // Queued before the click, which blocks until the dialog is closed. The pointer to the dialog
    // is captured by value, so the function does not depend on a local of this test.
    QueueOnModal([Options](QWidget *) {
        EXPECT_TRUE(Options->FileRadioButton->isChecked());
        EXPECT_EQ(Options->VolumeTrackBar->value(), 30);
        EXPECT_TRUE(Options->FadeInCheckBox->isChecked());
        // Choosing the tones drops the sound file: the expected settings below have an empty file
        // name.
        Options->TonesRadioButton->setChecked(true);
        Options->VolumeTrackBar->setValue(70);
        Options->FadeInCheckBox->setChecked(false);
        Options->accept();
    });
    Form->Sound1Click();
    // The tones were not touched, yet 440 comes back as 400 and 880 as 850, because OK reads all
    // values from the controls. The duration of 12 passes through unchanged.
    EXPECT_EQ(Form->Sound, (TSoundSettings{400, 850, 12, QString(), 70, false})) << "tones as the bars round them";
    QueueOnModal([Options](QWidget *) {
        Options->VolumeTrackBar->setValue(10);
        Options->reject();
    });
    Form->Sound1Click();
    EXPECT_EQ(Form->Sound.Volume, 70);
}

TEST_F(alarm1, SettingsRoundTripThroughTheFile)
{
    // Each value differs from its default except the volume, the empty file name and the fade, so
    // a setting that was not saved or not read would show as the default after loading.
    Form->Sound = {440, 880, 12, QString(), 100, false};
    Form->StartMinimized = true;
    Form->SetPanelColor(0x00336699);
    const TFontDesc MainFont{QStringLiteral("DejaVu Serif"), 11, fsBold | fsItalic, 0x00112233};
    const TFontDesc ListFont{QStringLiteral("DejaVu Sans Mono"), 9, fsUnderline, clBlue};
    Form->SetMainFont(MainFont);
    Form->AlarmListView->SetColor(0x00ABCDEF);
    Form->AlarmListView->SetFont(ListFont);
    Form->SetMenuVisible(false);
    Form->SetTitleVisible(false);
    Form->move(120, 140);
    Form->AlarmParametersForm->move(11, 22);
    Form->AppearanceForm->move(33, 44);
    Form->OptionsForm->move(55, 66);
    Form->AboutForm->move(77, 88);
    Add(Hms(7, 5), TAlarm::Persistent | TAlarm::Silent, "Tea <b>now</b>");
    Add(Hms(12, 0), TAlarm::Persistent | TAlarm::Periodic | TAlarm::TillClosed, "Lunch", Hms(0, 30));
    // An event without the persistent flag is not written, so the list has two rows after loading.
    Add(Hms(13, 0), 0, "not kept");
    Form->SaveSettings();
    // The first form is destroyed before the next is made, so what the second one shows can only
    // come from the file.
    Form.reset();

    Form = Make(IniPath());
    EXPECT_EQ(Form->Sound.Tone1, 440);
    EXPECT_EQ(Form->Sound.Tone2, 880);
    EXPECT_EQ(Form->Sound.Duration, 12);
    EXPECT_TRUE(Form->StartMinimized);
    EXPECT_EQ(Form->PanelColor(), 0x00336699u);
    EXPECT_EQ(Form->GetAppearance().MainFont, MainFont);
    EXPECT_EQ(Form->GetAppearance().ListColor, 0x00ABCDEFu);
    EXPECT_EQ(Form->GetAppearance().ListFont, ListFont);
    EXPECT_FALSE(Form->TitleVisible());
    EXPECT_FALSE(Form->MenuVisible());
    EXPECT_FALSE(HasTitleBar(Form.get()));
    // The form has not been shown, so isVisible() would be false in any case. isVisibleTo tells
    // whether the bar would appear if its window were shown.
    EXPECT_FALSE(Form->menuBar()->isVisibleTo(Form.get()));
    EXPECT_EQ(Form->pos(), QPoint(120, 140));
    EXPECT_EQ(Form->AlarmParametersForm->pos(), QPoint(11, 22));
    EXPECT_EQ(Form->AppearanceForm->pos(), QPoint(33, 44));
    EXPECT_EQ(Form->OptionsForm->pos(), QPoint(55, 66));
    EXPECT_EQ(Form->AboutForm->pos(), QPoint(77, 88));

    ASSERT_THAT(Times(), ElementsAre("07:05:00", "12:00:00"));
    const TAlarm *Tea = Items()[0];
    const TAlarm *Lunch = Items()[1];
    EXPECT_EQ(Tea->Message, "Tea <b>now</b>");
    // DoneToday is not saved but set on loading: 07:05 lies before the clock's 08:00, so the event
    // must not ring again today. The one at 12:00 is still ahead and does not get the flag.
    EXPECT_EQ(Tea->Flags, TAlarm::Persistent | TAlarm::Silent | TAlarm::DoneToday)
        << "passed already at 08:00";
    EXPECT_EQ(Lunch->Message, "Lunch");
    EXPECT_EQ(Lunch->Flags, TAlarm::Persistent | TAlarm::Periodic | TAlarm::TillClosed);
    EXPECT_EQ(Lunch->GetPeriodText(), "00:30:00");
    EXPECT_EQ(Form->Pool.LiveCount(), 2u);
}

// A bad period stops the reading there: the error is shown, the events read so far are
// listed, and the window goes on without its notification icon.
TEST_F(alarm1, SettingsErrorAtStartIsShownAndStartGoesOn)
{
    QFile Ini(IniPath());
    ASSERT_TRUE(Ini.open(QIODevice::WriteOnly));
    // The second event asks for a period that is not a time. The lines before it must take effect
    // and the line after it must not, although that one is well formed.
    Ini.write("[Sound]\nTone1=500\n[Events]\n"
              "Event0=07:00:00 0 0 0 read\n"
              "Event1=09:00:00 0 0 1 ab:cd:ef broken\n"
              "Event2=10:00:00 0 0 0 never read\n");
    Ini.close();
    Form = Make(IniPath());
    // No processEvents is needed: the box is shown during the making of the form, not queued as
    // the notices are.
    ASSERT_EQ(ErrorBoxes.size(), 1u);
    EXPECT_EQ(ErrorBoxes[0].Caption, "Kestrun");
    EXPECT_EQ(ErrorBoxes[0].Text, "'ab:cd:ef' is not a valid time.");
    EXPECT_THAT(Times(), ElementsAre("07:00:00"));
    EXPECT_EQ(Form->Sound.Tone1, 500);
    EXPECT_EQ(Form->TrayIcon(), nullptr);
    EXPECT_FALSE(Form->TrayIconShown());
    ASSERT_TRUE(Form->AlarmParametersForm) << "the dialogs are made as usual";
    Form->CollectRetired();
    // The event whose line failed must not stay behind in the pool, so one live event matches the
    // one row.
    EXPECT_EQ(Form->Pool.LiveCount(), 1u);
}

TEST_F(alarm1, FailedSaveOnCloseShowsTheErrorAndKeepsTheWindowOpen)
{
    QFile Blocker(Dir.filePath(QStringLiteral("plainfile")));
    ASSERT_TRUE(Blocker.open(QIODevice::WriteOnly));
    Blocker.close();
    // Two ways to make a save fail: a folder that does not exist, and a plain file where a folder
    // would have to be. Neither depends on file permissions, which would not stop a privileged
    // user.
    const QString Paths[] = {
        Dir.filePath(QStringLiteral("missing/Kestrun.ini")),
        Dir.filePath(QStringLiteral("plainfile/Kestrun.ini")),
    };
    for (const QString &Path : Paths) {
        SCOPED_TRACE(Path.toStdString());
        ErrorBoxes.clear();
        Form = Make(Path);
        Show();
        // close() returns false when the window refuses to close. The failed save has to lead to
        // that, so the user can still act on the unsaved settings.
        EXPECT_FALSE(Form->close());
        EXPECT_TRUE(Form->isVisible());
        ASSERT_EQ(ErrorBoxes.size(), 1u);
        EXPECT_EQ(ErrorBoxes[0].Caption, "Kestrun");
        EXPECT_EQ(ErrorBoxes[0].Text, "Unable to write to " + QFileInfo(Path).absoluteFilePath() + ".");
        EXPECT_TRUE(Form->TrayIcon()->IsAdded()) << "the icon stays with the window";

        // Save Options saves the same way; the program keeps running.
        ErrorBoxes.clear();
        EXPECT_NO_THROW(Form->SaveOptions->trigger());
        // Needed here but not after close(): the error of a menu item is shown once its handler
        // has returned, through the event loop.
        QCoreApplication::processEvents();
        ASSERT_EQ(ErrorBoxes.size(), 1u);
        EXPECT_EQ(ErrorBoxes[0].Text, "Unable to write to " + QFileInfo(Path).absoluteFilePath() + ".");

        // The session manager's request to save: a box only when the manager allows one,
        // and the program goes on either way (the user may cancel the logout).
        std::vector<int> Ended;
        // Replaces the real ending of the program with a record of the exit code, so the test
        // process goes on and can check that no end was asked for.
        Form->EndProgram = [&](int Code) { Ended.push_back(Code); };
        for (const bool Allows : {false, true}) {
            ErrorBoxes.clear();
            // The argument is a function that tells whether a box is allowed. The save fails both
            // times, so the number of boxes depends on this answer alone.
            Form->CommitDataRequest([Allows] { return Allows; });
            EXPECT_EQ(ErrorBoxes.size(), Allows ? 1u : 0u) << Allows;
            EXPECT_TRUE(Ended.empty());
            EXPECT_TRUE(Form->isVisible());
        }
    }
}

// A save that fails when the program must end keeps what it holds in a recovery file in
// the per-user folder, ends at once without a box, and the next start says where it is.
TEST_F(alarm1, FailedSaveAtTheEndKeepsARecoveryFileAndTheNextStartTellsOfIt)
{
    const QString Path = Dir.filePath(QStringLiteral("missing/Kestrun.ini"));
    const QString Folder = Dir.filePath(QStringLiteral("user/kestrun"));
    Form = Make(Path);
    // Set after the form is made. The notice about a recovery file is queued at start and runs in
    // processEvents, so the folder is in place by then.
    Form->RecoveryFolder = Folder;
    QCoreApplication::processEvents();
    Add(Hms(9, 30), TAlarm::Persistent | TAlarm::TillClosed, "Dentist");
    Add(Hms(10, 0), 0, "not kept");
    std::vector<int> Ended;
    Form->EndProgram = [&](int Code) { Ended.push_back(Code); };
    ErrorBoxes.clear();
    Form->EndSessionHook(QStringLiteral("SIGTERM received"));
    // An exit code of 1 reports the failed save, and the single entry shows that the end was asked
    // for once.
    EXPECT_EQ(Ended, std::vector<int>{1});
    EXPECT_TRUE(ErrorBoxes.empty()) << "nobody is there to answer a box";

    const QStringList Files = QDir(Folder).entryList({QStringLiteral("Kestrun-recovered-*.ini")}, QDir::Files);
    ASSERT_EQ(Files.size(), 1);
    const QString Recovery = QDir(Folder).filePath(Files[0]);
    // The file holds the user's messages, so nobody but its owner may read or write it. Qt reports
    // the rights of the owner and of the current user separately, which are the same person here,
    // so both pairs are expected.
    EXPECT_EQ(QFile::permissions(Recovery), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                                                QFileDevice::WriteUser);
    // It loads as a settings file of its own.
    NoticeBoxes.clear();
    // Opened as an ordinary settings file, with no special step. Only the persistent event is in
    // it, so the rules for what is saved are the same as for a normal save.
    auto Again = std::make_unique<TMainForm>(Clock, Recovery);
    Again->FormCreate();
    QCoreApplication::processEvents();
    ASSERT_EQ(Again->AlarmListView->ItemCount(), 1);
    EXPECT_EQ(Again->AlarmListView->GetItem(0)->Message, "Dentist");
    EXPECT_TRUE(NoticeBoxes.empty()) << "no recovery folder: nothing told";
    Again.reset();

    // The next start tells of it once.
    for (const int Start : {1, 2}) {
        NoticeBoxes.clear();
        Form = Make(Path);
        Form->RecoveryFolder = Folder;
        QCoreApplication::processEvents();
        if (Start == 1) {
            ASSERT_EQ(NoticeBoxes.size(), 1u);
            EXPECT_THAT(NoticeBoxes[0].Text.toStdString(), HasSubstr(Recovery.toStdString()));
            EXPECT_THAT(NoticeBoxes[0].Text.toStdString(), HasSubstr(QFileInfo(Path).absoluteFilePath().toStdString()));
        } else {
            EXPECT_TRUE(NoticeBoxes.empty());
        }
    }
    // A save that works ends the program with 0 and writes no recovery file.
    QDir().mkpath(Dir.filePath(QStringLiteral("missing")));
    Ended.clear();
    Form->EndProgram = [&](int Code) { Ended.push_back(Code); };
    Form->EndSessionHook(QStringLiteral("the session ended"));
    EXPECT_EQ(Ended, std::vector<int>{0});
    // Still the one file from before: the successful save has added none, and telling the user
    // about it has not deleted it.
    EXPECT_EQ(QDir(Folder).entryList({QStringLiteral("Kestrun-recovered-*.ini")}, QDir::Files).size(), 1);
}

// A file that exists but cannot be read is said once at start, with its name and why, and
// is never written over.
TEST_F(alarm1, UnreadableSettingsFileIsToldAtStartAndNotWrittenOver)
{
    const QString Path = Dir.filePath(QStringLiteral("Kestrun.ini"));
    // A folder under the settings file's own name exists but cannot be read as a file. That keeps
    // it apart from an absent file, which gives the defaults without a notice.
    ASSERT_TRUE(QDir().mkpath(Path));
    NoticeBoxes.clear();
    Form = Make(Path);
    QCoreApplication::processEvents();
    ASSERT_EQ(NoticeBoxes.size(), 1u);
    EXPECT_THAT(NoticeBoxes[0].Text.toStdString(), HasSubstr("The settings file " + Path.toStdString() +
                                                             " cannot be read: it is a folder, not a file."));
    Form->EndProgram = [](int) {};
    ErrorBoxes.clear();
    // Closing saves first, and that save has to fail here, so the window stays open and an error
    // box is shown.
    EXPECT_FALSE(Form->close());
    EXPECT_EQ(ErrorBoxes.size(), 1u);
    EXPECT_TRUE(QFileInfo(Path).isDir());
}

// ------------------------------------------------------------------------------------------
// Ownership

// An event open in the event dialog that fires and leaves the list stays a valid object
// until the dialog is gone (the address sanitizer checks the dialog's writes into it),
// and is freed then, unless the dialog put it back into the list.
TEST_F(alarm1, EventFiredWhileItsDialogIsOpenLivesUntilTheDialogCloses)
{
    for (const bool NewTime : {false, true}) {
        SCOPED_TRACE(NewTime ? "moved to a new time" : "time kept");
        Form = Make(IniPath());
        AlarmBoxes.clear();
        Clock.Set(8, 0, 0);
        TAlarm *Other = Add(Hms(18, 0), 0, "stays");
        TAlarm *E = Add(Hms(8, 0, 30), 0, "fires");
        // Row 0 is the event at 08:00:30, the one that will fire while its dialog is open.
        Focus(0);
        RunModal([this] { Form->EditButtonClick(); },
                 [&](QDialog *) {
                     Clock.Set(8, 0, 31);
                     // The helper has stopped the timer, so it is started with no delay. The tick
                     // then comes through the dialog's own event loop, as it would for a user who
                     // leaves the dialog open.
                     Form->Timer->start(0);
                     ASSERT_TRUE(QTest::qWaitFor([&] { return !AlarmBoxes.empty(); }, 3000));
                     Form->Timer->stop();
                     EXPECT_EQ(AlarmBoxes[0].Text, "fires");
                     EXPECT_EQ(Items(), std::vector<TAlarm *>{Other});
                     // Off the list but not freed: the dialog still holds a pointer to the event
                     // and writes into it on OK.
                     EXPECT_TRUE(Form->Pool.IsRetired(E));
                     // A tick while the dialog is open frees nothing.
                     Form->TimerTimer();
                     EXPECT_TRUE(Form->Pool.IsRetired(E));
                     EXPECT_EQ(Form->Pool.RetiredCount(), 1u);

                     Form->AlarmParametersForm->MessageInputLine->setText(QStringLiteral("edited"));
                     // With the time kept, the event has had its turn and stays off the list. A
                     // new time, 09:00, is still ahead of the clock, so OK puts the event back.
                     if (NewTime)
                         Form->AlarmParametersForm->TimeMEdit->setText(QStringLiteral("09:00:00"));
                     Form->AlarmParametersForm->OKButton->click();
                 });
        // Holds for both cases by different routes: the event either is freed or leaves the
        // retired ones by returning to the list.
        EXPECT_EQ(Form->Pool.RetiredCount(), 0u);
        if (NewTime) {
            EXPECT_EQ(Items(), (std::vector<TAlarm *>{E, Other}));
            EXPECT_EQ(E->Message, "edited");
            // An event in the list that still counted as retired would be freed by a later
            // collection while the list points to it.
            EXPECT_FALSE(Form->Pool.IsRetired(E));
            EXPECT_EQ(Form->Pool.LiveCount(), 2u);
        } else {
            EXPECT_EQ(Items(), std::vector<TAlarm *>{Other});
            EXPECT_EQ(Form->Pool.LiveCount(), 1u) << "freed once the dialog was gone";
        }
    }
}

} // namespace
