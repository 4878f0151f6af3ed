// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Repeat.h"
#include "support/FakeTickHost.h"

#include <QLocale>

#include <gmock/gmock.h>

using testing::ElementsAre;

namespace {
constexpr uint16_t Plain = 0;
constexpr uint16_t Persistent = TAlarm::Persistent;
constexpr uint16_t Periodic = TAlarm::Periodic;
} // namespace

TEST(SchedulerTick, EmptyListOnlyWatchesTheDate)
{
    TFakeTickHost H;
    H.RunTick();
    EXPECT_TRUE(H.Shown.isEmpty());
    H.Clock.Date += 1;
    H.RunTick();
    EXPECT_EQ(H.Tick.LastTickDate, H.Clock.Date);
}

TEST(SchedulerTick, PlainEventFiresOnceAndIsRemoved)
{
    TFakeTickHost H;
    H.Add(10, 0, 0, Plain, "a");
    H.Clock.Set(9, 59, 59);
    H.RunTick();
    EXPECT_TRUE(H.Shown.isEmpty());
    H.RunFor(1);
    EXPECT_THAT(H.Shown, ElementsAre("a"));
    EXPECT_EQ(H.Starts, 1);
    EXPECT_EQ(H.Stops, 1);
    EXPECT_TRUE(H.Messages().isEmpty());
    EXPECT_EQ(H.Repaints, 1);
    H.RunFor(5);
    EXPECT_EQ(H.Shown.size(), 1);
    EXPECT_EQ(H.Pool.LiveCount() + H.Pool.RetiredCount(), 0u); // freed once no box was open
}

TEST(SchedulerTick, NestedTickStacksASecondBoxAndRemovesByIdentity)
{
    // 10:00:00 and 10:00:01, the first box left open: the second opens on top.
    TFakeTickHost H;
    H.Add(10, 0, 0, Plain, "first");
    H.Add(10, 0, 1, Plain, "second");
    H.OpenFor = {{"first", 10}, {"second", 3}};
    H.Clock.Set(9, 59, 59);
    H.RunFor(1);
    EXPECT_THAT(H.Shown, ElementsAre("first", "second"));
    EXPECT_THAT(H.Closed, ElementsAre("second", "first"));
    EXPECT_THAT(H.Removed, ElementsAre("second", "first"));
    EXPECT_EQ(H.MaxDepth, 2);
    EXPECT_TRUE(H.Messages().isEmpty());
}

TEST(SchedulerTick, LateTickFiresLaterEventFirstAndNeverReadsPastTheEnd)
{
    TFakeTickHost H;
    H.Add(9, 0, 0, Plain, "untouched"); // not due: keeps index 0
    H.Add(10, 0, 0, Plain, "earlier");
    H.Add(10, 0, 1, Plain, "later");
    H.OpenFor = {{"later", 5}, {"earlier", 1}};
    H.Clock.Set(10, 0, 5);
    H.Add(9, 0, 0, Plain, "dup"); // refused: equal time
    H.List.Get(0)->Flags |= TAlarm::DoneToday;
    H.RunTick();
    EXPECT_THAT(H.Shown, ElementsAre("later", "earlier"));
    EXPECT_THAT(H.Removed, ElementsAre("earlier", "later"));
    EXPECT_THAT(H.Messages(), ElementsAre("untouched"));
}

TEST(SchedulerTick, WalkClampsToAListThatShrankUnderIt)
{
    // While the top event's box is open, a nested tick removes three lower events.
    TFakeTickHost H;
    for (int M = 0; M < 4; ++M)
        H.Add(10, M, 0, Plain, QString("e%1").arg(M));
    H.Add(11, 0, 0, Plain, "top");
    H.Clock.Set(11, 0, 0);
    H.List.Get(0)->Flags |= TAlarm::DoneToday;
    for (int I = 1; I < 4; ++I) // not due until the box is open
        H.List.Get(I)->Next = Hms(11, 0, 1);
    H.OpenFor = {{"top", 3}};
    H.RunTick();
    EXPECT_THAT(H.Shown, ElementsAre("top", "e3", "e2", "e1"));
    EXPECT_THAT(H.Messages(), ElementsAre("e0"));
}

