// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/AlarmPool.h"
#include "core/KsCommon.h"
#include "core/Repeat.h"
#include "support/Events.h"
#include "support/FakeClock.h"
#include "ui/KsLstBox.h"
#include "ui/MaskEdit.h"
#include "ui/ParaForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gmock/gmock.h>
#include <vector>

namespace {

// Times are fractions of a day, so 1e-9 is about 0.09 ms while one second is about 1.16e-5.
// Comparing with it absorbs the rounding between field text and double, yet a time that is off by
// a single second still fails.
constexpr double Tolerance = 1e-9; // far below a millisecond (1.2e-8 of a day)

// Answers every message box that comes up while it lives, noting caption, text and icon.
class TBoxAnswerer
{
public:
    // The box runs its own event loop inside the call that raised it, so nothing after that call
    // can close it. A timer started beforehand still ticks in that loop and does the answering. An
    // instance must therefore exist before the action that brings up a box, or the test hangs
    // there.
    TBoxAnswerer()
    {
        // An interval of zero makes the timer fire whenever an event loop has nothing else to do,
        // so a box is answered as soon as it is up.
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // The dialog under test can be the active modal widget too. The cast yields null for
            // it, so only message boxes are touched.
            auto *Box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            // A box that was already clicked is hidden but may still exist at the next tick.
            // Skipping it keeps the count at one entry per box, which the size checks in the tests
            // rely on.
            if (!Box || !Box->isVisible())
                return;
            // Caption, text and icon are copied before the click, because the click ends the box's
            // loop and its owner may then destroy it. The same index in the three vectors belongs
            // to the same box.
            Captions.push_back(Box->windowTitle());
            Texts.push_back(Box->text());
            Icons.push_back(Box->icon());
            // This needs a box with an OK button: button() returns null for a standard button the
            // box does not have.
            Box->button(QMessageBox::Ok)->click();
        });
        m_timer.start();
    }

    std::vector<QString> Captions;
    std::vector<QString> Texts;
    std::vector<QMessageBox::Icon> Icons;

private:
    // Declared last and so destroyed first, which ends the connection before the vectors its
    // lambda writes to are gone.
    QTimer m_timer;
};

// Counts the paint events a widget receives.
class TPaintCounter : public QObject
{
public:
    int Count = 0;
    // Only looks on: returning false passes the event to the widget, so the list paints as usual
    // while it is counted.
    bool eventFilter(QObject *, QEvent *Event) override
    {
        if (Event->type() == QEvent::Paint)
            ++Count;
        return false;
    }
};

// Puts an alarm list and the parameters dialog on a small host window, with a fake clock that
// fixes what "now" is. A typical test sets the clock, makes events with Listed() or the pool,
// shows one with Open(), works the controls by key and mouse events, and then checks the event,
// the list order and any message box. The dialog writes to the event only when OK is accepted, so
// many tests compare the event before and after.
class ParaFormTest : public testing::Test
{
protected:
    // The order counts: the list is given its item list and shown before the paint counter is
    // attached, so paints up to the first exposure are not counted. The dialog comes last because
    // it is built on the finished list and the clock.
    void SetUp() override
    {
        Host.resize(308, 132);
        ListView = new TKsListView(&Host);
        ListView->setGeometry(8, 16, 77, 105);
        // The comparison by time is what makes AddItem place events in time order, which the
        // ElementsAre checks rely on.
        ListView->SetItemList(new TAlarmList(CompareAlarmTimes));
        Host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Host));
        ListView->installEventFilter(&Paints);
        Form = new TAlarmParametersForm(ListView, Clock, 40, 50, &Host);
    }

    // The dialog goes while the list, clock and pool still exist. An open one is rejected first,
    // so a test may end with the dialog showing and the event is left unwritten.
    void TearDown() override
    {
        if (Form->isVisible())
            Form->reject();
        delete Form;
    }

    // An event that is already in the list (an edit session's event).
    TAlarm *Listed(TDateTime Time, uint16_t Flags = 0, TDateTime Period = 0, const QString &Message = {})
    {
        // The event comes from the pool, so tests do not delete it. The defaults give an enabled,
        // silent-less, one-off event with no message and a period of zero.
        TAlarm *E = MakeEvent(Pool, Time, Flags, Message, Period);
        ListView->AddItem(E);
        return E;
    }

    // Shows the dialog for E as New or Edit does, and gives it the keyboard.
    void Open(TAlarm *E)
    {
        Form->EditedAlarm = E;
        Form->open();
        QApplication::setActiveWindow(Form);
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form));
    }

    // What a window manager does once a box over the dialog has closed.
    void Reactivate()
    {
        QApplication::setActiveWindow(Form);
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form));
    }

    // Types as a user would, so the mask applies and the field counts as modified, which setText()
    // would not do. Backspace empties the selected slots, Home returns to the first one, and the
    // separators are skipped: "123000" becomes 12:30:00. Fewer digits leave gaps, so "1" gives
    // "1_:__:__".
    static void Retype(QLineEdit *Edit, const QString &Digits)
    {
        Edit->setFocus();
        Edit->selectAll();
        QTest::keyClick(Edit, Qt::Key_Backspace);
        Edit->home(false);
        QTest::keyClicks(Edit, Digits);
    }

    // The click is delivered at once, and OK's work, including a message box, runs before this
    // returns. Where a refusal with a message is expected, a TBoxAnswerer must already be alive.
    void ClickOk() { QTest::mouseClick(Form->OKButton, Qt::LeftButton); }

    // A snapshot of the pointers in list order; it does not follow later changes to the list.
    std::vector<TAlarm *> Items() const
    {
        std::vector<TAlarm *> Result;
        for (int32_t I = 0; I < ListView->List->Count(); ++I)
            Result.push_back(ListView->List->Get(I));
        return Result;
    }

    // Members are destroyed in reverse order, so the host and the list on it outlive the pool, the
    // clock and the paint counter. The dialog is not left to this order: TearDown deletes it
    // earlier.
    QWidget Host;
    TKsListView *ListView = nullptr;
    TPaintCounter Paints;
    TFakeClock Clock;
    TAlarmPool Pool;
    TAlarmParametersForm *Form = nullptr;
};

// ------------------------------------------------------------------------------------------
// The form as designed

