// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/EditSession.h"
#include "core/Errors.h"
#include "support/FakeClock.h"
#include "support/FakeEventList.h"

#include <functional>
#include <gmock/gmock.h>
#include <ostream>
#include <vector>
#include <string>

namespace {

using testing::ElementsAre;

// Checks the editing of events on two levels. In the first, checkEventEdit judges the dialog's
// fields against the event, the time and the list, and applyEventEdit carries the verdict out. In
// the second, TEditSession brackets new, edited and deleted events between OK and Cancel and
// decides which of them stay. Events come from a pool and are referred to by pointer from a fake
// list control, whose counters show what was repainted. New holds the two flags an event carries
// from beginNew until it is taken.
constexpr uint16_t New = TAlarm::Pending | TAlarm::NewInSession;

// The fields as the dialog shows them for E: what an OK without changes hands over.
TEventFields FieldsOf(const TAlarm &E)
{
    TEventFields F;
    F.TimeText = E.GetTimeText();
    F.Message = E.Message;
    F.Silent = E.Flags & TAlarm::Silent;
    F.TillClosed = E.Flags & TAlarm::TillClosed;
    // The box shows DoneToday whatever caused it. DisabledChanged is left alone here, so a test
    // that means a click by the user has to set it.
    F.Disabled = E.Flags & TAlarm::DoneToday;
    F.Persistent = E.Flags & TAlarm::Persistent;
    F.Periodic = E.Flags & TAlarm::Periodic;
    // Filled for events that do not repeat as well, because the check reads the period text even
    // when Periodic is off.
    F.PeriodText = E.GetPeriodText();
    return F;
}

// The day is handed to the check as an argument, so the cases name their own today.
constexpr TDateTime Friday = 46381; // 2026-12-25

// Gives each test its own empty pool and list, and sends edits through the same pair of calls,
// check and then apply.
class EventEdit : public testing::Test
{
protected:
    // OK in the dialog at Now: checked, and applied when accepted.
    TEventVerdict Ok(TAlarm &E, const TEventFields &F, TDateTime Now, TDateTime Today = Friday)
    {
        // A copy, since applyEventEdit writes into E itself and the old values would be gone
        // afterwards.
        const TAlarm Before = E;
        TEventVerdict V = checkEventEdit(E, F, Now, List.ItemList(), Today);
        // Called for a refusal too, on purpose: the comparisons below then prove that a refused
        // verdict leaves the event as it was.
        applyEventEdit(List, E, V);
        if (V.Outcome != TEventVerdict::Accepted) {
            EXPECT_EQ(E.Time, Before.Time) << "a refusal writes nothing";
            EXPECT_EQ(E.Flags, Before.Flags);
            EXPECT_EQ(E.Message, Before.Message);
            EXPECT_EQ(E.Period, Before.Period);
            EXPECT_EQ(E.Rule, Before.Rule);
        }
        return V;
    }