TEST(SchedulerTick, PersistentEventFiresEachDayAndStays)
{
    TFakeTickHost H;
    TAlarm *A = H.Add(8, 0, 0, Persistent, "p");
    H.Clock.Set(7, 59, 59);
    H.RunFor(2 * 86400 + 1);
    EXPECT_EQ(H.Shown.size(), 3);
    EXPECT_THAT(H.Messages(), ElementsAre("p"));
    EXPECT_EQ(A->Flags & TAlarm::DoneToday, TAlarm::DoneToday); // resting after today's firing
}

TEST(SchedulerTick, PeriodicEventRunsToMidnightThenRestsUntilTheNextDay)
{
    TFakeTickHost H;
    TAlarm *A = H.Add(8, 0, 0, Periodic, "p", 15 * 60);
    H.Clock.Set(7, 59, 59);
    H.RunFor(16 * 3600); // to 23:59:59
    EXPECT_EQ(H.Shown.size(), 64); // 08:00 .. 23:45
    EXPECT_DOUBLE_EQ(A->Next, 1.0);
    H.RunFor(8 * 3600 + 1); // past 08:00 the next day
    EXPECT_EQ(H.Shown.size(), 65);
    EXPECT_EQ(A->Flags & TAlarm::DoneToday, 0);
}

TEST(SchedulerTick, PeriodicCatchUpFiresOnceATickWithBoxesStacking)
{
    TFakeTickHost H;
    TAlarm *A = H.Add(8, 0, 0, Periodic, "p", 60);
    H.Clock.Set(8, 3, 30); // between four and three periods behind
    H.OpenFor = {{"p", 10}};
    H.RunTick();
    EXPECT_EQ(H.Shown.size(), 4);
    EXPECT_EQ(H.MaxDepth, 4);
    EXPECT_DOUBLE_EQ(A->Next * 86400, 8 * 3600 + 4 * 60);
}

TEST(SchedulerTick, PeriodicWithoutPeriodFiresOnceADay)
{
    TFakeTickHost H;
    TAlarm *A = H.Add(8, 0, 0, Periodic, "zero", 0);
    H.Clock.Set(7, 59, 59);
    H.RunFor(60);
    EXPECT_EQ(H.Shown.size(), 1);
    EXPECT_THAT(H.Messages(), ElementsAre("zero"));
    H.RunFor(86400);
    EXPECT_EQ(H.Shown.size(), 2);
    EXPECT_EQ(A->Flags & TAlarm::DoneToday, TAlarm::DoneToday);
}

TEST(SchedulerTick, SilentEventStartsNoSignalButSetsTillClosed)
{
    TFakeTickHost H;
    H.Add(8, 0, 0, TAlarm::Silent | TAlarm::TillClosed, "s");
    H.Add(9, 0, 0, Plain, "loud");
    H.Clock.Set(9, 0, 0);
    H.RunTick();
    EXPECT_EQ(H.Starts, 1);
    EXPECT_THAT(H.TillClosedSet, ElementsAre(false, true));
    EXPECT_EQ(H.Stops, 2); // every box's close stops a running signal
}

TEST(SchedulerTick, DisabledEventIsSkippedUntilTheRollOver)
{
    TFakeTickHost H;
    TAlarm *A = H.Add(8, 0, 0, Persistent | TAlarm::DoneToday, "d");
    H.Clock.Set(8, 0, 0);
    H.RunTick();
    EXPECT_TRUE(H.Shown.isEmpty());
    H.Clock.Date += 1;
    H.Clock.Set(0, 0, 0);
    H.RunTick();
    EXPECT_EQ(A->Flags & TAlarm::DoneToday, 0);
    EXPECT_EQ(A->Next, A->Time);
}

// A rest that came from the time having passed is over with the day, and one that a
// firing brings is no such rest.
TEST(SchedulerTick, PassedTimeMarkEndsWithTheDayAndWithAFiring)
{
    TFakeTickHost H;
    TAlarm *A = H.Add(8, 0, 0, Persistent | TAlarm::DoneToday, "p");
    A->DoneByTime = true;
    H.Clock.Set(12, 0, 0);
    H.RunTick();
    EXPECT_TRUE(A->DoneByTime);
    H.Clock.Date += 1;
    H.Clock.Set(0, 0, 0);
    H.RunTick();
    EXPECT_FALSE(A->DoneByTime);
    A->DoneByTime = true; // as if set again while clear; a firing ends it too
    H.Clock.Set(7, 59, 59);
    H.RunFor(1);
    EXPECT_EQ(H.Shown.size(), 1);
    EXPECT_TRUE(A->Flags & TAlarm::DoneToday);
    EXPECT_FALSE(A->DoneByTime);
}