TEST_F(ParaFormTest, WindowAsDesigned)
{
    EXPECT_EQ(Form->windowTitle(), "Event Parameters");
    // The Repeat row below the buttons made it taller; the width is the same.
    EXPECT_EQ(Form->minimumSize(), QSize(303, 322));
    // Equal minimum and maximum sizes mean the user cannot resize the dialog.
    EXPECT_EQ(Form->maximumSize(), QSize(303, 322));
    const Qt::WindowFlags Flags = Form->windowFlags();
    EXPECT_TRUE(Flags.testFlag(Qt::Dialog));
    EXPECT_TRUE(Flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(Flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(Flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(Form->pos(), QPoint(40, 50));
    // QFont reports the family that was asked for, not the one substituted for it, so this holds
    // on machines without the font.
    EXPECT_EQ(Form->font().family(), "MS Sans Serif");
    EXPECT_EQ(Form->font().pointSize(), 8);
    EXPECT_EQ(TAlarmParametersForm::HelpContext, 5);
}

TEST_F(ParaFormTest, ControlsAtTheirPlaces)
{
    // One row per control. Geometry is relative to Parent: the period field at (209, 56) in the
    // options group at (8, 80) sits at (217, 136) in the dialog. An empty caption means the
    // control has none to compare.
    struct TPlace
    {
        QWidget *Control;
        QWidget *Parent;
        QRect Geometry;
        QString Caption;
    };
    const TPlace Places[] = {
        // Raised by 4 px onto the time field's baseline.
        {Form->MessageLabel, Form, {8, 20, 60, 16}, "&Message:"},
        {Form->TimeMEditLabel, Form, {124, 20, 109, 16}, "&Time for the event:"},
        {Form->TimeMEdit, Form, {236, 16, 57, 24}, {}},
        {Form->MessageInputLine, Form, {8, 48, 285, 24}, {}},
        {Form->ChecksGroup, Form, {8, 80, 285, 89}, "Options"},
        {Form->DisabledCheckBox, Form->ChecksGroup, {8, 20, 89, 17}, "Disable"},
        {Form->SilentCheckBox, Form->ChecksGroup, {124, 20, 113, 17}, "Silent"},
        {Form->PersistentCheckBox, Form->ChecksGroup, {8, 40, 97, 17}, "Persistent"},
        {Form->EndLessCheckBox, Form->ChecksGroup, {124, 40, 145, 17}, "Till Message Closed"},
        {Form->PeriodicCheckBox, Form->ChecksGroup, {8, 60, 77, 17}, "Periodic"},
        {Form->PeriodMEditLabel, Form->ChecksGroup, {124, 60, 66, 16}, "Periodicity:"},
        {Form->PeriodMEdit, Form->ChecksGroup, {209, 56, 57, 24}, {}},
        {Form->OKButton, Form, {8, 180, 73, 33}, "&OK"},
        {Form->CancelButton, Form, {116, 180, 73, 33}, "Cancel"},
        {Form->BitBtn1, Form, {224, 180, 69, 33}, "&Help"},
    };
    for (const TPlace &P : Places) {
        // Names the control in a failure message, since the checks in the loop share the same
        // lines for all rows.
        SCOPED_TRACE(P.Control->objectName().toStdString());
        EXPECT_EQ(P.Control->parentWidget(), P.Parent);
        EXPECT_EQ(P.Control->geometry(), P.Geometry);
        // Labels, buttons and group boxes keep their caption under different names. The edit
        // fields match none of the three branches, so their empty caption is not compared.
        if (auto *Label = qobject_cast<QLabel *>(P.Control)) {
            EXPECT_EQ(Label->text(), P.Caption);
        } else if (auto *Button = qobject_cast<QAbstractButton *>(P.Control)) {
            EXPECT_EQ(Button->text(), P.Caption);
        } else if (auto *Group = qobject_cast<QGroupBox *>(P.Control)) {
            EXPECT_EQ(Group->title(), P.Caption);
        }
    }
    EXPECT_EQ(Form->TimeMEditLabel->buddy(), Form->TimeMEdit);
    // The message label's accelerator leads to no control.
    EXPECT_EQ(Form->MessageLabel->buddy(), Form->MessageLabel);
    // Alt+M hands the focus to the label's buddy, here the label itself, and without a focus
    // policy it cannot take it. The key therefore has no effect, as the accelerator test checks.
    EXPECT_EQ(Form->MessageLabel->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(Form->MessageInputLine->maxLength(), 255);
    for (TMaskEdit *Field : {Form->TimeMEdit, Form->PeriodMEdit}) {
        // In a Qt mask 0 is an optional digit, 9 a required one, and the part after the semicolon
        // is the character shown for an empty slot. The mask only asks for digits, so 25:00:00
        // fits it; the range is checked at OK.
        EXPECT_EQ(Field->inputMask(), "09:99:99;_");
        EXPECT_EQ(Field->maxLength(), 8);
    }
    // Before any event is shown Periodic is unticked, and the period can be edited only while it
    // is ticked.
    EXPECT_FALSE(Form->PeriodMEdit->isEnabled());
    EXPECT_TRUE(Form->OKButton->isDefault());
    EXPECT_FALSE(Form->CancelButton->isDefault());
}

// Presses Tab through one full round and compares the stops with the expected list. The round
// starts and ends at the time field, so the wrap-around is covered too.
TEST_F(ParaFormTest, TabOrderAsDesigned)
{
    for (bool Periodic : {false, true}) {
        SCOPED_TRACE(Periodic ? "periodic" : "not periodic");
        // The first round's event stays in the list, so the second one is placed one second
        // (1/86400 of a day) later to give it a time of its own.
        TAlarm *E = Listed(Hms(8, 0) + (Periodic ? 1 : 0) / 86400.0,
                           Periodic ? TAlarm::Periodic : uint16_t(0), Hms(0, 15));
        Open(E);
        ASSERT_EQ(QApplication::focusWidget(), Form->TimeMEdit);
        std::vector<QWidget *> Expected = {Form->MessageInputLine,   Form->SilentCheckBox,
                                           Form->EndLessCheckBox,    Form->DisabledCheckBox,
                                           Form->PersistentCheckBox, Form->PeriodicCheckBox};
        if (Periodic)
            Expected.push_back(Form->PeriodMEdit); // a disabled field is passed over
        // The casts give the braced list a single element type, which the range loop needs. Of the
        // Repeat row only Every day is a stop: the other choices are unticked, and the days and
        // the date are disabled for a daily event.
        for (QWidget *W : {(QWidget *)Form->OKButton, (QWidget *)Form->CancelButton, (QWidget *)Form->BitBtn1,
                           (QWidget *)Form->EveryDayRadio, (QWidget *)Form->TimeMEdit})
            Expected.push_back(W);
        std::vector<QWidget *> Seen;
        for (size_t I = 0; I < Expected.size(); ++I) {
            // The key goes to whichever widget has the focus now, so each press carries on from
            // the last stop.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            Seen.push_back(QApplication::focusWidget());
        }
        EXPECT_EQ(Seen, Expected);
        Form->reject();
    }
}

TEST_F(ParaFormTest, AcceleratorOfTheTimeLabelFocusesTheTimeField)
{
    Open(Listed(Hms(8, 0)));
    // Moves the focus off the time field, where Open() leaves it, so that its return can only come
    // from the accelerator.
    Form->MessageInputLine->setFocus();
    QTest::keyClick(Form->MessageInputLine, Qt::Key_T, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), Form->TimeMEdit);
    // Alt+M changes nothing.
    QTest::keyClick(Form->TimeMEdit, Qt::Key_M, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), Form->TimeMEdit);
    EXPECT_TRUE(Form->isVisible());
}

// ------------------------------------------------------------------------------------------
// Showing

TEST_F(ParaFormTest, ShowingFillsTheFieldsFromTheEvent)
{
    TAlarm *E = Listed(Hms(7, 5), TAlarm::Silent | TAlarm::Persistent | TAlarm::Periodic, Hms(1, 30), "Tea");
    Open(E);
    EXPECT_EQ(Form->TimeMEdit->text(), "07:05:00");
    EXPECT_EQ(QApplication::focusWidget(), Form->TimeMEdit);
    EXPECT_EQ(Form->MessageInputLine->text(), "Tea");
    // Each box mirrors one flag: EndLessCheckBox stands for TillClosed and DisabledCheckBox for
    // DoneToday. Neither is set in this event, so those two must stay clear.
    EXPECT_TRUE(Form->SilentCheckBox->isChecked());
    EXPECT_FALSE(Form->EndLessCheckBox->isChecked());
    EXPECT_FALSE(Form->DisabledCheckBox->isChecked());
    EXPECT_TRUE(Form->PersistentCheckBox->isChecked());
    EXPECT_TRUE(Form->PeriodicCheckBox->isChecked());
    // The event's own period, not the one a click on Periodic would put in.
    EXPECT_EQ(Form->PeriodMEdit->text(), "01:30:00");
    EXPECT_TRUE(Form->PeriodMEdit->isEnabled());
    Form->reject();

    // The next showing overwrites everything, also for a new event.
    Form->MessageInputLine->setText("left over");
    // Leftovers are put in on purpose: the same dialog object serves one event after another, and
    // anything not refilled on showing would leak into the next event.
    Form->SilentCheckBox->setChecked(true);
    // Create() gives an event that is not in the list yet, which is what the dialog sees for a new
    // one.
    TAlarm *New = Pool.Create();
    Open(New);
    EXPECT_EQ(Form->TimeMEdit->text(), "00:00:00");
    EXPECT_EQ(Form->MessageInputLine->text(), "");
    for (QCheckBox *Box : {Form->SilentCheckBox, Form->EndLessCheckBox, Form->DisabledCheckBox,
                           Form->PersistentCheckBox, Form->PeriodicCheckBox})
        EXPECT_FALSE(Box->isChecked()) << Box->objectName().toStdString();
    EXPECT_EQ(Form->PeriodMEdit->text(), "00:00:00");
    EXPECT_FALSE(Form->PeriodMEdit->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), Form->TimeMEdit);
}

// ------------------------------------------------------------------------------------------
// OK for a new event

TEST_F(ParaFormTest, NewEventAcceptedUnchangedIsDoneForToday)
{
    // The new event's time is 00:00:00 and now is 10:00, so accepting it unchanged makes an event
    // whose time has already passed today.
    Clock.Set(10, 0, 0);
    TAlarm *E = Pool.Create();
    Open(E);
    const int PaintsBefore = Paints.Count;
    ClickOk();
    EXPECT_FALSE(Form->isVisible());
    EXPECT_EQ(Form->result(), QDialog::Accepted);
    EXPECT_EQ(E->Time, 0);
    EXPECT_EQ(E->Next, 0);
    EXPECT_EQ(E->Message, "");
    // Pending cleared, the time has passed; NewInSession is the main window's.
    EXPECT_EQ(E->Flags, TAlarm::NewInSession | TAlarm::DoneToday);
    EXPECT_THAT(Items(), testing::ElementsAre(E));
    // The count is read without processing events first, so the list must have been repainted by
    // the time the click returned.
    EXPECT_GT(Paints.Count, PaintsBefore);
}

// The limit case of "has passed": at 00:00:00 an event for 00:00:00 is not earlier than now, so it
// is not marked done for today.
TEST_F(ParaFormTest, NewEventAtMidnightExactlyIsNotPast)
{
    Clock.Set(0, 0, 0);
    TAlarm *E = Pool.Create();
    Open(E);
    ClickOk();
    EXPECT_FALSE(E->Flags & TAlarm::DoneToday);
}

TEST_F(ParaFormTest, NewEventLaterTodayGoesInTimeOrder)
{
    Clock.Set(10, 0, 0);
    TAlarm *Early = Listed(Hms(8, 0));
    TAlarm *Late = Listed(Hms(18, 0));
    TAlarm *E = Pool.Create();
    Open(E);
    Retype(Form->TimeMEdit, "123000");
    Form->MessageInputLine->setText("Lunch");
    QTest::mouseClick(Form->EndLessCheckBox, Qt::LeftButton);
    QTest::mouseClick(Form->PersistentCheckBox, Qt::LeftButton);
    ClickOk();
    ASSERT_FALSE(Form->isVisible());
    EXPECT_NEAR(E->Time, Hms(12, 30), Tolerance);
    // For an event that is not periodic Next is the very same value as Time, hence the exact
    // comparison. The tolerance is needed only against a time computed by Hms().
    EXPECT_EQ(E->Next, E->Time);
    EXPECT_EQ(E->Message, "Lunch");
    EXPECT_EQ(E->Flags, TAlarm::NewInSession | TAlarm::TillClosed | TAlarm::Persistent);
    EXPECT_THAT(Items(), testing::ElementsAre(Early, E, Late));
}

// ------------------------------------------------------------------------------------------
// OK for an event in the list

struct TEditCase
{
    // Becomes the last part of the test's name, so it may hold only letters and digits and must be
    // unique within the suite.
    const char *Name;
    uint16_t Flags;     // before
    TDateTime Time;     // before
    const char *Typed;  // digits for the time field
    bool DisableTicked; // as the box stands at OK
    TDateTime Now;
    uint16_t ExpectedFlags;
    // Next is expected to follow the typed time even when the event ends up done for today.
    TDateTime ExpectedNext;
};

// GoogleTest finds this by argument type and prints the case's name in failures in place of its
// raw bytes.
void PrintTo(const TEditCase &C, std::ostream *Os)
{
    *Os << C.Name;
}

class ParaFormEditTest : public ParaFormTest, public testing::WithParamInterface<TEditCase>
{
};

TEST_P(ParaFormEditTest, NextAndDoneTodayFollowTheNewTime)
{
    const TEditCase &C = GetParam();
    // The clock counts seconds since midnight while the case holds a fraction of a day: 10:00 is
    // 10/24, and times 86400 that is 36000.
    Clock.Seconds = C.Now * 86400;
    TAlarm *E = Listed(C.Time, C.Flags);
    Open(E);
    Retype(Form->TimeMEdit, C.Typed);
    // Sets the box's state without a click, so the case describes only how the box stands at OK.
    // Whether the user clicked it matters too, and has its own test below.
    Form->DisabledCheckBox->setChecked(C.DisableTicked);
    ClickOk();
    ASSERT_FALSE(Form->isVisible());
    EXPECT_EQ(E->Flags, C.ExpectedFlags);
    EXPECT_NEAR(E->Next, C.ExpectedNext, Tolerance);
}

// Every case starts at 08:00 with now at 10:00, so the outcome depends on the typed time and the
// tick. 11:00 is ahead and loses DoneToday, 09:30 is behind and gets it back, and a ticked box
// sets it even for 12:00.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParaFormEditTest,
    testing::Values(
        // Fired at 08:00 and moved to later today with Disable cleared: fires again today.
        TEditCase{"MovedLaterDisableCleared", TAlarm::DoneToday, Hms(8, 0), "110000", false, Hms(10, 0), 0,
                  Hms(11, 0)},
        // Disable cleared, but the new time has passed too: done again.
        TEditCase{"DisableClearedTimePast", TAlarm::DoneToday, Hms(8, 0), "093000", false, Hms(10, 0),
                  TAlarm::DoneToday, Hms(9, 30)},
        // Disable ticked for a later time: Next still follows the time.
        TEditCase{"DisabledLater", 0, Hms(8, 0), "120000", true, Hms(10, 0), TAlarm::DoneToday, Hms(12, 0)},
        // A persistent event keeps its bit.
        TEditCase{"PersistentKept", TAlarm::Persistent, Hms(8, 0), "113000", false, Hms(10, 0),
                  TAlarm::Persistent, Hms(11, 30)}),
    [](const testing::TestParamInfo<TEditCase> &Info) { return std::string(Info.param.Name); });

