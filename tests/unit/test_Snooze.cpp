// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Repeat.h"
#include "core/Settings.h"
#include "core/Snooze.h"
#include "support/FakeSettingsTarget.h"
#include "support/FakeTickHost.h"

#include <QFile>
#include <QTemporaryDir>

#include <gmock/gmock.h>

using testing::ElementsAre;

namespace {

// Checks snoozing from the arithmetic up to the settings file. A table of cases has PlaceOneOff
// choose a date and second for a one-off event, and a separate test hands such a place to
// MakeSnoozed, which fills the copy. The tick tests run both steps through a fake host: they set
// the snooze length and the messages to be snoozed, put the clock one second before an event is
// due, then run ticks and compare what was shown and what is still listed. The last test writes
// and reads real files in a temporary folder.
constexpr uint16_t Silent = TAlarm::Silent;
constexpr uint16_t TillClosed = TAlarm::TillClosed;
constexpr uint16_t Persistent = TAlarm::Persistent;
constexpr uint16_t Periodic = TAlarm::Periodic;

// One row of the table: the inputs for PlaceOneOff and the place it must give. When Found is
// false, Time still holds the second that was asked for.
struct TPlaceCase
{
    const char *Name;
    double NowSeconds;              // time of day, may be fractional
    int64_t Seconds;                // how far ahead
    std::vector<int> TakenSeconds;  // times of day already holding an event
    bool Found;
    int DateOffset;                 // days after today
    const char *Time;
};

// Worked rows: 10:00:30.75 plus 600 s is 10:10:30.75, which goes up to 10:10:31; with 10:10:00 and
// 10:10:01 both taken, the event lands on 10:10:02; 23:55:00 plus 600 s is 00:05:00, one day on.
const TPlaceCase PlaceCases[] = {
    {"FreeSecond", 10 * 3600 + 30, 600, {}, true, 0, "10:10:30"},
    {"FractionOfNowRoundsUp", 10 * 3600 + 30.75, 600, {}, true, 0, "10:10:31"},
    {"TakenSecondGivesTheNext", 10 * 3600, 600, {10 * 3600 + 600, 10 * 3600 + 601}, true, 0, "10:10:02"},
    {"AcrossMidnight", 23 * 3600 + 55 * 60, 600, {}, true, 1, "00:05:00"},
    {"LastSecondOfTheMinuteStillFree", 0, 60, [] {
         // Fills seconds 60 to 118 and leaves 119, the sixtieth and last one tried, so the search
         // must reach its very end.
         std::vector<int> T;
         for (int S = 60; S < 119; ++S)
             T.push_back(S);
         return T;
     }(), true, 0, "00:01:59"},
    {"NoFreeSecondWithinAMinute", 0, 60, [] {
         // One more than the row above: 60 to 119 are all taken, so the search gives up and does
         // not go on to 120.
         std::vector<int> T;
         for (int S = 60; S < 120; ++S)
             T.push_back(S);
         return T;
     }(), false, 0, "00:01:00"},
};

class OneOffPlace : public testing::TestWithParam<TPlaceCase>
{
};

} // namespace

TEST_P(OneOffPlace, LandsOnTheFirstFreeSecond)
{
    const TPlaceCase &C = GetParam();
    TAlarmPool Pool;
    TAlarmList List(CompareAlarmTimes);
    // Times are fractions of a day, so whole seconds are divided by 86400 here and for the current
    // time below; the distance ahead stays in seconds.
    for (const int S : C.TakenSeconds)
        List.AddSorted(MakeEvent(Pool, S / 86400.0));
    const TDateTime Today = 46381;
    const TOneOffPlace Place = PlaceOneOff(&List, Today, C.NowSeconds / 86400.0, C.Seconds);
    EXPECT_EQ(Place.Found, C.Found);
    EXPECT_EQ(Place.Date, 46381 + C.DateOffset);
    EXPECT_EQ(FormatTimeText(Place.Time), C.Time);
}

// The row's name becomes part of the test name, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, OneOffPlace, testing::ValuesIn(PlaceCases),
                         [](const auto &Info) { return std::string(Info.param.Name); });

