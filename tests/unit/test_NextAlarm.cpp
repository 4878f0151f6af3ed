// SPDX-License-Identifier: GPL-3.0-or-later
// The notification icon's tip: which event fires next, and how the tip names its day.
#include "core/NextAlarm.h"
#include "core/Repeat.h"
#include "support/FakeTickHost.h"

#include <gmock/gmock.h>

namespace {

// The fake clock's day 46000 is Tuesday 9 December 2025.
constexpr TDateTime Tuesday = 46000;

constexpr int At(int H, int M, int S = 0)
{
    return H * 3600 + M * 60 + S;
}

struct TEventSpec
{
    int H, M, S;
    uint16_t Flags;
    const char *Message;
    int PeriodSecs = 0;
};

struct TTipCase
{
    const char *Name;
    int NowSecs; // the simulated time of day the list is brought to by the real tick
    std::vector<TEventSpec> Events;
    const char *Tip;
};

class NextAlarmTip : public testing::TestWithParam<TTipCase>
{
};

constexpr uint16_t P = TAlarm::Persistent;

} // namespace

// Each list is brought to its state by the tick itself (firing, resting, moving a
// periodic event on), from 00:00:00 to the case's moment.
TEST_P(NextAlarmTip, Table)
{
    const TTipCase &C = GetParam();
    TFakeTickHost H;
    H.Clock.Date = Tuesday;
    H.Tick.LastTickDate = Tuesday;
    for (const TEventSpec &E : C.Events)
        H.Add(E.H, E.M, E.S, E.Flags, QString::fromUtf8(E.Message), E.PeriodSecs);
    H.Clock.Set(0, 0, 0);
    H.RunFor(C.NowSecs);
    ASSERT_EQ(H.Clock.Date, Tuesday);
    EXPECT_EQ(NextAlarmToolTip(NextAlarm(H, H.Tick.LastTickDate), H.Tick.LastTickDate).toStdString(), C.Tip);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NextAlarmTip,
    testing::Values(
        TTipCase{"None", 60, {}, "Kestrun\nNo alarm set"},
        TTipCase{"Today",
                 At(6, 0),
                 {{7, 30, 0, P, "Wake up"}, {9, 0, 0, P, "Standup"}},
                 "Kestrun\nNext: 07:30:00 Wake up"},
        TTipCase{"TodayBeforeEarlierTomorrow",
                 At(8, 0),
                 {{7, 30, 0, P, "Wake up"}, {9, 0, 0, 0, "Standup"}},
                 "Kestrun\nNext: 09:00:00 Standup"},
        // Fired and resting until tomorrow: the next day's name.
        TTipCase{
            "RestingTomorrow", At(8, 0), {{7, 30, 0, P, "Wake up"}}, "Kestrun\nNext: Wed 07:30:00 Wake up"},
        // A one-off that fired is gone: nothing is left.
        TTipCase{"FiredOneOffGone", At(8, 0), {{7, 30, 0, 0, "Call Ann"}}, "Kestrun\nNo alarm set"},
        // Disabled for today by the user, the earliest of tomorrow wins.
        TTipCase{"DisabledToday",
                 At(6, 0),
                 {{7, 30, 0, P | TAlarm::DoneToday, "Wake up"}, {7, 45, 0, P | TAlarm::DoneToday, "Bus"}},
                 "Kestrun\nNext: Wed 07:30:00 Wake up"},
        // A periodic event names its next repetition, not its first time.
        TTipCase{"PeriodicNextRepetition",
                 At(8, 20),
                 {{8, 0, 0, P | TAlarm::Periodic, "Stretch", 15 * 60}, {12, 0, 0, P, "Lunch"}},
                 "Kestrun\nNext: 08:30:00 Stretch"},
        // Its repetition past midnight is re-armed at its own time instead.
        TTipCase{"PeriodicPastMidnight",
                 At(23, 30),
                 {{8, 0, 0, P | TAlarm::Periodic, "Drink", 5 * 3600}},
                 "Kestrun\nNext: Wed 08:00:00 Drink"},
        TTipCase{"NoMessage", At(6, 0), {{7, 30, 0, P, ""}}, "Kestrun\nNext: 07:30:00"},
        // One line, and short.
        TTipCase{"MessageOnOneLine",
                 At(6, 0),
                 {{7, 30, 0, P, "Wake\tup\n now"}},
                 "Kestrun\nNext: 07:30:00 Wake up now"},
        TTipCase{
            "LongMessageCut",
            At(6, 0),
            {{7, 30, 0, P, "0123456789012345678901234567890123456789012345678901234567890123456789"}},
            "Kestrun\nNext: 07:30:00 012345678901234567890123456789012345678901234567890123456789012\u2026"}),
    [](const testing::TestParamInfo<TTipCase> &I) { return std::string(I.param.Name); });