// "Disable" ticked because the time had passed goes when the time moves later today; two
// clicks on it make the same tick the user's own.
TEST_F(ParaFormTest, DisableTickOfAPassedTimeIsTheUsersOnlyOnceClicked)
{
    Clock.Set(10, 0, 0);
    for (const int Clicks : {0, 2}) {
        // 08:00 in the first round and 08:02 in the second, so the events do not share a time.
        TAlarm *E = Listed(Hms(8, Clicks), TAlarm::Persistent | TAlarm::DoneToday);
        // Marks DoneToday as set because the time passed, not by the user. Without it the tick
        // would count as the user's and would have to survive the move to a later time.
        E->DoneByTime = true;
        Open(E);
        ASSERT_TRUE(Form->DisabledCheckBox->isChecked());
        // The first round leaves its event at 11:00, so the second one moves to 11:20; a time
        // already taken would be refused.
        Retype(Form->TimeMEdit, Clicks ? QStringLiteral("112000") : QStringLiteral("110000"));
        // Two clicks bring the box back to ticked, so it looks the same as in the round without
        // clicks and only the clicking differs. The point is near the left edge, on the tick box
        // itself.
        for (int I = 0; I < Clicks; ++I)
            QTest::mouseClick(Form->DisabledCheckBox, Qt::LeftButton, {}, QPoint(4, 8));
        ASSERT_TRUE(Form->DisabledCheckBox->isChecked());
        ClickOk();
        ASSERT_FALSE(Form->isVisible());
        EXPECT_EQ(E->Flags & TAlarm::DoneToday, Clicks ? TAlarm::DoneToday : 0) << Clicks << " clicks";
    }
}

// Time is the first firing and Period the step, both fractions of a day. ExpectedNext may exceed 1
// when the next step falls after midnight.
struct TPeriodicCase
{
    const char *Name;
    TDateTime Time;
    TDateTime Period;
    TDateTime Now;
    TDateTime ExpectedNext;
};

void PrintTo(const TPeriodicCase &C, std::ostream *Os)
{
    *Os << C.Name;
}

class ParaFormPeriodicTest : public ParaFormTest, public testing::WithParamInterface<TPeriodicCase>
{
};

// The event is accepted as it stands, so Next is worked out anew from time, period and clock even
// when no field was touched.
TEST_P(ParaFormPeriodicTest, NextIsTheFirstStepAfterNow)
{
    const TPeriodicCase &C = GetParam();
    Clock.Seconds = C.Now * 86400;
    TAlarm *E = Listed(C.Time, TAlarm::Periodic, C.Period);
    Open(E);
    ClickOk();
    ASSERT_FALSE(Form->isVisible());
    EXPECT_NEAR(E->Next, C.ExpectedNext, Tolerance);
    EXPECT_EQ(E->Flags, TAlarm::Periodic); // never done for today
}

// Next is the first Time + n * Period later than now. At 10:07 an event from 08:00 every 15
// minutes has eight steps behind it (10:00), so the ninth, 10:15, is next. A step that falls
// exactly on now is over: at 10:15 it is 10:30. Before its time the event fires at the time
// itself, n = 0. From 23:00 in steps of 45 minutes, 23:45 is past at 23:50, and the next step is
// 00:30 on the following day, written as 1 + 00:30.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParaFormPeriodicTest,
    testing::Values(TPeriodicCase{"AcceptedAt1007", Hms(8, 0), Hms(0, 15), Hms(10, 7), Hms(10, 15)},
                    TPeriodicCase{"ExactlyOnAStep", Hms(8, 0), Hms(0, 15), Hms(10, 15), Hms(10, 30)},
                    TPeriodicCase{"AtItsTime", Hms(8, 0), Hms(0, 15), Hms(8, 0), Hms(8, 15)},
                    TPeriodicCase{"BeforeItsTime", Hms(8, 0), Hms(0, 15), Hms(7, 59, 59), Hms(8, 0)},
                    TPeriodicCase{"PastMidnight", Hms(23, 0), Hms(0, 45), Hms(23, 50), 1 + Hms(0, 30)},
                    TPeriodicCase{"OneSecondSteps", 0, Hms(0, 0, 1), Hms(23, 59, 58), Hms(23, 59, 59)}),
    [](const testing::TestParamInfo<TPeriodicCase> &Info) { return std::string(Info.param.Name); });