TEST(Snooze, CopyKeepsMessageAndSoundFlagsAndIsADatedPersistentEvent)
{
    TAlarm Fired;
    Fired.Time = Fired.Next = Hms(7, 0);
    // Periodic and DoneToday are set so that the copy can be seen to lose them, and Persistent is
    // left out so that it can be seen to gain it.
    Fired.Flags = Silent | TillClosed | Periodic | TAlarm::DoneToday;
    Fired.Period = Hms(0, 15);
    Fired.Message = "Wake up";
    Fired.Comment = "; the weekday alarm";
    const TOneOffPlace Place{true, 46382, Hms(0, 5)};
    TAlarm Copy;
    MakeSnoozed(Fired, Place, 46381, Hms(23, 55), Copy);
    EXPECT_EQ(Copy.Message, "Wake up");
    EXPECT_EQ(Copy.Flags, Silent | TillClosed | Persistent);
    EXPECT_EQ(Copy.Period, 0);
    EXPECT_TRUE(Copy.Comment.isEmpty());
    EXPECT_EQ(Copy.GetTimeText(), "00:05:00");
    EXPECT_EQ(Copy.Rule, TRepeatRule::Dated(46382));
    // Tomorrow's: it rests today and is armed at the change of day.
    EXPECT_TRUE(Copy.RestsToday);
    // 00:05 is earlier in the day than the current 23:55, yet the copy is not late, because its
    // date is tomorrow's.
    EXPECT_FALSE(Copy.Late);
}


// ---------------------------------------------------------------- the tick

TEST(SnoozeTick, SnoozedEventFiresAgainOnceAndKeepsItsOwnTime)
{
    TFakeTickHost H;
    H.Snooze = 10;
    H.SnoozedWith << "Wake up";
    TAlarm *Daily = H.Add(7, 0, 0, Persistent, "Wake up");
    // One second early, so the first tick finds nothing due and the event fires at 07:00:00 sharp
    // within RunFor(1).
    H.Clock.Set(6, 59, 59);
    H.RunTick();
    H.RunFor(1);
    ASSERT_THAT(H.Shown, ElementsAre("Wake up"));
    EXPECT_EQ(Daily->GetTimeText(), "07:00:00");
    EXPECT_TRUE(Daily->Flags & TAlarm::DoneToday);
    ASSERT_EQ(H.List.Count(), 2);
    // The list is sorted by time, so the 07:10 copy comes after the 07:00 event.
    const TAlarm *Copy = H.List.Get(1);
    EXPECT_EQ(Copy->GetTimeText(), "07:10:00");
    EXPECT_EQ(Copy->Rule, TRepeatRule::Dated(int32_t(H.Clock.Date)));

    // Answered with OK the second time: the copy goes, the daily event stays.
    H.SnoozedWith.clear();
    H.RunFor(600);
    EXPECT_THAT(H.Shown, ElementsAre("Wake up", "Wake up"));
    EXPECT_DOUBLE_EQ(H.ShownAt[1] - H.ShownAt[0], 600);
    EXPECT_EQ(H.Messages(), QStringList{"Wake up"});
    EXPECT_EQ(H.List.Get(0), Daily);
    // A further hour shows nothing more: the daily event is done for today and the copy is gone.
    H.RunFor(3600);
    EXPECT_EQ(H.Shown.size(), 2);
}

TEST(SnoozeTick, SnoozeOfASnoozeAndAcrossMidnight)
{
    TFakeTickHost H;
    H.Snooze = 5;
    H.SnoozedWith << "Late film";
    H.Add(23, 52, 0, 0, "Late film");
    H.Clock.Set(23, 51, 59);
    H.RunTick();
    // 23:52, then 23:57, then 00:02 the next day, each a snooze of the one before.
    H.RunFor(1 + 5 * 60 + 5 * 60);
    // The clock is now at 00:02:00 and the third box has already been snoozed, so a fourth one is
    // still to come at 00:07:00; that one is answered with OK and ends the chain.
    H.SnoozedWith.clear();
    H.RunFor(3600);
    ASSERT_EQ(H.Shown.size(), 4);
    EXPECT_DOUBLE_EQ(H.ShownAt[1] - H.ShownAt[0], 300);
    EXPECT_DOUBLE_EQ(H.ShownAt[2] - H.ShownAt[1], 300);
    EXPECT_DOUBLE_EQ(H.ShownAt[3] - H.ShownAt[2], 300);
    EXPECT_TRUE(H.Messages().isEmpty());
    EXPECT_TRUE(H.Refusals.isEmpty());
}