TEST(SchedulerTick, RollOverRunsAfterTheWalkOnAnyDateChange)
{
    TFakeTickHost H;
    TAlarm *A = H.Add(23, 59, 59, Persistent, "late");
    H.Clock.Set(23, 59, 58);
    H.RunFor(1);
    EXPECT_EQ(H.Shown.size(), 1);
    // The first tick of the new day still tests the old day's marks, then re-arms.
    H.RunFor(1);
    EXPECT_EQ(H.Shown.size(), 1);
    EXPECT_EQ(A->Flags & TAlarm::DoneToday, 0);
    // The clock put back by a day re-arms as well.
    A->Flags |= TAlarm::DoneToday;
    H.Clock.Date -= 1;
    H.RunTick();
    EXPECT_EQ(A->Flags & TAlarm::DoneToday, 0);
    EXPECT_EQ(H.Tick.LastTickDate, H.Clock.Date);
}

TEST(SchedulerTick, MidnightInsideAnOpenBoxRollsOverInTheNestedTick)
{
    TFakeTickHost H;
    TAlarm *P = H.Add(0, 0, 1, Persistent, "early");
    P->Flags |= TAlarm::DoneToday;
    H.Add(23, 59, 59, Plain, "box");
    H.OpenFor = {{"box", 5}};
    H.Clock.Set(23, 59, 59);
    H.RunTick();
    // Inside the box the date changed: "early" was re-armed and fired on top.
    EXPECT_THAT(H.Shown, ElementsAre("box", "early"));
    EXPECT_THAT(H.Messages(), ElementsAre("early"));
}

TEST(SchedulerTick, EventDeletedWhileItsBoxIsOpenIsNotRemovedTwice)
{
    TFakeTickHost H;
    TAlarm *A = H.Add(8, 0, 0, Plain, "a");
    H.OpenFor = {{"a", 2}};
    H.InsideBox = [&] {
        if (H.List.IndexOf(A) >= 0) {
            H.List.Remove(A);
            H.Pool.Retire(A);
        }
    };
    H.Clock.Set(8, 0, 0);
    H.RunTick();
    EXPECT_TRUE(H.Removed.isEmpty());
    EXPECT_EQ(H.Repaints, 0);
    EXPECT_EQ(H.Pool.RetiredCount(), 0u);
}

TEST(AlarmPool, RetiredEventsLiveUntilNoModalWindowIsOpen)
{
    TAlarmPool Pool;
    TAlarm *A = Pool.Create();
    TAlarm *B = Pool.Create();
    {
        TModalScope Box(Pool);
        Pool.Retire(A);
        Pool.Retire(B);
        EXPECT_EQ(Pool.Collect(nullptr), 0);
        A->Message = "still valid"; // asan checks this write
    }
    // B was put back into use meanwhile: it is kept.
    EXPECT_EQ(Pool.Collect([B](const TAlarm *X) { return X == B; }), 1);
    EXPECT_EQ(Pool.LiveCount(), 1u);
    EXPECT_FALSE(Pool.IsRetired(B));
}

namespace {

// A box opened before midnight and left open into the new day: nested ticks run the
// roll-over, and the tick that opened the box returns with the old date in hand.
struct TMidnightCase
{
    const char *Name;
    int OpenFor;   // seconds the box opened at 23:59:55 stays open
    int Days;    // nights in a row with such a box
};

class MidnightBox : public testing::TestWithParam<TMidnightCase>
{
};

} // namespace