// Both new values count together: from 09:30 in steps of one hour the first step after 10:07 is
// 10:30. With the old period of 15 minutes it would have been 10:15. The list is ordered by Time,
// not Next, so the event stands after the one at 09:00.
TEST_F(ParaFormTest, EditedPeriodWithNewTime)
{
    Clock.Set(10, 7, 0);
    TAlarm *Other = Listed(Hms(9, 0));
    TAlarm *E = Listed(Hms(8, 0), TAlarm::Periodic, Hms(0, 15));
    Open(E);
    Retype(Form->TimeMEdit, "093000");
    Retype(Form->PeriodMEdit, "010000");
    ClickOk();
    ASSERT_FALSE(Form->isVisible());
    EXPECT_NEAR(E->Period, Hms(1, 0), Tolerance);
    EXPECT_NEAR(E->Next, Hms(10, 30), Tolerance);
    EXPECT_THAT(Items(), testing::ElementsAre(Other, E));
}

TEST_F(ParaFormTest, MovedEventIsSortedAgainAndTheListRepainted)
{
    Clock.Set(6, 0, 0);
    TAlarm *A = Listed(Hms(8, 0), 0, 0, "A");
    TAlarm *B = Listed(Hms(9, 0));
    TAlarm *C = Listed(Hms(12, 0));
    Open(A);
    Retype(Form->TimeMEdit, "100000");
    const int PaintsBefore = Paints.Count;
    // The upper end of the scroll range stands for the number of rows. A move within the list must
    // leave it alone, so a row added without one being taken away would show here.
    const int32_t RangeBefore = ListView->ScrollState.nMax;
    ClickOk();
    EXPECT_THAT(Items(), testing::ElementsAre(B, A, C));
    EXPECT_GT(Paints.Count, PaintsBefore);
    EXPECT_EQ(ListView->ScrollState.nMax, RangeBefore); // as many rows as before
}

TEST_F(ParaFormTest, UnchangedTimeIsNotMovedAndNothingRepainted)
{
    Clock.Set(6, 0, 0);
    TAlarm *A = Listed(Hms(8, 0));
    TAlarm *B = Listed(Hms(9, 0));
    Open(B);
    Form->MessageInputLine->setText("changed");
    // Paints still waiting from opening the dialog are handled before the count is taken, and the
    // second call below brings out any repaint OK has merely scheduled. Without both, an equal
    // count would prove nothing.
    QCoreApplication::processEvents();
    const int PaintsBefore = Paints.Count;
    ClickOk();
    QCoreApplication::processEvents();
    EXPECT_EQ(B->Message, "changed");
    EXPECT_THAT(Items(), testing::ElementsAre(A, B));
    EXPECT_EQ(Paints.Count, PaintsBefore);
}

// These texts fit the mask, so the field lets them through and it is OK that rejects them: hour
// 25, minute 65, hour 70. The refusal must come before anything is written, for a listed event and
// a new one alike.
TEST_F(ParaFormTest, TimeThatIsNotATimeOfDayRefusesTheCloseWithAMessage)
{
    Clock.Set(6, 0, 0);
    TAlarm *Midnight = Listed(0);
    TAlarm *E = Listed(Hms(8, 0), 0, 0, "kept");
    // A null Edited stands for a new event, created in that round.
    struct
    {
        TAlarm *Edited;
        const char *Typed, *Shown;
    } Cases[] = {{E, "250000", "25:00:00"}, {E, "076500", "07:65:00"}, {nullptr, "703000", "70:30:00"}};
    for (const auto &C : Cases) {
        SCOPED_TRACE(C.Typed);
        TAlarm *Edited = C.Edited ? C.Edited : Pool.Create();
        Open(Edited);
        Retype(Form->TimeMEdit, C.Typed);
        Form->MessageInputLine->setText("not written");
        {
            // The block ends the answerer before the dialog is activated again, so it acts only on
            // the box this OK raises.
            TBoxAnswerer Boxes;
            ClickOk();
            ASSERT_EQ(Boxes.Texts.size(), 1u);
            EXPECT_EQ(Boxes.Texts[0],
                      QString::fromLatin1(C.Shown) + " is not a time of day: use 00:00:00 to 23:59:59");
            EXPECT_EQ(Boxes.Captions[0], "Event Parameters");
            EXPECT_EQ(Boxes.Icons[0], QMessageBox::Warning);
        }
        EXPECT_TRUE(Form->isVisible());
        // Asks the dialog which control it would focus, not the application: after the box has
        // closed, the dialog may not be the active window until Reactivate().
        EXPECT_EQ(Form->focusWidget(), Form->TimeMEdit);
        EXPECT_NEAR(E->Time, Hms(8, 0), Tolerance);
        EXPECT_EQ(E->Message, "kept");
        // Also shows that the refused new event was not added to the list.
        EXPECT_THAT(Items(), testing::ElementsAre(Midnight, E));
        Reactivate();
        Form->reject();
    }

    // Mended, it goes through.
    Open(E);
    Retype(Form->TimeMEdit, "250000");
    {
        TBoxAnswerer Boxes;
        ClickOk();
    }
    Reactivate();
    Retype(Form->TimeMEdit, "091500");
    ClickOk();
    EXPECT_FALSE(Form->isVisible());
    EXPECT_NEAR(E->Time, Hms(9, 15), Tolerance);
}

// The first mask position is optional, so "_9:00:00" is complete and means 09:00:00.
TEST_F(ParaFormTest, TimeWithoutTheFirstDigitIsRead)
{
    Clock.Set(6, 0, 0);
    TAlarm *E = Listed(Hms(8, 0));
    Open(E);
    Retype(Form->TimeMEdit, "090000");
    Form->TimeMEdit->setCursorPosition(0);
    QTest::keyClick(Form->TimeMEdit, Qt::Key_Delete);
    ASSERT_EQ(Form->TimeMEdit->displayText(), "_9:00:00");
    // EditText() keeps an empty slot as a space, so every digit stays in its column. text() would
    // leave the slot out and give "9:00:00".
    EXPECT_EQ(Form->TimeMEdit->EditText(), " 9:00:00");
    TBoxAnswerer Boxes;
    QTest::keyClick(Form->TimeMEdit, Qt::Key_Tab); // the optional digit may stay empty
    QCoreApplication::processEvents();
    EXPECT_TRUE(Boxes.Texts.empty());
    ClickOk();
    EXPECT_FALSE(Form->isVisible());
    EXPECT_NEAR(E->Time, Hms(9, 0), Tolerance);
}

// ------------------------------------------------------------------------------------------
// The period field

TEST_F(ParaFormTest, TickingPeriodicPutsFifteenMinutesAndFocusesThePeriod)
{
    // The event holds a period of two hours although it is not periodic. The dialog shows it, but
    // ticking Periodic replaces it with fifteen minutes.
    TAlarm *E = Listed(Hms(8, 0), 0, Hms(2, 0));
    Open(E);
    EXPECT_EQ(Form->PeriodMEdit->text(), "02:00:00");
    QTest::mouseClick(Form->PeriodicCheckBox, Qt::LeftButton);
    EXPECT_TRUE(Form->PeriodicCheckBox->isChecked());
    EXPECT_TRUE(Form->PeriodMEdit->isEnabled());
    EXPECT_EQ(Form->PeriodMEdit->text(), "00:15:00");
    EXPECT_EQ(QApplication::focusWidget(), Form->PeriodMEdit);

    Retype(Form->PeriodMEdit, "013000");
    QTest::mouseClick(Form->PeriodicCheckBox, Qt::LeftButton);
    EXPECT_FALSE(Form->PeriodMEdit->isEnabled());
    EXPECT_EQ(Form->PeriodMEdit->text(), "01:30:00"); // kept when cleared

    QTest::mouseClick(Form->PeriodicCheckBox, Qt::LeftButton);
    EXPECT_EQ(Form->PeriodMEdit->text(), "00:15:00"); // whatever it held

    // The space bar is a click too.
    Form->PeriodicCheckBox->setFocus();
    QTest::keyClick(Form->PeriodicCheckBox, Qt::Key_Space);
    EXPECT_FALSE(Form->PeriodMEdit->isEnabled());
}