// The tip follows the day: each firing moves it on, and midnight brings back the first.
TEST(NextAlarmTip, FollowsTheTickThroughMidnight)
{
    TFakeTickHost H;
    H.Clock.Date = Tuesday;
    H.Tick.LastTickDate = Tuesday;
    H.Add(23, 0, 0, P, "Late");
    // Passed already today, as a load or the event dialog marks it.
    H.Add(7, 0, 0, P | TAlarm::DoneToday, "Early");
    H.Clock.Set(22, 59, 59);
    auto Tip = [&H] {
        return NextAlarmToolTip(NextAlarm(H, H.Tick.LastTickDate), H.Tick.LastTickDate).toStdString();
    };
    EXPECT_EQ(Tip(), "Kestrun\nNext: 23:00:00 Late");
    H.RunFor(1);
    EXPECT_EQ(Tip(), "Kestrun\nNext: Wed 07:00:00 Early");
    H.RunFor(3600);
    ASSERT_EQ(H.Clock.Date, Tuesday + 1);
    EXPECT_EQ(Tip(), "Kestrun\nNext: 07:00:00 Early") << "the roll-over made it today's";
}

// Days further than a week are named by their date, with the year when it is another.
TEST(NextAlarmTip, DayNames)
{
    TAlarmPool Pool;
    TAlarm *A = MakeEvent(Pool, Hms(9, 0), P, QStringLiteral("Dentist"));
    auto Tip = [A](int Days, TDateTime Today) {
        return NextAlarmToolTip({A, Days, A->Time}, Today).toStdString();
    };
    EXPECT_EQ(Tip(1, Tuesday), "Kestrun\nNext: Wed 09:00:00 Dentist");
    EXPECT_EQ(Tip(6, Tuesday), "Kestrun\nNext: Mon 09:00:00 Dentist");
    EXPECT_EQ(Tip(7, Tuesday), "Kestrun\nNext: 16 Dec 09:00:00 Dentist");
    EXPECT_EQ(Tip(37, Tuesday), "Kestrun\nNext: 15 Jan 2026 09:00:00 Dentist");
}

// With rules: a day the rule leaves out is skipped, a dated event names its date, and a
// late one names the time it was due at.
TEST(NextAlarmTip, RulesNameTheirDay)
{
    TFakeTickHost H;
    H.Clock.Date = Tuesday;
    H.Tick.LastTickDate = Tuesday;
    auto Tip = [&H] {
        return NextAlarmToolTip(NextAlarm(H, H.Tick.LastTickDate), H.Tick.LastTickDate).toStdString();
    };
    TAlarm *Fri = H.Add(7, 0, 0, P, "Friday only");
    Fri->Rule = TRepeatRule::Weekly(TRepeatRule::Friday);
    TAlarm *Dated = H.Add(9, 0, 0, P, "Dentist");
    Dated->Rule = TRepeatRule::Dated(int32_t(Tuesday) + 37);
    for (TAlarm *A : {Fri, Dated})
        ArmAtStart(*A, Tuesday, Hms(6, 0));
    EXPECT_EQ(Tip(), "Kestrun\nNext: Fri 07:00:00 Friday only");
    H.List.Remove(Fri);
    EXPECT_EQ(Tip(), "Kestrun\nNext: 15 Jan 2026 09:00:00 Dentist");
    Dated->Rule = TRepeatRule::Dated(int32_t(Tuesday) - 1);
    ArmAtStart(*Dated, Tuesday, Hms(6, 0));
    EXPECT_EQ(Tip(), "Kestrun\nNext: 09:00:00 Dentist");
    H.List.AddSorted(Fri);
}