TEST_P(MidnightBox, EachDateChangeReArmsOnce)
{
    const TMidnightCase &C = GetParam();
    TFakeTickHost H;
    // The times after midnight have passed on the first day: resting, as loading marks them.
    H.Add(23, 59, 55, Persistent, "before midnight");
    H.Add(0, 0, 5, Persistent | TAlarm::DoneToday, "after midnight");
    H.Add(0, 0, 2, Periodic | TAlarm::DoneToday, "periodic", 5);
    TAlarm *Disabled = H.Add(23, 59, 58, Persistent | TAlarm::DoneToday, "disabled");
    H.OpenFor = {{"before midnight", C.OpenFor}, {"after midnight", 2}};
    H.Clock.Set(23, 59, 50);
    const TDateTime FirstDay = H.Clock.Date;
    TDateTime Seen = H.Tick.LastTickDate;
    H.OpenFor["periodic"] = 0;
    for (int D = 0; D < C.Days; ++D) {
        // Until three minutes past midnight, then on to 23:59:50 of the new day.
        const double Midnight = (FirstDay + D + 1) * 86400.0;
        while (H.Now() < Midnight + 180) {
            H.RunFor(1);
            EXPECT_GE(H.Tick.LastTickDate, Seen) << "day " << D << " at " << H.Clock.Seconds;
            Seen = H.Tick.LastTickDate;
        }
        const auto Count = [&](const char *M) { return H.Shown.count(M); };
        EXPECT_EQ(Count("before midnight"), D + 1) << "day " << D;
        EXPECT_EQ(Count("after midnight"), D + 1) << "day " << D;
        // Disabled for the old day: not fired at 23:59:58, and it stays resting.
        EXPECT_EQ(Count("disabled"), 0) << "day " << D;
        EXPECT_EQ(H.Tick.LastTickDate, H.Clock.Date) << "day " << D;
        // 00:00:02, 07, 12, ...: once a period, in its own second, whatever box is open.
        std::vector<double> Periodic;
        for (qsizetype K = 0; K < H.Shown.size(); ++K)
            if (H.Shown[K] == "periodic" && H.ShownAt[size_t(K)] >= Midnight)
                Periodic.push_back(H.ShownAt[size_t(K)] - Midnight);
        ASSERT_EQ(Periodic.size(), 36u) << "day " << D;
        for (size_t K = 0; K < Periodic.size(); ++K)
            EXPECT_EQ(Periodic[K], 2.0 + 5.0 * double(K)) << "day " << D << ", firing " << K;
        // The rest of the day passes; the user disables it again for that day.
        H.Clock.Set(23, 59, 50);
        H.RunTick();
        Disabled->Flags |= TAlarm::DoneToday;
    }
    EXPECT_EQ(H.Tick.LastTickDate, FirstDay + C.Days);
    EXPECT_EQ(H.Depth, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Nights, MidnightBox,
    testing::Values(TMidnightCase{"BoxOpenFifteenSeconds", 15, 1}, TMidnightCase{"BoxOpenHalfAMinute", 30, 1},
                    TMidnightCase{"BoxOpenTwoMinutes", 120, 1}, TMidnightCase{"TwoNightsInARow", 15, 2}),
    [](const auto &Info) { return std::string(Info.param.Name); });

TEST(SchedulerTick, ClockPutBackADayWhileABoxIsOpenReArmsOnce)
{
    // A box opened at 10:00:00; while it is open the clock goes back a day. The nested
    // tick re-arms for the earlier date; the tick that opened the box must not re-arm a
    // second time with its own, stale date.
    TFakeTickHost H;
    H.Add(10, 0, 0, Persistent, "box");
    H.Add(10, 0, 5, Persistent, "later");
    H.OpenFor = {{"box", 10}};
    const TDateTime Day = H.Clock.Date;
    H.InsideBox = [&] {
        if (H.Clock.Seconds == 10 * 3600 + 2 && H.Clock.Date == Day) {
            H.Clock.Date -= 1;
            H.OpenFor["box"] = 0; // its next box is answered at once
        }
    };
    H.Clock.Set(9, 59, 59);
    H.RunFor(1);
    H.InsideBox = nullptr;
    H.RunFor(30);
    // On the earlier date both are armed again: "box" fires once more at once, "later"
    // once at its time; then nothing until the next date.
    EXPECT_EQ(H.Shown.count("later"), 1);
    EXPECT_EQ(H.Shown.count("box"), 2);
    EXPECT_EQ(H.Tick.LastTickDate, Day - 1);
}

// A new time zone moves the local time under the events: each is armed for its local time
// in the new zone. Here the zone moves three hours west, from 15:00 to 12:00.
TEST(SchedulerTick, NewTimeZoneArmsEachEventForItsLocalTimeThere)
{
    struct TCase
    {
        const char *What;
        int Hour;
        uint16_t Flags;
        bool DoneByTime;
        double PeriodSecs;
        bool DoneAfter;
        TDateTime NextAfter;
    };
    constexpr uint16_t Done = TAlarm::DoneToday;
    const TCase Cases[] = {
        {"passed only by the old zone's time: fires at 13:00", 13, Persistent | Done, true, 0, false, Hms(13, 0)},
        {"passed in the new zone too: stays done", 11, Persistent | Done, true, 0, true, Hms(11, 0)},
        {"fired in the old zone: stays done", 14, Persistent | Done, false, 0, true, Hms(14, 0)},
        {"disabled by the user: stays done", 16, Persistent | Done, false, 0, true, Hms(16, 0)},
        {"still ahead: untouched", 17, Persistent, false, 0, false, Hms(17, 0)},
        {"periodic, next step at 15:30: goes on at 12:30", 8, Periodic, false, 1800, false, Hms(12, 30)},
    };
    TFakeTickHost H;
    H.Clock.Set(15, 0, 0);
    H.Tick.LastTickDate = H.Clock.Date;
    for (const TCase &C : Cases) {
        TAlarm *E = H.Add(C.Hour, 0, 0, C.Flags, C.What, C.PeriodSecs);
        E->DoneByTime = C.DoneByTime;
        if (C.PeriodSecs)
            E->Next = Hms(15, 30);
    }
    H.Clock.Set(12, 0, 0);
    EXPECT_EQ(H.Tick.ZoneChanged(), 2);
    for (int32_t I = 0; I < H.List.Count(); ++I) {
        const TAlarm *E = H.List.Get(I);
        const TCase &C = *std::find_if(std::begin(Cases), std::end(Cases),
                                       [&](const TCase &K) { return E->Message == K.What; });
        SCOPED_TRACE(C.What);
        EXPECT_EQ(bool(E->Flags & TAlarm::DoneToday), C.DoneAfter);
        EXPECT_EQ(E->Next, C.NextAfter);
    }
    // The re-armed event fires at 13:00 in the new zone; the periodic one at 12:30 and 13:00.
    H.RunFor(3600);
    EXPECT_THAT(H.Shown, ElementsAre("periodic, next step at 15:30: goes on at 12:30",
                                     "passed only by the old zone's time: fires at 13:00",
                                     "periodic, next step at 15:30: goes on at 12:30"));

    // A new date is left to the roll-over.
    H.Clock.Date += 1;
    EXPECT_EQ(H.Tick.ZoneChanged(), 0);
}

// ------------------------------------------------------------------------------------------
// Events with a rule: weekdays, one date.

namespace {

constexpr TDateTime Friday = 46381; // 2026-12-25
constexpr uint8_t MoFr = 0x1f;

// A host whose simulated days begin on a given date, its list armed as a start would.
void StartOn(TFakeTickHost &H, TDateTime Date, int Hour, int Min, int Sec)
{
    H.Clock.Date = Date;
    H.Clock.Set(Hour, Min, Sec);
    H.Tick.LastTickDate = Date;
    for (int32_t I = 0; I < H.List.Count(); ++I) {
        TAlarm *A = H.List.Get(I);
        if (H.Clock.CurrentTimeOfDay() >= A->Time)
            A->Flags |= TAlarm::DoneToday;
        ArmAtStart(*A, Date, H.Clock.CurrentTimeOfDay());
    }
}

TAlarm *WithRule(TAlarm *A, TRepeatRule Rule)
{
    A->Rule = Rule;
    return A;
}

} // namespace

TEST(SchedulerTickRules, WeekdayEventFiresFridayRestsTheWeekendAndFiresMonday)
{
    TFakeTickHost H;
    TAlarm *W = WithRule(H.Add(7, 30, 0, Persistent, "work"), TRepeatRule::Weekly(MoFr));
    StartOn(H, Friday, 7, 0, 0);
    std::vector<TDateTime> FiredOn;
    for (int S = 0; S < 4 * 86400; ++S) {
        const qsizetype Before = H.Shown.size();
        H.RunFor(1);
        if (H.Shown.size() != Before)
            FiredOn.push_back(H.Clock.Date);
        if (H.Clock.Date == Friday + 1 && H.Clock.Seconds == 12 * 3600) {
            EXPECT_TRUE(W->RestsToday && !(W->Flags & TAlarm::DoneToday)) << "resting, not disabled, on Saturday";
        }
    }
    EXPECT_THAT(FiredOn, ElementsAre(Friday, Friday + 3));
    EXPECT_THAT(H.Messages(), ElementsAre("work"));
}

TEST(SchedulerTickRules, BoxesOpenAcrossSundayToMondayFireEachEventOnceOnItsDays)
{
    // Sunday 23:59:58 a Sunday-only event opens its box and it stays open over midnight;
    // a dated one for Sunday at 23:59:59 stacks on it. Inside the boxes Monday begins:
    // the Monday-to-Friday event fires at 00:00:02 on top, the Sunday event rests, the
    // dated one is not armed again and goes when its box is answered.
    TFakeTickHost H;
    const TDateTime Sunday = Friday + 2;
    WithRule(H.Add(23, 59, 58, Persistent, "sunday"), TRepeatRule::Weekly(TRepeatRule::Sunday));
    WithRule(H.Add(23, 59, 59, Persistent, "dated"), TRepeatRule::Dated(int32_t(Sunday)));
    TAlarm *Work = WithRule(H.Add(0, 0, 2, Persistent, "work"), TRepeatRule::Weekly(MoFr));
    H.OpenFor = {{"sunday", 30}, {"dated", 20}, {"work", 5}};
    StartOn(H, Sunday, 23, 59, 50);
    EXPECT_TRUE(Work->RestsToday);
    H.RunFor(120);
    EXPECT_THAT(H.Shown, ElementsAre("sunday", "dated", "work"));
    EXPECT_THAT(H.Closed, ElementsAre("work", "dated", "sunday"));
    EXPECT_THAT(H.Removed, ElementsAre("dated"));
    EXPECT_THAT(H.Messages(), ElementsAre("work", "sunday"));
    EXPECT_EQ(H.Tick.LastTickDate, Sunday + 1);
    EXPECT_TRUE(H.List.Get(1)->RestsToday);
    // The whole of Monday: nothing more.
    H.RunFor(86400 - 200);
    EXPECT_EQ(H.Shown.size(), 3);
}

TEST(SchedulerTickRules, DatedEventMissedWhileOffFiresOnceAtStartSayingWhenItWasDue)
{
    QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
    TFakeTickHost H;
    WithRule(H.Add(7, 30, 0, Persistent, "Dentist"), TRepeatRule::Dated(int32_t(Friday - 1)));
    WithRule(H.Add(8, 0, 0, Persistent | Periodic, "Pills", 3600), TRepeatRule::Dated(int32_t(Friday)));
    WithRule(H.Add(9, 0, 0, Persistent, "Later today"), TRepeatRule::Dated(int32_t(Friday)));
    H.Add(6, 0, 0, Persistent, "daily");
    StartOn(H, Friday, 8, 30, 0);
    H.RunTick();
    H.RunFor(1);
    // Late: the later event first, as the walk goes; once each, then gone. The daily one
    // keeps today's rule (passed today: done for today).
    EXPECT_THAT(H.Shown, ElementsAre("Pills\n\nWas due at 08:00:00 on 25/12/2026",
                                     "Dentist\n\nWas due at 07:30:00 on 24/12/2026"));
    EXPECT_THAT(H.Messages(), ElementsAre("daily", "Later today"));
    H.RunFor(3600);
    EXPECT_EQ(H.Shown.size(), 3);
    EXPECT_EQ(H.Shown.last(), "Later today");
    EXPECT_THAT(H.Messages(), ElementsAre("daily"));
    QLocale::setDefault(QLocale::c());
}

TEST(SchedulerTickRules, PeriodicDatedEventRunsThroughItsDayOnlyAndThenGoes)
{
    TFakeTickHost H;
    WithRule(H.Add(22, 0, 0, Persistent | Periodic, "p", 3600), TRepeatRule::Dated(int32_t(Friday)));
    StartOn(H, Friday, 21, 59, 59);
    H.RunFor(3 * 3600);
    EXPECT_THAT(H.Shown, ElementsAre("p", "p"));
    EXPECT_TRUE(H.Messages().isEmpty());
}

TEST(SchedulerTickRules, MachineAsleepThroughTheWholeDateFiresItLateOnWaking)
{
    TFakeTickHost H;
    WithRule(H.Add(12, 0, 0, Persistent, "d"), TRepeatRule::Dated(int32_t(Friday + 1)));
    WithRule(H.Add(13, 0, 0, Persistent | Periodic, "p", 600), TRepeatRule::Dated(int32_t(Friday + 1)));
    StartOn(H, Friday, 23, 0, 0);
    // Asleep from Friday 23:00 to Sunday 09:00.
    H.Clock.Advance(34 * 3600);
    H.RunTick();
    H.RunFor(2);
    EXPECT_EQ(H.Shown.size(), 2);
    EXPECT_TRUE(H.Shown[0].startsWith("p\n\nWas due at 13:00:00 on"));
    EXPECT_TRUE(H.Shown[1].startsWith("d\n\nWas due at 12:00:00 on"));
    EXPECT_TRUE(H.Messages().isEmpty());
}