TEST(SnoozeTick, NoFreeSecondIsRefusedAndTheEventGoesOnAsForOk)
{
    TFakeTickHost H;
    H.Snooze = 1;
    H.SnoozedWith << "Tea";
    H.Add(9, 0, 0, 0, "Tea");
    // Takes every second from 09:01:00 to 09:01:59, the whole minute a one-minute snooze from
    // 09:00:00 may use. DoneToday keeps these events from firing themselves.
    for (int S = 0; S < 60; ++S)
        H.Add(9, 1, S, Persistent, QStringLiteral("busy %1").arg(S))->Flags |= TAlarm::DoneToday;
    H.Clock.Set(8, 59, 59);
    H.RunTick();
    H.RunFor(1);
    ASSERT_EQ(H.Refusals.size(), 1);
    EXPECT_EQ(H.Refusals[0],
              "No free second within a minute of 09:01:00: every one holds an event. The alarm is not snoozed.");
    EXPECT_FALSE(H.Messages().contains("Tea"));
}

TEST(SnoozeTick, SnoozeOffShowsTheOneButtonBoxAndMakesNoCopy)
{
    TFakeTickHost H;
    // The message is marked for snoozing but no length is set, so it is the length that decides.
    H.SnoozedWith << "a";
    H.Add(10, 0, 0, 0, "a");
    H.Clock.Set(9, 59, 59);
    H.RunTick();
    H.RunFor(1);
    EXPECT_THAT(H.Shown, ElementsAre("a"));
    EXPECT_TRUE(H.Messages().isEmpty());
}

// ---------------------------------------------------------------- the settings file

TEST(SnoozeSettings, LengthIsKeptInItsOwnSectionAfterCoords)
{
    QTemporaryDir Dir;
    const QString Path = Dir.filePath("Kestrun.ini");
    // The file is closed when F goes out of scope, so the text is on disk before the next load
    // opens it.
    const auto Put = [&Path](const QByteArray &Text) {
        QFile F(Path);
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        F.write(Text);
    };
    const auto Get = [&Path] {
        QFile F(Path);
        return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
    };

    // Off by default, and a file without it is saved without it.
    {
        // Nothing has been written yet, so this load finds no file and must leave the default.
        TFakeSettingsTarget T;
        LoadSettings(T, Path);
        EXPECT_EQ(T.AlarmAnswer.Snooze, 0);
        SaveSettings(T, Path);
        EXPECT_FALSE(Get().contains("[Alarm]"));
    }
    // Any length from 1 to 1440 stands as read; written after [Coords], before [Events].
    for (const int Minutes : {1, 7, 10, 1440}) {
        Put("[Coords]\nMainX=1\n[Alarm]\nSnooze=" + QByteArray::number(Minutes) + "\n[Events]\n");
        TFakeSettingsTarget T;
        TSettingsLoadReport Report;
        LoadSettings(T, Path, &Report);
        EXPECT_EQ(T.AlarmAnswer.Snooze, Minutes);
        EXPECT_TRUE(Report.NotKept.isEmpty()) << Report.NotKept.join('\n').toStdString();
    }
    {
        // The file still holds the loop's last text, with Snooze=1440, so saving has to replace a
        // value and not just add one.
        TFakeSettingsTarget T;
        LoadSettings(T, Path);
        T.AlarmAnswer.Snooze = 15;
        T.Add(Hms(8, 0), Persistent, QStringLiteral("kept"));
        SaveSettings(T, Path);
        const QByteArray Text = Get();
        EXPECT_TRUE(Text.contains("[Alarm]\nSnooze=15\n"));
        EXPECT_LT(Text.indexOf("[Coords]"), Text.indexOf("[Alarm]"));
        EXPECT_LT(Text.indexOf("[Alarm]"), Text.indexOf("[Events]"));
    }
    // A length out of range is off, and said, so that the old file is kept.
    for (const char *Bad : {"-5", "1441", "99999"}) {
        // Below the range, one past its end, and far past it; each is turned off, not moved to the
        // nearest limit.
        Put(QByteArray("[Alarm]\nSnooze=") + Bad + "\n");
        TFakeSettingsTarget T;
        TSettingsLoadReport Report;
        LoadSettings(T, Path, &Report);
        EXPECT_EQ(T.AlarmAnswer.Snooze, 0) << Bad;
        EXPECT_THAT(Report.NotKept,
                    ElementsAre(QStringLiteral("[Alarm] Snooze=%1 (not 1 to 1440 minutes: snooze is off)").arg(Bad)));
        EXPECT_TRUE(Report.BackupPending);
    }
}