TEST_F(ParaFormTest, PeriodicTickedWithSpaceLetsTabReachThePeriodNext)
{
    Clock.Set(6, 0, 0);
    TAlarm *E = Pool.Create();
    Open(E);
    while (QApplication::focusWidget() != Form->PeriodicCheckBox) {
        QWidget *Before = QApplication::focusWidget();
        QTest::keyClick(Before, Qt::Key_Tab);
        // OK comes after Periodic in the tab order. Reaching it means Periodic was missed, and
        // stopping here keeps the loop from going round for ever.
        ASSERT_NE(QApplication::focusWidget(), Form->OKButton) << "Periodic was passed over";
    }
    QTest::keyClick(Form->PeriodicCheckBox, Qt::Key_Space);
    ASSERT_TRUE(Form->PeriodicCheckBox->isChecked());
    ASSERT_TRUE(Form->PeriodMEdit->isEnabled());
    // Ticking with the mouse moves on to the period field, ticking with Space does not. One Tab
    // then gets there; had the focus already moved, that Tab would skip past the period to OK.
    EXPECT_EQ(QApplication::focusWidget(), Form->PeriodicCheckBox) << "the keyboard stays where it was";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), Form->PeriodMEdit);
    // Typed digits reach it.
    Form->PeriodMEdit->selectAll();
    QTest::keyClick(Form->PeriodMEdit, Qt::Key_Backspace);
    Form->PeriodMEdit->home(false);
    QTest::keyClicks(Form->PeriodMEdit, "003000");
    EXPECT_EQ(Form->PeriodMEdit->text(), "00:30:00");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), Form->OKButton);
}

// The period is read at OK even with Periodic unticked, so unreadable text in the disabled field
// still stops the close. Every value is checked before the first is written: the valid new time,
// message and Silent state must not reach the event either.
TEST_F(ParaFormTest, UnreadablePeriodRefusesTheCloseAndWritesNothing)
{
    Clock.Set(6, 0, 0);
    TAlarm *E = Listed(Hms(8, 0), TAlarm::Silent, 0, "old");
    // A copy taken before the dialog opens, to compare field by field after the refusal.
    const TAlarm Before = *E;
    Open(E);
    QTest::mouseClick(Form->PeriodicCheckBox, Qt::LeftButton);
    Retype(Form->PeriodMEdit, "999999");
    // Unticking keeps the typed 99:99:99 in the field and disables it, so the bad text is there
    // while the event is not periodic.
    QTest::mouseClick(Form->PeriodicCheckBox, Qt::LeftButton);
    ASSERT_FALSE(Form->PeriodMEdit->isEnabled());
    Retype(Form->TimeMEdit, "093000");
    Form->MessageInputLine->setText("new");
    Form->SilentCheckBox->setChecked(false);

    TBoxAnswerer Boxes;
    ClickOk();
    EXPECT_TRUE(Form->isVisible());
    EXPECT_TRUE(Boxes.Texts.empty()); // no message
    // The field has to be enabled by the refusal, since a disabled widget cannot take the focus
    // and the user could not mend the text.
    EXPECT_TRUE(Form->PeriodMEdit->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), Form->PeriodMEdit);
    EXPECT_EQ(E->Time, Before.Time);
    EXPECT_EQ(E->Message, Before.Message);
    EXPECT_EQ(E->Flags, Before.Flags);
    EXPECT_EQ(E->Period, Before.Period);

    // Cancel then leaves the event exactly as it was.
    QTest::mouseClick(Form->CancelButton, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(Form->isVisible());
    EXPECT_EQ(E->Message, "old");
    EXPECT_EQ(E->Flags, TAlarm::Silent);
    EXPECT_THAT(Items(), testing::ElementsAre(E));
}

TEST_F(ParaFormTest, PeriodicWithZeroPeriodIsRefused)
{
    Clock.Set(6, 0, 0);
    TAlarm *E = Listed(Hms(8, 0));
    Open(E);
    QTest::mouseClick(Form->PeriodicCheckBox, Qt::LeftButton);
    Retype(Form->PeriodMEdit, "000000");
    // The focus is put elsewhere first, so finding it in the period field afterwards is the
    // refusal's doing.
    Form->MessageInputLine->setFocus();
    TBoxAnswerer Boxes;
    ClickOk();
    EXPECT_TRUE(Form->isVisible());
    EXPECT_TRUE(Boxes.Texts.empty());
    EXPECT_EQ(QApplication::focusWidget(), Form->PeriodMEdit);
    EXPECT_EQ(E->Flags, 0);

    // A fixed period closes.
    Retype(Form->PeriodMEdit, "000001");
    ClickOk();
    EXPECT_FALSE(Form->isVisible());
    EXPECT_EQ(E->Flags, TAlarm::Periodic);
    EXPECT_NEAR(E->Period, Hms(0, 0, 1), Tolerance);
}

// Zero is a readable period, refused only while Periodic is ticked because its steps would never
// get past now. Text that cannot be read is refused in either state.
TEST_F(ParaFormTest, ZeroPeriodIsFineWhenNotPeriodic)
{
    TAlarm *E = Listed(Hms(8, 0));
    Open(E);
    ClickOk();
    EXPECT_FALSE(Form->isVisible());
}

// ------------------------------------------------------------------------------------------
// One event per time

TEST_F(ParaFormTest, TakenTimeIsRefusedWithAMessage)
{
    Clock.Set(6, 0, 0);
    TAlarm *A = Listed(Hms(7, 5));
    TAlarm *B = Listed(Hms(9, 0), 0, 0, "B");
    Open(B);
    Retype(Form->TimeMEdit, "070500");
    Form->MessageInputLine->setText("changed");
    {
        TBoxAnswerer Boxes;
        ClickOk();
        ASSERT_EQ(Boxes.Texts.size(), 1u);
        EXPECT_EQ(Boxes.Texts[0], "An event already exists at 07:05:00.");
        EXPECT_EQ(Boxes.Captions[0], "Event Parameters");
        EXPECT_EQ(Boxes.Icons[0], QMessageBox::Warning);
    }
    EXPECT_TRUE(Form->isVisible());
    EXPECT_EQ(Form->focusWidget(), Form->TimeMEdit);
    // Nothing written, nothing lost.
    EXPECT_NEAR(B->Time, Hms(9, 0), Tolerance);
    EXPECT_EQ(B->Message, "B");
    EXPECT_THAT(Items(), testing::ElementsAre(A, B));

    // Another time goes through.
    Reactivate();
    // 07:06 is one minute after the taken time: only an equal time is a conflict, and B still
    // sorts after A.
    Retype(Form->TimeMEdit, "070600");
    ClickOk();
    EXPECT_FALSE(Form->isVisible());
    EXPECT_THAT(Items(), testing::ElementsAre(A, B));
    EXPECT_NEAR(B->Time, Hms(7, 6), Tolerance);
}

TEST_F(ParaFormTest, NewEventAtATakenTimeIsRefused)
{
    Clock.Set(6, 0, 0);
    TAlarm *A = Listed(Hms(12, 0));
    TAlarm *E = Pool.Create();
    Open(E);
    Retype(Form->TimeMEdit, "120000");
    TBoxAnswerer Boxes;
    ClickOk();
    ASSERT_EQ(Boxes.Texts.size(), 1u);
    EXPECT_EQ(Boxes.Texts[0], "An event already exists at 12:00:00.");
    EXPECT_TRUE(Form->isVisible());
    // These are the flags Create() gave it. Accepting would have cleared Pending, so they show
    // that the refused OK left the event alone.
    EXPECT_EQ(E->Flags, TAlarm::Pending | TAlarm::NewInSession);
    EXPECT_THAT(Items(), testing::ElementsAre(A));
    Form->reject();
    EXPECT_THAT(Items(), testing::ElementsAre(A));
}

// The search for a taken time must pass over the edited event itself, or no listed event could be
// accepted with its time unchanged.
TEST_F(ParaFormTest, ItsOwnTimeIsNoConflict)
{
    TAlarm *E = Listed(Hms(12, 0));
    Open(E);
    TBoxAnswerer Boxes;
    ClickOk();
    EXPECT_FALSE(Form->isVisible());
    EXPECT_TRUE(Boxes.Texts.empty());
}

// ------------------------------------------------------------------------------------------
// Closing without OK

TEST_F(ParaFormTest, EveryOtherCloseWritesNothing)
{
    Clock.Set(6, 0, 0);
    const std::vector<std::pair<const char *, std::function<void(TAlarmParametersForm *)>>> Ways = {
        {"Cancel", [](TAlarmParametersForm *F) { QTest::mouseClick(F->CancelButton, Qt::LeftButton); }},
        {"Esc", [](TAlarmParametersForm *F) { QTest::keyClick(F->MessageInputLine, Qt::Key_Escape); }},
        {"CloseBox", [](TAlarmParametersForm *F) { F->close(); }},
    };
    for (const auto &[Name, Way] : Ways) {
        SCOPED_TRACE(Name);
        // Each round leaves its event in the list, so the list's size is added in seconds:
        // 08:00:00, 08:00:01 and 08:00:02.
        TAlarm *E = Listed(Hms(8, 0) + Items().size() / 86400.0, 0, 0, "old");
        const TAlarm Before = *E;
        Open(E);
        Retype(Form->TimeMEdit, "110000");
        Form->MessageInputLine->setText("new");
        // Leaves the time field before the close. A changed masked field uses the first Esc to
        // restore its own text, and the dialog would stay open.
        Form->MessageInputLine->setFocus();
        Form->DisabledCheckBox->setChecked(true);
        Way(Form);
        QCoreApplication::processEvents();
        EXPECT_FALSE(Form->isVisible());
        EXPECT_EQ(Form->result(), QDialog::Rejected);
        EXPECT_EQ(E->Time, Before.Time);
        EXPECT_EQ(E->Message, "old");
        EXPECT_EQ(E->Flags, 0);
    }

    // A new event cancelled stays out of the list.
    const size_t Count = Items().size();
    TAlarm *New = Pool.Create();
    Open(New);
    QTest::keyClick(Form->MessageInputLine, Qt::Key_Escape);
    EXPECT_FALSE(Form->isVisible());
    EXPECT_EQ(Items().size(), Count);
    EXPECT_EQ(New->Flags, TAlarm::Pending | TAlarm::NewInSession);
}

