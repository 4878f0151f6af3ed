// SPDX-License-Identifier: GPL-3.0-or-later
// Quick alarms ("Alarm in"): one-off events a length from now, at a free second.
#include "core/DayTime.h"
#include "core/QuickAlarm.h"
#include "core/RepeatRule.h"
#include "support/FakeEventList.h"
#include "support/FakeTickHost.h"

#include <gmock/gmock.h>

namespace {

constexpr TDateTime Today = 46000;

TDateTime At(int H, int M, int S, int Ms = 0)
{
    return DayTime::fromMSecs(((H * 60 + M) * 60 + S) * 1000LL + Ms);
}

} // namespace

TEST(QuickAlarm, LengthsAsTyped)
{
    const std::pair<const char *, qint64> Cases[] = {
        {"5", 300},   {" 15 ", 900},   {"90", 5400},  {"1:30", 5400},    {"0:05", 300}, {"23:59", 86340},
        {"10m", 600}, {"1h30m", 5400}, {"90s", 90},   {"1:30:00", 5400}, {"0", -1},     {"", -1},
        {"abc", -1},  {"1:75", -1},    {"24:00", -1}, {"1440", -1},      {"-5", -1},    {"5 min", -1},
    };
    for (const auto &[Text, Seconds] : Cases) {
        const std::optional<qint64> S = ParseQuickAlarmLength(QString::fromUtf8(Text));
        EXPECT_EQ(S.value_or(-1), Seconds) << Text;
    }
}

// From the next whole second; dated, persistent, with the message and the silent flag;
// outside any edit session.
TEST(QuickAlarm, OneOffEventFromTheNextWholeSecond)
{
    TAlarmPool Pool;
    TFakeEventList Events;
    const TQuickAlarm Q =
        MakeQuickAlarm(Events, Pool, 600, QStringLiteral("Tea"), true, Today, At(8, 0, 0, 400));
    ASSERT_NE(Q.Alarm, nullptr) << Q.Refusal.toStdString();
    EXPECT_EQ(Q.Alarm->GetTimeText(), "08:10:01");
    EXPECT_EQ(Q.Alarm->Next, Q.Alarm->Time);
    EXPECT_EQ(Q.Alarm->Rule.Kind, TRepeatRule::OnDate);
    EXPECT_EQ(Q.Alarm->Rule.Date, 46000);
    EXPECT_EQ(Q.Alarm->Flags, TAlarm::Persistent | TAlarm::Silent);
    EXPECT_EQ(Q.Alarm->Message, "Tea");
    EXPECT_THAT(Events.Items(), testing::ElementsAre(Q.Alarm));

    const TQuickAlarm Loud =
        MakeQuickAlarm(Events, Pool, 300, QStringLiteral("Call"), false, Today, At(9, 0, 0));
    ASSERT_NE(Loud.Alarm, nullptr);
    EXPECT_EQ(Loud.Alarm->GetTimeText(), "09:05:00") << "a whole second counts from itself";
    EXPECT_EQ(Loud.Alarm->Flags, TAlarm::Persistent);
}

// Past midnight: tomorrow's date at the time of day.
TEST(QuickAlarm, PastMidnightIsTomorrow)
{
    TAlarmPool Pool;
    TFakeEventList Events;
    const TQuickAlarm Q =
        MakeQuickAlarm(Events, Pool, 3600, QStringLiteral("Sleep"), false, Today, At(23, 30, 0));
    ASSERT_NE(Q.Alarm, nullptr);
    EXPECT_EQ(Q.Alarm->GetTimeText(), "00:30:00");
    EXPECT_EQ(Q.Alarm->Rule.Date, 46001);
    EXPECT_TRUE(Q.Alarm->RestsToday) << "not due before midnight";
}

// A taken second gives way to the next free one, within a minute; a full minute refuses,
// and nothing is added.
TEST(QuickAlarm, TakenSecondsAndAFullMinute)
{
    TAlarmPool Pool;
    TFakeEventList Events;
    Events.Add(Pool, At(8, 5, 0), TAlarm::Persistent, QStringLiteral("there"));
    Events.Add(Pool, At(8, 5, 1), TAlarm::Persistent, QStringLiteral("there too"));
    const TQuickAlarm Q = MakeQuickAlarm(Events, Pool, 300, QStringLiteral("Tea"), false, Today, At(8, 0, 0));
    ASSERT_NE(Q.Alarm, nullptr);
    EXPECT_EQ(Q.Alarm->GetTimeText(), "08:05:02");

    for (int S = 0; S < 60; ++S)
        if (S > 2)
            Events.Add(Pool, At(9, 0, S), TAlarm::Persistent);
    Events.Add(Pool, At(9, 1, 0), TAlarm::Persistent);
    Events.Add(Pool, At(9, 1, 1), TAlarm::Persistent);
    Events.Add(Pool, At(9, 1, 2), TAlarm::Persistent);
    const int32_t Before = Events.List->Count();
    const TQuickAlarm Full =
        MakeQuickAlarm(Events, Pool, 300, QStringLiteral("Tea"), false, Today, At(8, 55, 3));
    EXPECT_EQ(Full.Alarm, nullptr);
    EXPECT_EQ(Full.Refusal, "No free second within a minute of 09:00:03: every one holds an event.");
    EXPECT_EQ(Events.List->Count(), Before);
}

// The quick alarm fires once under the real tick and leaves the list.
TEST(QuickAlarm, FiresOnceAndGoes)
{
    TFakeTickHost H;
    H.Clock.Date = Today;
    H.Tick.LastTickDate = Today;
    H.Clock.Set(8, 0, 0);
    TFakeEventList Events;
    Events.List.reset(new TAlarmList(CompareAlarmTimes));
    const TQuickAlarm Q = MakeQuickAlarm(Events, H.Pool, 60, QStringLiteral("Tea"), true, Today, At(8, 0, 0));
    ASSERT_NE(Q.Alarm, nullptr);
    // Moved to the list the tick walks.
    Events.List->Delete(Events.List->IndexOf(Q.Alarm));
    H.List.AddSorted(Q.Alarm);
    H.RunFor(120);
    EXPECT_THAT(H.Shown, testing::ElementsAre(QStringLiteral("Tea")));
    EXPECT_EQ(H.List.Count(), 0) << "a dated event goes once answered";
}