    // Declared before List and so destroyed after it: the events outlast the list that points to
    // them.
    TAlarmPool Pool;
    TFakeEventList List;
};

// ------------------------------------------------------------------------------------------
// A new event

TEST_F(EventEdit, NewEventAcceptedUnchangedIsDoneForTodayAndListed)
{
    // A fresh event stands at 00:00:00, which has passed by 10:00. That is why an OK without
    // changes leaves it done for today.
    TAlarm *E = Pool.Create();
    const TEventVerdict V = Ok(*E, FieldsOf(*E), Hms(10, 0));
    EXPECT_EQ(V.Outcome, TEventVerdict::Accepted);
    EXPECT_EQ(V.Placement, TEventVerdict::Insert);
    EXPECT_EQ(E->Time, 0);
    EXPECT_EQ(E->Next, 0);
    // Pending goes with the first accepted OK, while NewInSession stays, so that a Cancel of the
    // whole session can still take the event back.
    EXPECT_EQ(E->Flags, TAlarm::NewInSession | TAlarm::DoneToday);
    EXPECT_THAT(List.Items(), ElementsAre(E));
    EXPECT_EQ(List.Range, 1);
    EXPECT_EQ(List.Repainted, 1);
}

TEST_F(EventEdit, NewEventAtMidnightExactlyIsNotPast)
{
    TAlarm *E = Pool.Create();
    // Time and Now are both 0. An event counts as past only when its time lies before now, not at
    // the same moment.
    Ok(*E, FieldsOf(*E), 0);
    EXPECT_FALSE(E->Flags & TAlarm::DoneToday);
}

TEST_F(EventEdit, NewEventLaterTodayGoesInTimeOrderWithItsOptions)
{
    TAlarm *Early = List.Add(Pool, Hms(8, 0));
    TAlarm *Late = List.Add(Pool, Hms(18, 0));
    TAlarm *E = Pool.Create();
    TEventFields F = FieldsOf(*E);
    F.TimeText = QStringLiteral("12:30:00");
    F.Message = QStringLiteral("Lunch");
    F.TillClosed = F.Persistent = true;
    Ok(*E, F, Hms(10, 0));
    // The typed text must give the very double Hms gives, because Time is compared exactly.
    EXPECT_EQ(E->Time, Hms(12, 30));
    EXPECT_EQ(E->Next, E->Time);
    EXPECT_EQ(E->Message, "Lunch");
    EXPECT_EQ(E->Flags, TAlarm::NewInSession | TAlarm::TillClosed | TAlarm::Persistent);
    EXPECT_THAT(List.Items(), ElementsAre(Early, E, Late));
}

TEST_F(EventEdit, NewEventGetsAListWhenTheControlHasNone)
{
    // The control starts without a list object, so applying the edit has to supply one before it
    // can insert.
    List.SetItemList(nullptr);
    TAlarm *E = Pool.Create();
    Ok(*E, FieldsOf(*E), 0);
    EXPECT_THAT(List.Items(), ElementsAre(E));
}

// ------------------------------------------------------------------------------------------
// OK for an event in the list

struct TEditCase
{
    // Used as the test's name as well, so it may hold only letters, digits and underscores and
    // must be unique in its suite.
    const char *Name;
    uint16_t Flags;     // before
    TDateTime Time;     // before
    const char *Typed;  // the time field at OK
    bool DisableTicked; // as the box stands at OK
    TDateTime Now;
    // The whole flag word, not just DoneToday: a case also fails when an unrelated flag is lost or
    // added.
    uint16_t ExpectedFlags;
    TDateTime ExpectedNext;
};

// GoogleTest finds this by argument type and prints the name in place of the raw bytes of the
// struct.
void PrintTo(const TEditCase &C, std::ostream *Os)
{
    *Os << C.Name;
}

class EventEditCases : public EventEdit, public testing::WithParamInterface<TEditCase>
{
};

// An edited event's Next is its new time even when that has passed or the event is disabled.
// Whether it still fires today is told by DoneToday alone.
TEST_P(EventEditCases, NextAndDoneTodayFollowTheNewTime)
{
    const TEditCase &C = GetParam();
    TAlarm *E = List.Add(Pool, C.Time, C.Flags);
    TEventFields F = FieldsOf(*E);
    F.TimeText = QString::fromLatin1(C.Typed);
    F.Disabled = C.DisableTicked;
    Ok(*E, F, C.Now);
    EXPECT_EQ(E->Flags, C.ExpectedFlags);
    EXPECT_EQ(E->Next, C.ExpectedNext);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EventEditCases,
    testing::Values(
        // Fired at 08:00 and moved to later today with Disable cleared: fires again today.
        TEditCase{"MovedLaterDisableCleared", TAlarm::DoneToday, Hms(8, 0), "11:00:00", false, Hms(10, 0), 0,
                  Hms(11, 0)},
        // Disable cleared, but the new time has passed too: done again.
        TEditCase{"DisableClearedTimePast", TAlarm::DoneToday, Hms(8, 0), "09:30:00", false, Hms(10, 0),
                  TAlarm::DoneToday, Hms(9, 30)},
        // Disable ticked for a later time: Next still follows the time.
        TEditCase{"DisabledLater", 0, Hms(8, 0), "12:00:00", true, Hms(10, 0), TAlarm::DoneToday, Hms(12, 0)},
        TEditCase{"PersistentKept", TAlarm::Persistent, Hms(8, 0), "11:30:00", false, Hms(10, 0),
                  TAlarm::Persistent, Hms(11, 30)}),
    [](const testing::TestParamInfo<TEditCase> &Info) { return std::string(Info.param.Name); });

struct TPeriodicCase
{
    const char *Name;
    TDateTime Time;
    TDateTime Period;
    TDateTime Now;
    // Counted in days from today's midnight, so a step that falls on tomorrow is above 1.
    TDateTime ExpectedNext;
};

void PrintTo(const TPeriodicCase &C, std::ostream *Os)
{
    *Os << C.Name;
}

class EventEditPeriodic : public EventEdit, public testing::WithParamInterface<TPeriodicCase>
{
};

TEST_P(EventEditPeriodic, NextIsTheFirstStepAfterNowOnTheSecond)
{
    const TPeriodicCase &C = GetParam();
    // The event is added with its period but edited without changes, so a plain OK is enough to
    // work out Next anew.
    TAlarm *E = List.Add(Pool, C.Time, TAlarm::Periodic, {}, C.Period);
    const TEventVerdict V = Ok(*E, FieldsOf(*E), C.Now);
    // The position in the list depends on Time, which did not change. A new Next alone moves
    // nothing.
    EXPECT_EQ(V.Placement, TEventVerdict::StaysPut);
    // Exactly on the step: whole milliseconds, not a sum of doubles.
    EXPECT_EQ(E->Next, C.ExpectedNext);
    EXPECT_EQ(E->Flags, TAlarm::Periodic); // never done for today
}

// Next is the first Time + k x Period later than now. From 08:00 in quarters, 10:07 gives k = 9
// and 10:15, and at 10:15 itself k = 10 and 10:30. Before 08:00 it is k = 0, the time itself. From
// 23:00, two steps of 45 minutes pass midnight and give 1 + 00:30.
INSTANTIATE_TEST_SUITE_P(
    Cases, EventEditPeriodic,
    testing::Values(TPeriodicCase{"AcceptedAt1007", Hms(8, 0), Hms(0, 15), Hms(10, 7), Hms(10, 15)},
                    TPeriodicCase{"ExactlyOnAStep", Hms(8, 0), Hms(0, 15), Hms(10, 15), Hms(10, 30)},
                    TPeriodicCase{"AtItsTime", Hms(8, 0), Hms(0, 15), Hms(8, 0), Hms(8, 15)},
                    TPeriodicCase{"BeforeItsTime", Hms(8, 0), Hms(0, 15), Hms(7, 59, 59), Hms(8, 0)},
                    TPeriodicCase{"PastMidnight", Hms(23, 0), Hms(0, 45), Hms(23, 50), 1 + Hms(0, 30)},
                    TPeriodicCase{"OneSecondSteps", 0, Hms(0, 0, 1), Hms(23, 59, 58), Hms(23, 59, 59)}),
    [](const testing::TestParamInfo<TPeriodicCase> &Info) { return std::string(Info.param.Name); });

// "Disable" shows ticked for an event whose time had passed when it was made or loaded.
// That tick is no choice of the user's: moved to later today, the event fires today.
// A tick the user set, or one a firing left, stays.
struct TDisableOrigin
{
    const char *Name;
    bool ByTime;         // DoneToday came from the time having passed
    bool ClickedInBox;   // the user clicked "Disable" in this dialog (and left it ticked)
    const char *Typed;   // the time at OK, at 10:00
    // DoneToday or 0, compared with the masked flags, as the Persistent flag is set in all these
    // cases.
    uint16_t ExpectedDone;
};

void PrintTo(const TDisableOrigin &C, std::ostream *Os)
{
    *Os << C.Name;
}

class EventEditDisableOrigin : public EventEdit, public testing::WithParamInterface<TDisableOrigin>
{
};

TEST_P(EventEditDisableOrigin, TickFromAPassedTimeGoesWhenTheTimeMovesLaterToday)
{
    const TDisableOrigin &C = GetParam();
    TAlarm *E = List.Add(Pool, Hms(8, 0), TAlarm::Persistent | TAlarm::DoneToday);
    // Set by hand, because DoneToday alone does not tell a passed time from a tick or a firing.
    E->DoneByTime = C.ByTime;
    TEventFields F = FieldsOf(*E);
    // Guards the cases: they are about a box that is shown ticked, and would prove nothing if it
    // were clear.
    ASSERT_TRUE(F.Disabled);
    F.TimeText = QString::fromLatin1(C.Typed);
    F.DisabledChanged = C.ClickedInBox;
    ASSERT_EQ(Ok(*E, F, Hms(10, 0)).Outcome, TEventVerdict::Accepted);
    EXPECT_EQ(E->Flags & TAlarm::DoneToday, C.ExpectedDone);
    EXPECT_EQ(E->Next, E->Time);
    // The mark survives only while the event is still done and the user has not clicked the box.
    // For PassedMovedStillPast it stays true. For PassedButTickedAgainInTheBox the click makes the
    // tick the user's own, so it becomes false.
    EXPECT_EQ(E->DoneByTime, C.ByTime && C.ExpectedDone && !C.ClickedInBox);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EventEditDisableOrigin,
    testing::Values(TDisableOrigin{"PassedMovedLater", true, false, "11:00:00", 0},
                    TDisableOrigin{"PassedMovedStillPast", true, false, "09:00:00", TAlarm::DoneToday},
                    TDisableOrigin{"PassedUnmoved", true, false, "08:00:00", TAlarm::DoneToday},
                    TDisableOrigin{"PassedButTickedAgainInTheBox", true, true, "11:00:00", TAlarm::DoneToday},
                    TDisableOrigin{"UsersOrAFiringsTick", false, false, "11:00:00", TAlarm::DoneToday}),
    [](const testing::TestParamInfo<TDisableOrigin> &Info) { return std::string(Info.param.Name); });

TEST_F(EventEdit, NewEventWhoseTimeHasPassedIsMarkedSoOnlyWhenTheUserDidNotDisableIt)
{
    TAlarm *E = Pool.Create();
    TEventFields F = FieldsOf(*E);
    F.TimeText = QStringLiteral("08:00:00");
    Ok(*E, F, Hms(10, 0));
    EXPECT_TRUE(E->Flags & TAlarm::DoneToday);
    EXPECT_TRUE(E->DoneByTime);
    // Opened again and moved on without touching "Disable": it fires today.
    F = FieldsOf(*E);
    // Disabled is still true in F at this point, since FieldsOf copied it from DoneToday, but
    // DisabledChanged is false. That difference lets the tick go.
    F.TimeText = QStringLiteral("10:30:00");
    Ok(*E, F, Hms(10, 1));
    EXPECT_FALSE(E->Flags & TAlarm::DoneToday);
    EXPECT_FALSE(E->DoneByTime);

    TAlarm *D = Pool.Create();
    F = FieldsOf(*D);
    F.TimeText = QStringLiteral("07:00:00");
    // The time has passed as well, so both reasons for DoneToday apply. The user's choice must
    // win, or moving the event later would arm it against that choice.
    F.Disabled = F.DisabledChanged = true;
    Ok(*D, F, Hms(10, 0));
    EXPECT_TRUE(D->Flags & TAlarm::DoneToday);
    EXPECT_FALSE(D->DoneByTime) << "the user's own tick";
}

// A new periodic event that starts earlier today is armed as an edited one is: at the
// first Time + k x Period after now, not done for today.
TEST_F(EventEdit, NewPeriodicEventStartingEarlierTodayRepeatsToday)
{
    // The typed time, now, the expected Next and the expected DoneToday bit. 10:00 plus four
    // quarters is 11:00, the first step after 10:57. 23:00 plus four quarters is midnight, which
    // is 1 and not 0.
    const std::tuple<const char *, TDateTime, TDateTime, uint16_t> Cases[] = {
        {"10:00:00", Hms(10, 57), Hms(11, 0), 0},
        {"10:00:00", Hms(10, 0), Hms(10, 15), 0},
        {"23:00:00", Hms(23, 50), 1 + Hms(0, 0), 0},
        {"12:00:00", Hms(10, 57), Hms(12, 0), 0},
    };
    for (const auto &[Typed, Now, Next, Done] : Cases) {
        // A list for each round, because 10:00:00 occurs twice and the second event would be
        // refused as TimeTaken in a shared one.
        TFakeEventList Fresh;
        TAlarm *E = Pool.Create();
        TEventFields F = FieldsOf(*E);
        F.TimeText = QString::fromLatin1(Typed);
        F.Periodic = true;
        F.PeriodText = QStringLiteral("00:15:00");
        const TEventVerdict V = checkEventEdit(*E, F, Now, Fresh.ItemList(), Friday);
        applyEventEdit(Fresh, *E, V);
        EXPECT_EQ(V.Placement, TEventVerdict::Insert) << Typed;
        EXPECT_EQ(E->Next, Next) << Typed;
        EXPECT_EQ(E->Flags, TAlarm::NewInSession | TAlarm::Periodic | Done) << Typed;
    }
    // Disabled by the user, it waits for tomorrow as before.
    TAlarm *E = Pool.Create();
    TEventFields F = FieldsOf(*E);
    F.TimeText = QStringLiteral("10:00:00");
    F.Periodic = F.Disabled = F.DisabledChanged = true;
    F.PeriodText = QStringLiteral("00:15:00");
    Ok(*E, F, Hms(10, 57));
    // Next stays at the start time, although that has passed, and is not moved on to 11:00: the
    // stepping applies only to an event that is armed.
    EXPECT_EQ(E->Next, Hms(10, 0));
    EXPECT_TRUE(E->Flags & TAlarm::DoneToday);
}

TEST_F(EventEdit, MovedEventIsSortedAgainAndRepaintedWithTheSameRange)
{
    TAlarm *A = List.Add(Pool, Hms(8, 0));
    TAlarm *B = List.Add(Pool, Hms(9, 0));
    TAlarm *C = List.Add(Pool, Hms(12, 0));
    TEventFields F = FieldsOf(*A);
    F.TimeText = QStringLiteral("10:00:00");
    // Now lies before all three times, so nothing becomes done for today and only the order is at
    // stake.
    const TEventVerdict V = Ok(*A, F, Hms(6, 0));
    EXPECT_EQ(V.Placement, TEventVerdict::Move);
    EXPECT_THAT(List.Items(), ElementsAre(B, A, C));
    // The number of events is the same, but the control still has to be repainted once because
    // their order changed.
    EXPECT_EQ(List.Range, 3);
    EXPECT_EQ(List.Repainted, 1);
}

TEST_F(EventEdit, UnchangedTimeStaysPutAndNothingIsRepainted)
{
    TAlarm *A = List.Add(Pool, Hms(8, 0));
    TAlarm *B = List.Add(Pool, Hms(9, 0));
    TEventFields F = FieldsOf(*B);
    F.Message = QStringLiteral("changed");
    Ok(*B, F, Hms(6, 0));
    EXPECT_EQ(B->Message, "changed");
    EXPECT_THAT(List.Items(), ElementsAre(A, B));
    // A new message alone does not count as a repaint by applyEventEdit, as neither the order nor
    // the number of events changed.
    EXPECT_EQ(List.Repainted, 0);
}

TEST_F(EventEdit, EventThatLeftTheListWhileOpenComesBackThroughTheControl)
{
    // It fired and was removed by the tick while the dialog edited it.
    TAlarm *E = List.Add(Pool, Hms(8, 0));
    // Only the list lets go of the event here. The pool keeps it, so E can still be edited.
    List.DeleteItem(0);
    TEventFields F = FieldsOf(*E);
    F.TimeText = QStringLiteral("09:00:00");
    // E is no longer Pending, so that flag cannot be what decides about inserting. An event absent
    // from the list has to go in whatever its history.
    Ok(*E, F, Hms(6, 0));
    EXPECT_THAT(List.Items(), ElementsAre(E));
    EXPECT_EQ(List.Range, 1);
}

TEST_F(EventEdit, EditedPeriodWithNewTime)
{
    TAlarm *Other = List.Add(Pool, Hms(9, 0));
    TAlarm *E = List.Add(Pool, Hms(8, 0), TAlarm::Periodic, {}, Hms(0, 15));
    TEventFields F = FieldsOf(*E);
    F.TimeText = QStringLiteral("09:30:00");
    F.PeriodText = QStringLiteral("01:00:00");
    Ok(*E, F, Hms(10, 7));
    EXPECT_EQ(E->Period, Hms(1, 0));
    // Both new values count: 09:30 plus one hour is 10:30. The old period would have given 10:15
    // from the same start.
    EXPECT_EQ(E->Next, Hms(10, 30));
    // The order follows Time, 09:00 before 09:30, and not the Next values.
    EXPECT_THAT(List.Items(), ElementsAre(Other, E));
}

// ------------------------------------------------------------------------------------------
// Times and periods that cannot be taken

TEST_F(EventEdit, TimeThatIsNotATimeOfDayIsRefusedNamingTheText)
{
    // Takes up 00:00:00. Were an unreadable text read as zero, the verdict would be TimeTaken and
    // the test would notice.
    TAlarm *Midnight = List.Add(Pool, 0);
    TAlarm *E = List.Add(Pool, Hms(8, 0));
    TAlarm *N = Pool.Create();
    // 70:30:00 is what typing 7:30 into the field gives.
    for (const char *Text : {"25:00:00", "07:65:00", "70:30:00", "12:00:60", " 7:65:00", "24:00:00"}) {
        // A listed event and one still pending must be refused alike, and neither may be changed
        // by it.
        for (TAlarm *Edited : {E, N}) {
            TEventFields F = FieldsOf(*Edited);
            F.TimeText = QString::fromLatin1(Text);
            // The period is bad too: the time comes first, as in the dialog.
            F.PeriodText = QStringLiteral("99:99:99");
            const TEventVerdict V = Ok(*Edited, F, Hms(6, 0));
            EXPECT_EQ(V.Outcome, TEventVerdict::BadTime) << Text;
            // The message quotes the text without outer blanks, so " 7:65:00" is named as
            // "7:65:00".
            EXPECT_EQ(V.Message, QString::fromLatin1(Text).trimmed() +
                                     QStringLiteral(" is not a time of day: use 00:00:00 to 23:59:59"));
        }
    }
    EXPECT_THAT(List.Items(), ElementsAre(Midnight, E));
    EXPECT_EQ(E->Time, Hms(8, 0));
    // A refusal leaves the new event pending, so the user can correct the time and press OK again.
    EXPECT_TRUE(N->Flags & TAlarm::Pending);
}

TEST_F(EventEdit, UnreadablePeriodIsRefusedEvenWhenNotPeriodic)
{
    TAlarm *E = List.Add(Pool, Hms(8, 0), 0, QStringLiteral("kept"));
    for (bool Periodic : {true, false}) {
        TEventFields F = FieldsOf(*E);
        F.Message = QStringLiteral("not written");
        F.TimeText = QStringLiteral("09:00:00");
        F.Periodic = Periodic;
        F.PeriodText = QStringLiteral("99:99:99");
        // Ok also compares Message and Time with their old values, so "not written" and 09:00 must
        // not have reached the event.
        EXPECT_EQ(Ok(*E, F, Hms(6, 0)).Outcome, TEventVerdict::BadPeriod);
    }
    EXPECT_THAT(List.Items(), ElementsAre(E));
}

TEST_F(EventEdit, PeriodicWithZeroPeriodIsRefusedOtherwiseAZeroPeriodIsFine)
{
    TAlarm *E = List.Add(Pool, Hms(8, 0));
    TEventFields F = FieldsOf(*E);
    F.Periodic = true;
    F.PeriodText = QStringLiteral("00:00:00");
    EXPECT_EQ(Ok(*E, F, Hms(6, 0)).Outcome, TEventVerdict::NoPeriod);
    F.Periodic = false;
    // The same fields with Periodic cleared: a zero period is readable, and it matters only when
    // the event is to repeat.
    EXPECT_EQ(Ok(*E, F, Hms(6, 0)).Outcome, TEventVerdict::Accepted);
}

TEST_F(EventEdit, TakenTimeIsRefusedWithAMessageItsOwnTimeIsNot)
{
    TAlarm *A = List.Add(Pool, Hms(8, 0));
    TAlarm *B = List.Add(Pool, Hms(9, 0));
    TEventFields F = FieldsOf(*A);
    F.TimeText = QStringLiteral("09:00:00");
    const TEventVerdict V = Ok(*A, F, Hms(6, 0));
    EXPECT_EQ(V.Outcome, TEventVerdict::TimeTaken);
    EXPECT_EQ(V.Message, "An event already exists at 09:00:00.");
    EXPECT_THAT(List.Items(), ElementsAre(A, B));

    TAlarm *N = Pool.Create();
    TEventFields G = FieldsOf(*N);
    G.TimeText = QStringLiteral("08:00:00");
    // 08:00 is held by A. The new event is not in the list yet, but its time is checked against
    // the list all the same.
    EXPECT_EQ(Ok(*N, G, Hms(6, 0)).Outcome, TEventVerdict::TimeTaken);
    EXPECT_TRUE(N->Flags & TAlarm::Pending);

    // The search for a taken time must skip the edited event itself, or no event could be
    // confirmed with its time unchanged.
    EXPECT_EQ(Ok(*B, FieldsOf(*B), Hms(6, 0)).Outcome, TEventVerdict::Accepted);
}

// ------------------------------------------------------------------------------------------
// The edit session

class EditSession : public testing::Test
{
protected:
    // New in the main window, with the dialog accepted (at Time) or not.
    TAlarm *NewEvent(TDateTime Time, bool Accept = true, uint16_t Flags = 0)
    {
        // Follows the main window's order: beginNew, the dialog's check and apply if accepted,
        // then endNew. EditedAlarm is set only between the first and the last.
        TAlarm *E = Session.beginNew();
        EXPECT_EQ(Session.EditedAlarm, E);
        EXPECT_EQ(E->Flags, New);
        if (Accept) {
            TEventFields F = FieldsOf(*E);
            F.TimeText = FormatTimeText(Time);
            F.Persistent = Flags & TAlarm::Persistent;
            // Now is 0, so no time counts as past and the event is never done for today from the
            // start.
            applyEventEdit(List, *E, checkEventEdit(*E, F, 0, List.ItemList(), Friday));
        }
        Session.endNew(Accept);
        EXPECT_EQ(Session.EditedAlarm, nullptr);
        // The pointer stays valid after a refusal as well: the event is then retired, not freed,
        // until collectRetired runs.
        return E;
    }
    void Delete(TAlarm *E)
    {
        // deleteFocused takes no event but uses the control's focus. The index is looked up on
        // each call, because earlier deletions shift the positions.
        List.Focus = List.List->IndexOf(E);
        Session.deleteFocused();
    }