// Return in a plain line edit goes on to the dialog, which presses its default button, OK.
TEST_F(ParaFormTest, EnterAcceptsFromTheMessageField)
{
    Clock.Set(6, 0, 0);
    TAlarm *E = Listed(Hms(8, 0));
    Open(E);
    Form->MessageInputLine->setFocus();
    QTest::keyClicks(Form->MessageInputLine, "Call");
    QTest::keyClick(Form->MessageInputLine, Qt::Key_Return);
    EXPECT_FALSE(Form->isVisible());
    EXPECT_EQ(Form->result(), QDialog::Accepted);
    EXPECT_EQ(E->Message, "Call");
}

// ------------------------------------------------------------------------------------------
// The masked field's own check

TEST_F(ParaFormTest, LeavingAChangedFieldWithAGapIsRefused)
{
    Open(Listed(Hms(7, 5)));
    TMaskEdit *Field = Form->TimeMEdit;
    // Position 3 is the tens digit of the minutes: deleting it turns 07:05:00 into 07:_5:00, a gap
    // in a required place.
    Field->setCursorPosition(3);
    QTest::keyClick(Field, Qt::Key_Delete);
    ASSERT_EQ(Field->displayText(), "07:_5:00");
    // The cursor is moved to the end so that finding it back at 3 shows the check put it on the
    // gap.
    Field->setCursorPosition(7);
    {
        TBoxAnswerer Boxes;
        QTest::keyClick(Field, Qt::Key_Tab);
        QCoreApplication::processEvents();
        ASSERT_EQ(Boxes.Texts.size(), 1u);
        EXPECT_EQ(Boxes.Texts[0], "Invalid input value.  Use escape key to abandon changes");
        EXPECT_EQ(Boxes.Captions[0], QGuiApplication::applicationDisplayName());
        EXPECT_EQ(Boxes.Icons[0], QMessageBox::Warning);
    }
    EXPECT_EQ(Form->focusWidget(), Field);
    EXPECT_EQ(Field->cursorPosition(), 3); // at the gap

    // A click elsewhere, Enter in the field and a click on OK are all held up, with one
    // report each.
    const std::vector<std::pair<const char *, std::function<void()>>> Tries = {
        {"click", [&] { QTest::mouseClick(Form->MessageInputLine, Qt::LeftButton); }},
        {"Enter", [&] { QTest::keyClick(Field, Qt::Key_Return); }},
        {"OK", [&] { ClickOk(); }},
        // A person's click: the check runs between press and release, and the release
        // must not make a click of it.
        {"OK pressed, then released",
         [&] {
             QTest::mousePress(Form->OKButton, Qt::LeftButton);
             QCoreApplication::processEvents();
             QTest::mouseRelease(Form->OKButton, Qt::LeftButton);
         }},
        // OK clicked without the focus moving, as its accelerator does.
        {"OK by key", [&] { Form->OKButton->click(); }},
    };
    for (const auto &[Name, Try] : Tries) {
        SCOPED_TRACE(Name);
        // Each try closes a box, so the dialog has to be made active again and the field focused
        // before the next one.
        Reactivate();
        ASSERT_EQ(QApplication::focusWidget(), Field);
        TBoxAnswerer Boxes;
        Try();
        QCoreApplication::processEvents();
        // Exactly one: a try can meet the check twice, once when the focus leaves the field and
        // once at OK, and must not report twice.
        EXPECT_EQ(Boxes.Texts.size(), 1u);
        EXPECT_TRUE(Form->isVisible());
        EXPECT_EQ(Form->focusWidget(), Field);
    }

    // Filled in, the field can be left.
    Reactivate();
    // One digit is enough because the cursor already stands in the gap.
    QTest::keyClicks(Field, "0");
    EXPECT_EQ(Field->displayText(), "07:05:00");
    TBoxAnswerer Boxes;
    QTest::keyClick(Field, Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_TRUE(Boxes.Texts.empty());
    EXPECT_EQ(QApplication::focusWidget(), Form->MessageInputLine);
}

TEST_F(ParaFormTest, UnchangedFieldIsNotChecked)
{
    Open(Listed(Hms(7, 5)));
    // Enabled directly, without ticking Periodic, because a click there would put in 00:15:00 and
    // fill the gaps.
    Form->PeriodMEdit->setEnabled(true);
    Form->PeriodMEdit->setText(""); // gaps everywhere, but not the user's doing
    Form->PeriodMEdit->setFocus();
    TBoxAnswerer Boxes;
    QTest::keyClick(Form->PeriodMEdit, Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_TRUE(Boxes.Texts.empty());
    EXPECT_EQ(QApplication::focusWidget(), Form->OKButton);
}

TEST_F(ParaFormTest, EscRestoresAChangedFieldAndOnlyThenCancels)
{
    TAlarm *E = Listed(Hms(7, 5));
    Open(E);
    TMaskEdit *Field = Form->TimeMEdit;
    // Leaves "1_:__:__", which could not be left with Tab; Esc is the way out that needs no valid
    // text.
    Retype(Field, "1");
    ASSERT_EQ(Field->displayText(), "1_:__:__");
    QTest::keyClick(Field, Qt::Key_Escape);
    EXPECT_EQ(Field->text(), "07:05:00");
    EXPECT_FALSE(Field->isModified());
    EXPECT_TRUE(Form->isVisible()); // used up by the field

    // The text to restore is the one found on entering the field.
    Retype(Field, "080000");
    // Leaving with a complete text and coming back makes 08:00:00 the new text to restore, in
    // place of the 07:05:00 the dialog opened with.
    QTest::keyClick(Field, Qt::Key_Tab);
    QTest::keyClick(Form->MessageInputLine, Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), Field);
    Retype(Field, "0930");
    QTest::keyClick(Field, Qt::Key_Escape);
    EXPECT_EQ(Field->text(), "08:00:00");
    EXPECT_TRUE(Form->isVisible());

    // Nothing left to undo: Esc cancels the dialog.
    QTest::keyClick(Field, Qt::Key_Escape);
    EXPECT_FALSE(Form->isVisible());
    EXPECT_EQ(Form->result(), QDialog::Rejected);
    EXPECT_NEAR(E->Time, Hms(7, 5), Tolerance);
}

// When a refused exit brings the focus back, that is not a new entry into the field. If it were,
// the half-typed "12:__:__" would become the text to restore and Esc could no longer bring back
// 07:05:00.
TEST_F(ParaFormTest, EscAfterARefusedExitRestoresTheTextFromBefore)
{
    Open(Listed(Hms(7, 5)));
    TMaskEdit *Field = Form->TimeMEdit;
    Retype(Field, "12");
    {
        TBoxAnswerer Boxes;
        QTest::keyClick(Field, Qt::Key_Tab);
        QCoreApplication::processEvents();
        ASSERT_EQ(Boxes.Texts.size(), 1u);
    }
    Reactivate();
    QTest::keyClick(Field, Qt::Key_Escape);
    EXPECT_EQ(Field->text(), "07:05:00");
    QTest::keyClick(Field, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), Form->MessageInputLine);
}

// The restored text must keep its columns. text() leaves out the empty slot, so the blank before
// the 7 survives only if the text is remembered with it, as EditText() gives it.
TEST_F(ParaFormTest, RestoreKeepsAnEmptyFirstDigit)
{
    Open(Listed(Hms(7, 5)));
    TMaskEdit *Field = Form->TimeMEdit;
    Field->setCursorPosition(0);
    QTest::keyClick(Field, Qt::Key_Delete);
    QTest::keyClick(Field, Qt::Key_Tab);
    QTest::keyClick(Form->MessageInputLine, Qt::Key_Backtab);
    ASSERT_EQ(Field->displayText(), "_7:05:00");
    Retype(Field, "235959");
    QTest::keyClick(Field, Qt::Key_Escape);
    EXPECT_EQ(Field->displayText(), "_7:05:00");
    EXPECT_EQ(Field->EditText(), " 7:05:00");
}

// ------------------------------------------------------------------------------------------
// The event fires and leaves the list while the dialog is open

TEST_F(ParaFormTest, EventRetiredWhileOpenStaysValid)
{
    // Tells the pool whether an event is still listed; Collect() must not free one that is.
    auto InList = [this](const TAlarm *A) { return ListView->List->IndexOf(A) >= 0; };
    for (bool Moved : {false, true}) {
        SCOPED_TRACE(Moved ? "time changed" : "time kept");
        Clock.Set(8, 0, 0);
        TAlarm *E = Listed(Hms(8, 0), 0, 0, "fires");
        TAlarm *Other = Listed(Hms(12, 0));
        const int32_t RangeBefore = ListView->ScrollState.nMax;
        {
            // While this scope lives, Collect() frees nothing, so the retired event the dialog
            // still points to stays valid through OK.
            TModalScope Modal(Pool);
            Open(E);
            if (Moved)
                Retype(Form->TimeMEdit, "093000");
            Form->MessageInputLine->setText("edited");
            // The tick fires E and removes it, as it does for a one-off event.
            E->Flags |= TAlarm::DoneToday;
            // Takes only the row out of the list. The event object lives on, and retiring it marks
            // it to be freed later.
            ListView->DeleteItem(ListView->List->IndexOf(E));
            Pool.Retire(E);
            EXPECT_EQ(Pool.Collect(InList), 0); // a window is open: nothing is freed
            ClickOk();
            ASSERT_FALSE(Form->isVisible());
            EXPECT_EQ(E->Message, "edited");
        }
        if (Moved) {
            // A new time puts it back in its place; the pool keeps it.
            EXPECT_THAT(Items(), testing::ElementsAre(E, Other));
            // RangeBefore was taken with both events listed, so the range must have gone down by a
            // row and come up again.
            EXPECT_EQ(ListView->ScrollState.nMax, RangeBefore); // the control counts it again
            // E is back in the list, so nothing is freed even though the scope has ended, and its
            // retired mark is gone.
            EXPECT_EQ(Pool.Collect(InList), 0);
            EXPECT_FALSE(Pool.IsRetired(E));
            EXPECT_FALSE(E->Flags & TAlarm::DoneToday);
            EXPECT_NEAR(E->Next, Hms(9, 30), Tolerance);
        } else {
            // Fired and kept its time: it stays out and is freed once the dialog is gone.
            EXPECT_THAT(Items(), testing::ElementsAre(Other));
            // This frees E, so the pointer must not be used after it. Only Other is left to remove
            // below.
            EXPECT_EQ(Pool.Collect(InList), 1);
        }
        // Empties the list for the next round, which adds events at the same times again.
        ListView->DeleteItem(ListView->List->IndexOf(Other));
        if (Moved)
            ListView->DeleteItem(ListView->List->IndexOf(E));
    }
}

} // namespace

// ------------------------------------------------------------------------------------------
// The Repeat row

namespace {

// The fake clock's day 46000 is Tuesday 9 December 2025.
constexpr int32_t Tuesday = 46000;

// Day 0 is 30 December 1899, the start of the TDateTime day count, so 46000 gives 9 December 2025.
QDate DateOf(int32_t Day)
{
    return QDate(1899, 12, 30).addDays(Day);
}

} // namespace

TEST_F(ParaFormTest, RepeatRowSitsBelowTheButtons)
{
    EXPECT_EQ(Form->RepeatGroup->parentWidget(), Form);
    EXPECT_EQ(Form->RepeatGroup->geometry(), QRect(8, 222, 285, 92));
    EXPECT_EQ(Form->RepeatGroup->title(), "Repeat");
    EXPECT_GT(Form->RepeatGroup->geometry().top(), Form->OKButton->geometry().bottom());
    const std::vector<std::pair<QAbstractButton *, const char *>> Captions = {
        {Form->EveryDayRadio, "Every &day"},
        {Form->OnceRadio, "O&nce"},
        {Form->OnDaysRadio, "On da&ys"},
        {Form->OnDateRadio, "On d&ate"}};
    for (const auto &[Button, Caption] : Captions) {
        EXPECT_EQ(Button->text(), Caption);
        EXPECT_EQ(Button->parentWidget(), Form->RepeatGroup);
    }
    QStringList Days;
    for (QToolButton *Day : Form->DayButtons) {
        Days << Day->text();
        EXPECT_TRUE(Day->isCheckable());
        // A day button's geometry is relative to the group. Adding the group's own corner (8, 222)
        // puts it in the dialog's coordinates, the ones the group's geometry uses.
        EXPECT_TRUE(Form->RepeatGroup->geometry().contains(Day->geometry().translated(8, 222)));
    }
    EXPECT_EQ(Days.join(' '), "Mo Tu We Th Fr Sa Su");
    EXPECT_EQ(Form->DayButtons[0]->accessibleName(), "Monday");
    EXPECT_TRUE(Form->DateEdit->calendarPopup());
    // Every control stays inside the dialog.
    for (QWidget *W : Form->findChildren<QWidget *>()) {
        // isVisibleTo() answers for a dialog that has not been shown yet, where isVisible() would
        // be false for everything. Only direct children are compared, as only their geometry is
        // relative to the dialog.
        if (W->isVisibleTo(Form) && W->parentWidget() == Form) {
            EXPECT_TRUE(Form->rect().contains(W->geometry())) << W->objectName().toStdString();
        }
    }
}

TEST_F(ParaFormTest, AcceleratorsClashWithNoneAndReachTheirChoice)
{
    // Every accelerator of the dialog, once each.
    QStringList Keys;
    for (QObject *O : Form->findChildren<QObject *>()) {
        QString Text;
        if (auto *L = qobject_cast<QLabel *>(O))
            Text = L->text();
        else if (auto *B = qobject_cast<QAbstractButton *>(O))
            Text = B->text();
        else if (auto *G = qobject_cast<QGroupBox *>(O))
            Text = G->title();
        // The letter after the ampersand is the accelerator. Letters are collected with repeats,
        // so two controls sharing one would double it in the sorted string and fail the
        // comparison.
        const qsizetype At = Text.indexOf('&');
        if (At >= 0 && At + 1 < Text.size())
            Keys << Text.mid(At + 1, 1).toUpper();
    }
    Keys.sort();
    EXPECT_EQ(Keys.join(""), "ADHMNOTY");

    Open(Listed(Hms(8, 0)));
    // Every day is ticked when the dialog opens, so it comes last: by then another choice is
    // ticked and Alt+D has something to change.
    const std::pair<Qt::Key, QRadioButton *> Cases[] = {{Qt::Key_Y, Form->OnDaysRadio},
                                                        {Qt::Key_A, Form->OnDateRadio},
                                                        {Qt::Key_N, Form->OnceRadio},
                                                        {Qt::Key_D, Form->EveryDayRadio}};
    for (const auto &[Key, Radio] : Cases) {
        QTest::keyClick(QApplication::focusWidget(), Key, Qt::AltModifier);
        // The button's accelerator clicks it after a short animation.
        QTRY_VERIFY(Radio->isChecked());
        EXPECT_EQ(QApplication::focusWidget(), Radio);
        // The days and the date are in use only with their choice.
        EXPECT_EQ(Form->DayButtons[3]->isEnabled(), Radio == Form->OnDaysRadio);
        EXPECT_EQ(Form->DateEdit->isEnabled(), Radio == Form->OnDateRadio);
    }
}

TEST_F(ParaFormTest, TabReachesTheDaysAndTheDateOfTheChoice)
{
    TAlarm *W = Listed(Hms(8, 0));
    // The value leaves the sixth day, DayButtons[5], unticked, so that Space can tick it further
    // down.
    W->Rule = TRepeatRule::Weekly(0x1f);
    Open(W);
    Form->BitBtn1->setFocus();
    std::vector<QWidget *> Seen;
    // Nine steps from Help: the ticked radio button, the seven days, and then the time field
    // again. The date field is disabled with this choice and is passed over.
    for (int I = 0; I < 9; ++I) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        Seen.push_back(QApplication::focusWidget());
    }
    const std::vector<QWidget *> Expected = {Form->OnDaysRadio,   Form->DayButtons[0], Form->DayButtons[1],
                                             Form->DayButtons[2], Form->DayButtons[3], Form->DayButtons[4],
                                             Form->DayButtons[5], Form->DayButtons[6], Form->TimeMEdit};
    EXPECT_EQ(Seen, Expected);
    // Space ticks the focused day.
    Form->DayButtons[5]->setFocus();
    QTest::keyClick(Form->DayButtons[5], Qt::Key_Space);
    EXPECT_TRUE(Form->DayButtons[5]->isChecked());
    Form->reject();

    TAlarm *D = Listed(Hms(9, 0));
    D->Rule = TRepeatRule::Dated(Tuesday + 5);
    Open(D);
    Form->BitBtn1->setFocus();
    QTest::keyClick(Form->BitBtn1, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), Form->OnDateRadio);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), Form->DateEdit);
}