    TAlarmPool Pool;
    TFakeEventList List;
    // Works on references to List and Pool, so it has to be declared after both.
    TEditSession Session{List, Pool};
};

// OK saves when the events changed: it says so for a new, a deleted or an edited event
// (an edit that Cancel kept counts at the next OK), and not otherwise.
TEST_F(EditSession, OkTellsWhetherTheEventsChangedSinceTheLastOk)
{
    EXPECT_FALSE(Session.accept()) << "nothing done";
    NewEvent(Hms(9, 0), false);
    EXPECT_FALSE(Session.accept()) << "the dialog was cancelled";
    TAlarm *A = NewEvent(Hms(9, 0));
    EXPECT_TRUE(Session.accept());
    // accept clears the note that something changed, so a second OK without new work must not save
    // again.
    EXPECT_FALSE(Session.accept()) << "told once";

    List.Focus = 0;
    Session.beginEdit();
    Session.endEdit();
    EXPECT_FALSE(Session.accept()) << "an edit that changed nothing";
    Session.beginEdit();
    // Next and DoneToday may change by a firing at any moment, so endEdit must not take them for
    // an edit by the user.
    A->Flags |= TAlarm::DoneToday; // a firing while the dialog is open: not kept in the file
    A->Next += 1;
    Session.endEdit();
    EXPECT_FALSE(Session.accept());
    // One change for each kind of value that counts as an edit: message, time, a lasting flag and
    // period. Each round ends with accept, so no change can be credited to an earlier one.
    for (const auto &Change : std::vector<std::function<void()>>{
             [A] { A->Message = QStringLiteral("m"); }, [A] { A->Time = Hms(9, 1); },
             [A] { A->Flags |= TAlarm::Persistent; }, [A] { A->Period = Hms(0, 5); }}) {
        Session.beginEdit();
        Change();
        Session.endEdit();
        EXPECT_TRUE(Session.accept());
    }

    NewEvent(Hms(10, 0));
    // The new event was the only change since the last OK. With it taken back there is nothing
    // left to save.
    Session.cancel();
    EXPECT_FALSE(Session.accept()) << "Cancel took the new event back";
    Delete(A);
    EXPECT_TRUE(Session.accept());

    TAlarm *B = NewEvent(Hms(11, 0));
    // Uses up the change made by the new event, so the last check can only answer for the edit.
    Session.accept();
    // A is deleted, which leaves B alone in the list at index 0.
    List.Focus = 0;
    Session.beginEdit();
    B->Message = QStringLiteral("kept by Cancel");
    Session.endEdit();
    Session.cancel();
    EXPECT_TRUE(Session.accept()) << "the edit Cancel kept is not saved yet";
}

TEST_F(EditSession, NewNotAcceptedLeavesTheListAndIsGivenUp)
{
    TAlarm *A = List.Add(Pool, Hms(8, 0));
    TAlarm *E = NewEvent(Hms(9, 0), false);
    EXPECT_THAT(List.Items(), ElementsAre(A));
    // Given up but not destroyed at once, as the caller may still hold the pointer.
    EXPECT_TRUE(Pool.IsRetired(E));
}

TEST_F(EditSession, NewGivesTheControlAListFirst)
{
    // NewEvent reads the item list for its check, so beginNew has to have supplied one before the
    // dialog is confirmed.
    List.SetItemList(nullptr);
    TAlarm *E = NewEvent(Hms(9, 0));
    EXPECT_THAT(List.Items(), ElementsAre(E));
}

TEST_F(EditSession, NewAcceptedThenCancelIsRemovedThenOkKeepsIt)
{
    TAlarm *A = List.Add(Pool, Hms(8, 0), TAlarm::Persistent);
    TAlarm *E = NewEvent(Hms(9, 0));
    Session.cancel();
    EXPECT_THAT(List.Items(), ElementsAre(A));
    EXPECT_TRUE(Pool.IsRetired(E));

    TAlarm *K = NewEvent(Hms(10, 0));
    Session.accept();
    EXPECT_THAT(List.Items(), ElementsAre(A, K));
    // OK clears both Pending and NewInSession. Without that the next Cancel would still take K for
    // an event of this session and remove it.
    EXPECT_EQ(K->Flags & New, 0);
    Session.cancel();
    EXPECT_THAT(List.Items(), ElementsAre(A, K)) << "kept by the OK before";
}

TEST_F(EditSession, DeleteThenCancelPutsTheEventBackWithItsFlags)
{
    TAlarm *A = List.Add(Pool, Hms(8, 0));
    TAlarm *B = List.Add(Pool, Hms(9, 0), TAlarm::Persistent | TAlarm::Silent);
    TAlarm *C = List.Add(Pool, Hms(10, 0));
    // Deleted in the reverse of their list order, so that the checks can tell the order of
    // deletion from the order of time.
    Delete(B);
    Delete(A);
    ASSERT_TRUE(Session.DeletedAlarms);
    EXPECT_EQ(Session.DeletedAlarms->Count(), 2);
    // Deleted events are kept in the order they went. Cancel must not rely on this order when it
    // puts them back into the list by time.
    EXPECT_EQ(Session.DeletedAlarms->Get(0), B);
    EXPECT_THAT(List.Items(), ElementsAre(C));
    EXPECT_FALSE(Pool.IsRetired(B)) << "deleting does not destroy";
    const int Before = List.Invalidated;
    Session.cancel();
    EXPECT_THAT(List.Items(), ElementsAre(A, B, C));
    EXPECT_EQ(B->Flags, TAlarm::Persistent | TAlarm::Silent);
    EXPECT_FALSE(Session.DeletedAlarms);
    EXPECT_EQ(List.Range, 3);
    // Only that the control was invalidated is required, not how often.
    EXPECT_GT(List.Invalidated, Before);
}

TEST_F(EditSession, DeleteThenOkIsGoneForGood)
{
    TAlarm *A = List.Add(Pool, Hms(8, 0));
    TAlarm *B = List.Add(Pool, Hms(9, 0));
    Delete(A);
    Session.accept();
    // OK gives up the kept events and retires them, which leaves the Cancel below nothing to
    // restore.
    EXPECT_FALSE(Session.DeletedAlarms);
    EXPECT_TRUE(Pool.IsRetired(A));
    Session.cancel();
    EXPECT_THAT(List.Items(), ElementsAre(B));
}

TEST_F(EditSession, EventRestoredThatLaterLeftTheListDoesNotComeBackWithTheNextCancel)
{
    TAlarm *A = List.Add(Pool, Hms(8, 0));
    TAlarm *B = List.Add(Pool, Hms(9, 0));
    Delete(A);
    Session.cancel();
    // A fires and the tick removes it.
    List.DeleteItem(List.List->IndexOf(A));
    // Done by hand as the tick would do it, out of the list first and then retired.
    Pool.Retire(A);
    Delete(B);
    Session.cancel();
    // Had the first Cancel kept A among the deleted events, the second would bring a retired event
    // back into the list.
    EXPECT_THAT(List.Items(), ElementsAre(B));
}

TEST_F(EditSession, EditChangesStayAfterCancel)
{
    TAlarm *A = List.Add(Pool, Hms(8, 0), TAlarm::Persistent, QStringLiteral("old"));
    List.Focus = 0;
    EXPECT_EQ(Session.beginEdit(), A);
    EXPECT_EQ(Session.EditedAlarm, A);
    A->Message = QStringLiteral("new");
    Session.endEdit();
    EXPECT_EQ(Session.EditedAlarm, nullptr);
    // Cancel undoes new and deleted events only. An edit confirmed in its own dialog stays, as A
    // is changed in place and no old copy is restored.
    Session.cancel();
    EXPECT_THAT(List.Items(), ElementsAre(A));
    EXPECT_EQ(A->Message, "new");
}

TEST_F(EditSession, EditOrDeleteWithNoEventAtTheFocusRaisesTheIndexErrorAndChangesNothing)
{
    for (bool HasList : {true, false}) {
        if (!HasList)
            List.SetItemList(nullptr);
        // Both are out of range in an empty list, and the message must name the index that was
        // asked for. Without a list object the same error is expected, not a crash.
        for (int32_t Focus : {0, 2}) {
            List.Focus = Focus;
            const QString Expected = QStringLiteral("List index out of bounds (%1)").arg(Focus);
            try {
                Session.beginEdit();
                // Reached only if beginEdit returns. Catching by hand instead of with EXPECT_THROW
                // allows the text to be compared.
                ADD_FAILURE() << "Edit raised nothing";
            } catch (const EListError &E) {
                EXPECT_EQ(QString::fromStdString(E.what()), Expected);
            }
            EXPECT_THROW(Session.deleteFocused(), EListError);
            // The error has to come before any state is set, otherwise the session would go on
            // with an edited event that does not exist.
            EXPECT_EQ(Session.EditedAlarm, nullptr);
            EXPECT_FALSE(Session.DeletedAlarms);
        }
    }
}

TEST_F(EditSession, CancelGivesARestoredEventItsPlaceBackFromANewEvent)
{
    TAlarm *A = List.Add(Pool, Hms(8, 0), TAlarm::Persistent);
    Delete(A);
    // Accepted at 08:00 because A has left the list, so the check finds that time free.
    TAlarm *N = NewEvent(Hms(8, 0));
    EXPECT_THAT(List.Items(), ElementsAre(N));
    Session.cancel();
    // A returns at exactly 08:00:00, not a second later: the new event must no longer hold the
    // time when A is put back.
    EXPECT_THAT(List.Items(), ElementsAre(A));
    EXPECT_EQ(A->Time, Hms(8, 0));
}

TEST_F(EditSession, CancelLosesNoEventWhenAnEditTookADeletedEventsTime)
{
    // The time both events want, and where the restored one must go. 08:00:00 moves on to
    // 08:00:01, while one second after 23:59:59 wraps to 0, so that Time stays within the day.
    for (const auto &[Taken, Expected] :
         {std::pair(Hms(8, 0), Hms(8, 0, 1)), std::pair(Hms(23, 59, 59), TDateTime(0))}) {
        TAlarmPool P;
        TFakeEventList L;
        TEditSession S(L, P);
        TAlarm *A = L.Add(P, Taken);
        TAlarm *B = L.Add(P, Hms(12, 0));
        L.Focus = L.List->IndexOf(A);
        S.deleteFocused();
        // B, an event from before the session, is edited onto A's time.
        B->Time = B->Next = Taken;
        // Time was written directly, so B is taken out and put in again to keep the list sorted.
        L.List->Remove(B);
        L.List->AddSorted(B);
        S.cancel();
        // The order differs between the two rounds: A follows B at 08:00:01 but comes first at
        // 00:00:00. What counts is that neither is lost.
        EXPECT_THAT(L.Items(), testing::UnorderedElementsAre(A, B));
        EXPECT_EQ(B->Time, Taken);
        EXPECT_EQ(A->Time, Expected) << "the next free second";
        // Next has to move along with Time, or the event would fire at the second that B now
        // holds.
        EXPECT_EQ(A->Next, A->Time);
    }
}

TEST_F(EditSession, EventNewAndDeletedInOneSessionIsGoneAfterCancel)
{
    TAlarm *N = NewEvent(Hms(9, 0));
    // N is now both new in this session and deleted. Cancel must not restore it, since before the
    // session it did not exist.
    Delete(N);
    Session.cancel();
    EXPECT_TRUE(List.Items().empty());
    EXPECT_TRUE(Pool.IsRetired(N));
}

TEST_F(EditSession, RetiredEventsAreFreedOnlyWhenNothingRefersToThem)
{
    TAlarm *A = List.Add(Pool, Hms(8, 0));
    TAlarm *B = List.Add(Pool, Hms(9, 0));
    // This refused event is retired and nothing refers to it, so it is the one that can be freed.
    NewEvent(Hms(10, 0), false);
    Delete(A);
    Pool.Retire(B); // fired and retired, still listed: in use
    {
        // The scope marks a modal window as open until the closing brace, and collectRetired must
        // free nothing while it lasts.
        TModalScope Modal(Pool);
        Session.collectRetired();
        EXPECT_EQ(Pool.RetiredCount(), 2u) << "a modal window may still refer to them";
    }
    Session.collectRetired();
    // The two left are A, kept among the deleted events for a Cancel, and B, which is retired but
    // still listed.
    EXPECT_EQ(Pool.LiveCount(), 2u);
    EXPECT_THAT(List.Items(), ElementsAre(B));
    // A must still be the same object, since Cancel would put this pointer back into the list.
    EXPECT_EQ(Session.DeletedAlarms->Get(0), A);
}

} // namespace