TEST_F(ParaFormTest, RowShowsTheEventsRule)
{
    Clock.Date = Tuesday;
    TAlarm *W = Listed(Hms(8, 0));
    W->Rule = TRepeatRule::Weekly(TRepeatRule::Saturday | TRepeatRule::Sunday);
    Open(W);
    EXPECT_TRUE(Form->OnDaysRadio->isChecked());
    std::vector<bool> Ticked;
    for (QToolButton *Day : Form->DayButtons)
        Ticked.push_back(Day->isChecked());
    EXPECT_EQ(Ticked, (std::vector<bool>{false, false, false, false, false, true, true}));
    Form->reject();

    TAlarm *D = Listed(Hms(9, 0));
    // 37 days after 9 December: 22 lead to 31 December and 15 more to 15 January 2026.
    D->Rule = TRepeatRule::Dated(Tuesday + 37);
    Open(D);
    EXPECT_TRUE(Form->OnDateRadio->isChecked());
    EXPECT_EQ(Form->DateEdit->date(), QDate(2026, 1, 15));
    Form->reject();

    // A daily event: every day, no day ticked, today's date ready in the field.
    Open(Listed(Hms(10, 0)));
    EXPECT_TRUE(Form->EveryDayRadio->isChecked());
    for (QToolButton *Day : Form->DayButtons)
        EXPECT_FALSE(Day->isChecked() || Day->isEnabled());
    EXPECT_EQ(Form->DateEdit->date(), DateOf(Tuesday));
    Form->reject();
}

// The same event is opened three times with its rule changed each time, so each step also starts
// from what the last one stored.
TEST_F(ParaFormTest, AcceptedRuleGoesIntoTheEvent)
{
    Clock.Date = Tuesday;
    Clock.Set(12, 0, 0);
    TAlarm *E = Listed(Hms(7, 30));
    Open(E);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Y, Qt::AltModifier);
    // An accelerator clicks its button after a short delay, so the test waits until the days can
    // be clicked.
    QTRY_VERIFY(Form->DayButtons[5]->isEnabled());
    // Saturday and Sunday: today, a Tuesday, it rests.
    QTest::mouseClick(Form->DayButtons[5], Qt::LeftButton);
    QTest::mouseClick(Form->DayButtons[6], Qt::LeftButton);
    ClickOk();
    EXPECT_FALSE(Form->isVisible());
    EXPECT_EQ(E->Rule, TRepeatRule::Weekly(TRepeatRule::Saturday | TRepeatRule::Sunday));
    // Its time, 07:30, has passed at noon, but on a day the rule leaves out the event rests and is
    // not marked as done. DoneToday would show up as a ticked Disable box.
    EXPECT_TRUE(E->RestsToday);
    EXPECT_FALSE(E->Flags & TAlarm::DoneToday) << "resting, not disabled";

    // A date ahead.
    Open(E);
    QTest::mouseClick(Form->OnDateRadio, Qt::LeftButton);
    Form->DateEdit->setDate(QDate(2026, 1, 15));
    ClickOk();
    EXPECT_FALSE(Form->isVisible());
    EXPECT_EQ(FormatRepeatRule(E->Rule), "2026-01-15");

    // Back to every day.
    Open(E);
    QTest::mouseClick(Form->EveryDayRadio, Qt::LeftButton);
    ClickOk();
    EXPECT_EQ(E->Rule, TRepeatRule::Daily());
    EXPECT_FALSE(E->RestsToday);
}

// Once is not a rule of its own: it is stored as a date, today if the time is still ahead and
// tomorrow otherwise. With now at 12:00, 13:00 gives the 9th and 11:00 the 10th.
TEST_F(ParaFormTest, OnceTakesTodayWhileTheTimeIsAheadElseTomorrow)
{
    // The label writes the date by the default locale; fixing it makes the expected text the same
    // on every machine.
    QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
    Clock.Date = Tuesday;
    Clock.Set(12, 0, 0);
    TAlarm *E = Pool.Create();
    Open(E);
    Retype(Form->TimeMEdit, "130000");
    QTest::mouseClick(Form->OnceRadio, Qt::LeftButton);
    EXPECT_EQ(Form->OnceDateLabel->text(), "09/12/2025");
    Retype(Form->TimeMEdit, "110000");
    // The label is read right after typing, so it must follow the time field and not wait for OK.
    EXPECT_EQ(Form->OnceDateLabel->text(), "10/12/2025");
    ClickOk();
    EXPECT_FALSE(Form->isVisible());
    EXPECT_EQ(E->Rule, TRepeatRule::Dated(Tuesday + 1));
    EXPECT_TRUE(E->RestsToday);
    // Shown again, it is the date it took.
    Open(E);
    EXPECT_TRUE(Form->OnDateRadio->isChecked());
    EXPECT_EQ(Form->DateEdit->date(), DateOf(Tuesday + 1));
    Form->reject();
    // The default locale belongs to the whole process, so it is set to the C locale here and en_GB
    // does not carry over into later tests.
    QLocale::setDefault(QLocale::c());
}

// Goes through three refusals in one opening: no day ticked, a date before today, and today with a
// time that has passed. Each names its reason in one box, and the event keeps its message, rule
// and time throughout.
TEST_F(ParaFormTest, NoDayOrAPastDateIsRefusedSayingWhy)
{
    QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
    Clock.Date = Tuesday;
    Clock.Set(12, 0, 0);
    TAlarm *E = Listed(Hms(13, 0), 0, 0, "kept");
    Open(E);
    QTest::mouseClick(Form->OnDaysRadio, Qt::LeftButton);
    Form->MessageInputLine->setText("not written");
    {
        TBoxAnswerer Boxes;
        ClickOk();
        ASSERT_EQ(Boxes.Texts.size(), 1u);
        EXPECT_EQ(Boxes.Texts[0], "Tick at least one day on which the event is to fire.");
        EXPECT_EQ(Boxes.Captions[0], "Event Parameters");
    }
    EXPECT_TRUE(Form->isVisible());
    // The focus goes to the first day, where the missing choice can be made, just as a bad date
    // sends it to the date field.
    EXPECT_EQ(Form->focusWidget(), Form->DayButtons[0]);
    EXPECT_EQ(E->Message, "kept");
    EXPECT_EQ(E->Rule, TRepeatRule::Daily());
    Reactivate();

    QTest::mouseClick(Form->OnDateRadio, Qt::LeftButton);
    Form->DateEdit->setDate(DateOf(Tuesday - 1));
    {
        TBoxAnswerer Boxes;
        ClickOk();
        ASSERT_EQ(Boxes.Texts.size(), 1u);
        EXPECT_EQ(Boxes.Texts[0], "08/12/2025 is in the past: choose today or a later date.");
    }
    EXPECT_EQ(Form->focusWidget(), Form->DateEdit);
    Reactivate();
    // Today, at a time already gone.
    Form->DateEdit->setDate(DateOf(Tuesday));
    // Now is 12:00, so 11:00 has gone although today itself is an allowed date. The time is what
    // decides here.
    Retype(Form->TimeMEdit, "110000");
    {
        TBoxAnswerer Boxes;
        ClickOk();
        ASSERT_EQ(Boxes.Texts.size(), 1u);
        EXPECT_EQ(Boxes.Texts[0], "11:00:00 today has passed: choose a later time or another date.");
    }
    EXPECT_TRUE(Form->isVisible());
    EXPECT_EQ(E->Rule, TRepeatRule::Daily());
    EXPECT_NEAR(E->Time, Hms(13, 0), Tolerance);
    Reactivate();
    Form->reject();
    QLocale::setDefault(QLocale::c());
}

TEST_F(ParaFormTest, ATallerDialogAtItsStoredPlaceComesUpWhole)
{
    // The available area leaves out space the desktop reserves, such as a task bar, so both limits
    // are measured from it and not from the screen's edge.
    const QRect Free = QGuiApplication::primaryScreen()->availableGeometry();
    // Where the default place (220 px above the bottom) puts it.
    Form->move(40, Free.top() + Free.height() - 220);
    // The dialog is 322 px high and would hang 102 px below the area from there. Showing it must
    // move it up just far enough, leaving x as it was.
    Open(Listed(Hms(8, 0)));
    EXPECT_EQ(Form->x(), 40);
    EXPECT_LE(Form->y() + Form->height(), Free.top() + Free.height());
    EXPECT_GE(Form->y(), Free.top());
    Form->reject();
    // A place where it fits is kept.
    Form->move(40, 50);
    Open(Listed(Hms(9, 0)));
    EXPECT_EQ(Form->pos(), QPoint(40, 50));
}
