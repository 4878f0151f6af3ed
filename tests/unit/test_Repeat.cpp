// SPDX-License-Identifier: GPL-3.0-or-later
// The rules of the days an event fires on, and how each day's state follows from them.
#include "core/DayTime.h"
#include "core/Repeat.h"
#include "support/Events.h"
#include "support/FakeClock.h"

#include <QDate>
#include <QLocale>
#include <gmock/gmock.h>

namespace {

// Day numbers count from 30 December 1899 as day 0: 2026-12-25 gives 46381 and 1899-12-01 gives
// -29. Pass real dates: daysTo returns 0 for an invalid QDate, which would look like the epoch.
int32_t DayOf(int Y, int M, int D)
{
    return static_cast<int32_t>(QDate(1899, 12, 30).daysTo(QDate(Y, M, D)));
}

// One bit per weekday, Monday lowest: 0x1f sets bits 0 to 4, Monday to Friday, and leaves 0x20 and
// 0x40 for Saturday and Sunday.
constexpr uint8_t MoFr = 0x1f;
constexpr uint8_t Weekend = TRepeatRule::Saturday | TRepeatRule::Sunday;

// A locale of its own for each test that formats dates.
class WithLocale
{
public:
    // The old default is saved in the initialiser list, before the body replaces it. The
    // destructor puts it back when the scope ends, also after a failed ASSERT returns early, so
    // the next test does not inherit the locale.
    explicit WithLocale(const char *Name) : m_old(QLocale())
    {
        QLocale::setDefault(QLocale(QString::fromLatin1(Name)));
    }
    ~WithLocale() { QLocale::setDefault(m_old); }

private:
    QLocale m_old;
};

struct TFallsCase
{
    const char *Name;
    TRepeatRule Rule;
    int32_t Day;
    bool Falls;
};

class RuleFallsOn : public testing::TestWithParam<TFallsCase>
{
};

} // namespace

// Seven days in a row are checked from each date, so each start meets all weekdays. QDate counts
// Monday as 1 and DayOfWeek as 0, hence the minus one: day 0, 30 December 1899, was a Saturday, 6
// in Qt and 5 here.
TEST(RepeatRule, WeekdayAgreesWithTheCalendarAcrossCenturies)
{
    // Before the epoch too: a negative day number is still the right weekday.
    for (const QDate &D : {QDate(1899, 12, 30), QDate(1899, 12, 29), QDate(1800, 1, 1), QDate(2000, 2, 29),
                           QDate(2026, 12, 25), QDate(2028, 2, 29), QDate(9999, 12, 31)})
        for (int K = 0; K < 7; ++K)
            EXPECT_EQ(DayOfWeek(DayOf(D.year(), D.month(), D.day()) + K), D.addDays(K).dayOfWeek() - 1)
                << D.addDays(K).toString(Qt::ISODate).toStdString();
    // A time of day in the value does not move the day.
    EXPECT_EQ(DayOfWeek(DayOf(2026, 12, 25) + 0.9999), 4);
}

TEST_P(RuleFallsOn, Table)
{
    const TFallsCase &C = GetParam();
    EXPECT_EQ(C.Rule.FallsOn(C.Day), C.Falls);
    // 0.75 is 18:00 on the same day. A rule goes by the whole day number, so the evening must give
    // the same answer as midnight.
    EXPECT_EQ(C.Rule.FallsOn(C.Day + 0.75), C.Falls);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, RuleFallsOn,
    testing::Values(
        TFallsCase{"DailyOnAnyDay", TRepeatRule::Daily(), DayOf(2027, 1, 3), true},
        TFallsCase{"MoFrOnFriday", TRepeatRule::Weekly(MoFr), DayOf(2026, 12, 25), true},
        TFallsCase{"MoFrNotOnSaturday", TRepeatRule::Weekly(MoFr), DayOf(2026, 12, 26), false},
        TFallsCase{"MoFrNotOnSunday", TRepeatRule::Weekly(MoFr), DayOf(2026, 12, 27), false},
        TFallsCase{"MoFrOnMondayAfterTheYearEnds", TRepeatRule::Weekly(MoFr), DayOf(2029, 1, 1), true},
        TFallsCase{"WeekendOnLeapDaySaturday", TRepeatRule::Weekly(Weekend), DayOf(2020, 2, 29), true},
        TFallsCase{"WeekendNotOnLeapDayThursday", TRepeatRule::Weekly(Weekend), DayOf(2024, 2, 29), false},
        TFallsCase{"SundayOnlyOnNewYearsEve2028", TRepeatRule::Weekly(TRepeatRule::Sunday),
                   DayOf(2028, 12, 31), true},
        TFallsCase{"DateOnLeapDay", TRepeatRule::Dated(DayOf(2028, 2, 29)), DayOf(2028, 2, 29), true},
        TFallsCase{"DateNotTheDayAfterLeapDay", TRepeatRule::Dated(DayOf(2028, 2, 29)), DayOf(2028, 3, 1),
                   false},
        TFallsCase{"DateOnNewYearsEve", TRepeatRule::Dated(DayOf(2026, 12, 31)), DayOf(2026, 12, 31), true},
        TFallsCase{"DateNotOnNewYearsDay", TRepeatRule::Dated(DayOf(2026, 12, 31)), DayOf(2027, 1, 1), false},
        TFallsCase{"DateNotTheDayBefore", TRepeatRule::Dated(DayOf(2027, 1, 31)), DayOf(2027, 1, 30), false}),
    [](const auto &Info) { return std::string(Info.param.Name); });

TEST(RepeatRule, StoredFormsBothWays)
{
    const struct
    {
        TRepeatRule Rule;
        const char *Text;
    } Cases[] = {
        {TRepeatRule::Daily(), ""},
        {TRepeatRule::Weekly(MoFr), "Mon,Tue,Wed,Thu,Fri"},
        {TRepeatRule::Weekly(Weekend), "Sat,Sun"},
        {TRepeatRule::Weekly(TRepeatRule::Wednesday), "Wed"},
        {TRepeatRule::Dated(DayOf(2027, 1, 15)), "2027-01-15"},
        {TRepeatRule::Dated(DayOf(2028, 2, 29)), "2028-02-29"},
        {TRepeatRule::Dated(DayOf(1899, 12, 1)), "1899-12-01"},
    };
    for (const auto &C : Cases) {
        EXPECT_EQ(FormatRepeatRule(C.Rule), QString::fromLatin1(C.Text));
        // A daily rule is written as no text, and ParseRepeatRule refuses empty text, so this case
        // has no way back to check.
        if (C.Rule.IsDaily())
            continue;
        TRepeatRule Back;
        ASSERT_TRUE(ParseRepeatRule(QString::fromLatin1(C.Text), Back)) << C.Text;
        EXPECT_EQ(Back, C.Rule) << C.Text;
    }
}

TEST(RepeatRule, ReadingTakesAnyCaseAndOrderAndRefusesTheRest)
{
    TRepeatRule R;
    ASSERT_TRUE(ParseRepeatRule(QStringLiteral(" fri, MON ,wEd,mon "), R));
    // Monday is named twice and still sets one bit: 0x01 | 0x04 | 0x10 is 0x15, whatever the
    // order, the case or the spaces around the commas.
    EXPECT_EQ(R, TRepeatRule::Weekly(TRepeatRule::Monday | TRepeatRule::Wednesday | TRepeatRule::Friday));
    for (const char *Bad : {"", " ", "Mon,", ",Mon", "Monday", "Mo", "Mon;Tue", "2027-02-29", "2027-13-01",
                            "2027-1-15", "15.01.2027", "2027-01-15,Mon", "Mon Tue"}) {
        // Starts from a rule that none of the texts name, so a refusal that had already written
        // part of its result would show: "Mon," must not leave Monday behind.
        TRepeatRule Kept = TRepeatRule::Weekly(TRepeatRule::Sunday);
        EXPECT_FALSE(ParseRepeatRule(QString::fromLatin1(Bad), Kept)) << Bad;
        EXPECT_EQ(Kept, TRepeatRule::Weekly(TRepeatRule::Sunday)) << Bad;
    }
}

TEST(RepeatRule, ShortTextsForTheList)
{
    WithLocale L("en_GB");
    const int32_t Today = DayOf(2026, 12, 25);
    // Wednesday to Friday is a run and gets a dash, while the two days of a weekend are listed.
    // Sunday ends the week, so Sunday and Monday do not join up. The year is left out for 15
    // January 2027, three weeks after Today, and shown for 15 January 2028, over a year ahead.
    const struct
    {
        TRepeatRule Rule;
        const char *Text;
    } Cases[] = {
        {TRepeatRule::Daily(), ""},
        {TRepeatRule::Weekly(MoFr), "Mo\u2013Fr"},
        {TRepeatRule::Weekly(Weekend), "Sa Su"},
        {TRepeatRule::Weekly(TRepeatRule::AllDays), "Mo\u2013Su"},
        {TRepeatRule::Weekly(0x01 | 0x04 | 0x08 | 0x10), "Mo We\u2013Fr"},
        {TRepeatRule::Weekly(0x01 | 0x40), "Mo Su"},
        {TRepeatRule::Dated(DayOf(2027, 1, 15)), "15 Jan"},
        {TRepeatRule::Dated(DayOf(2026, 12, 24)), "24 Dec"},
        {TRepeatRule::Dated(DayOf(2028, 1, 15)), "15 Jan 2028"},
    };
    for (const auto &C : Cases)
        EXPECT_EQ(RepeatShortText(C.Rule, Today), QString::fromUtf8(C.Text)) << C.Text;
}

TEST(RepeatRule, OnceIsTodayWhileTheTimeIsAheadElseTomorrow)
{
    const int32_t Today = DayOf(2026, 12, 31);
    EXPECT_EQ(OnceDate(Hms(9, 0), Today, Hms(8, 59, 59)), Today);
    EXPECT_EQ(OnceDate(Hms(9, 0), Today, Hms(9, 0)), Today); // due this very moment
    EXPECT_EQ(OnceDate(Hms(9, 0), Today, Hms(9, 0, 1)), Today + 1);
    EXPECT_EQ(FormatRepeatRule(TRepeatRule::Dated(OnceDate(Hms(9, 0), Today, Hms(10, 0)))), "2027-01-01");
}

TEST(RepeatRule, LateNoteNamesTheMomentInTheUsersLocale)
{
    TAlarmPool Pool;
    TAlarm *A = MakeEvent(Pool, Hms(7, 30), TAlarm::Persistent, QStringLiteral("Dentist"));
    // The arguments are the event's date and time, then today's date and the time now. The 24th is
    // already behind on the 25th, so the event is late as soon as it is made. That 07:30 is still
    // ahead of 06:00 does not matter: the date decides.
    MakeOneOff(*A, DayOf(2026, 12, 24), Hms(7, 30), DayOf(2026, 12, 25), Hms(6, 0));
    ASSERT_TRUE(A->Late);
    {
        WithLocale L("en_GB");
        EXPECT_EQ(BoxText(*A), "Dentist\n\nWas due at 07:30:00 on 24/12/2026");
    }
    {
        // Two-digit years become four: the note may be about a date long ago.
        WithLocale L("en_US");
        EXPECT_EQ(LateNote(*A), "Was due at 07:30:00 on 12/24/2026");
    }
    {
        WithLocale L("de_DE");
        EXPECT_EQ(LateNote(*A), "Was due at 07:30:00 on 24.12.2026");
    }
    // Without a message the note stands alone, with no blank lines before it; with neither, the
    // text is empty.
    A->Message.clear();
    EXPECT_EQ(BoxText(*A), LateNote(*A));
    A->Late = false;
    EXPECT_EQ(BoxText(*A), QString());
}

// ------------------------------------------------------------------------------------------
// The state of a day, at start and at each change of day.

namespace {

// One start of the program. DoneFromLine goes in as the DoneToday flag; Rests, Late and Done are
// the state expected after ArmAtStart.
struct TStartCase
{
    const char *Name;
    TRepeatRule Rule;
    int Now;           // seconds into today (Friday 2026-12-25); the event is at 09:00:00
    bool DoneFromLine; // the event line's own rule: Now has reached the time
    bool Rests, Late, Done;
};

class StartState : public testing::TestWithParam<TStartCase>
{
};

constexpr int32_t Friday = 46381;

} // namespace

TEST_P(StartState, Table)
{
    const TStartCase &C = GetParam();
    TAlarmPool Pool;
    // The flag is set as the event line alone would have it, before the rule is known. ArmAtStart
    // must clear it when today turns out to be a rest day or the event is late.
    TAlarm *A = MakeEvent(Pool, Hms(9, 0), TAlarm::Persistent | (C.DoneFromLine ? TAlarm::DoneToday : 0));
    A->Rule = C.Rule;
    // The divisor is a double because Now is an int: 10 * 3600 / 86400.0 is about 0.4167 of a day,
    // where integer division would give 0.
    ArmAtStart(*A, Friday, C.Now / 86400.0);
    EXPECT_EQ(A->RestsToday, C.Rests);
    EXPECT_EQ(A->Late, C.Late);
    EXPECT_EQ(bool(A->Flags & TAlarm::DoneToday), C.Done);
    // A late event is due at once; any other keeps Next at its time.
    EXPECT_EQ(A->Next, C.Late ? 0 : Hms(9, 0));
}

// Reaching the time counts as passed: a dated event for 09:00 is late at 09:00 exactly.
// DateBehindIsLate shows that the date outweighs the clock: at 08:00 the time of day is still
// ahead, yet a date 40 days back is late.
INSTANTIATE_TEST_SUITE_P(
    Rules, StartState,
    testing::Values(
        // Daily and weekday events keep the rule of today: a time passed today is done.
        TStartCase{"DailyBefore", TRepeatRule::Daily(), 8 * 3600, false, false, false, false},
        TStartCase{"DailyPassed", TRepeatRule::Daily(), 10 * 3600, true, false, false, true},
        TStartCase{"MoFrOnFridayPassed", TRepeatRule::Weekly(MoFr), 10 * 3600, true, false, false, true},
        TStartCase{"WeekendOnFridayRests", TRepeatRule::Weekly(Weekend), 8 * 3600, false, true, false, false},
        TStartCase{"WeekendOnFridayRestsNotDone", TRepeatRule::Weekly(Weekend), 10 * 3600, true, true, false,
                   false},
        TStartCase{"DateAheadRests", TRepeatRule::Dated(Friday + 1), 10 * 3600, true, true, false, false},
        TStartCase{"DateTodayAhead", TRepeatRule::Dated(Friday), 8 * 3600, false, false, false, false},
        // Missed while the program was not running: due at once, saying so.
        TStartCase{"DateTodayPassedIsLate", TRepeatRule::Dated(Friday), 10 * 3600, true, false, true, false},
        TStartCase{"DateTodayThisSecondIsLate", TRepeatRule::Dated(Friday), 9 * 3600, true, false, true,
                   false},
        TStartCase{"DateBehindIsLate", TRepeatRule::Dated(Friday - 40), 8 * 3600, false, false, true, false}),
    [](const auto &Info) { return std::string(Info.param.Name); });

// ArmForNewDay takes the new day, the day before it and whether the event's box is still open. W
// and D carry their state from one call to the next, so the order of the steps matters.
TEST(RepeatState, NewDayArmsByTheRule)
{
    TAlarmPool Pool;
    TAlarm *W = MakeEvent(Pool, Hms(7, 0), TAlarm::Persistent | TAlarm::DoneToday);
    W->Rule = TRepeatRule::Weekly(MoFr);
    // Friday to Saturday: rests, and is not done (nothing to show as disabled).
    EXPECT_TRUE(ArmForNewDay(*W, Friday + 1, Friday, false));
    EXPECT_TRUE(W->RestsToday);
    EXPECT_FALSE(W->Flags & TAlarm::DoneToday);
    EXPECT_TRUE(ArmForNewDay(*W, Friday + 3, Friday + 2, false)); // Sunday to Monday
    EXPECT_FALSE(W->RestsToday);

    TAlarm *D = MakeEvent(Pool, Hms(7, 0), TAlarm::Persistent);
    D->Rule = TRepeatRule::Dated(Friday + 2);
    EXPECT_TRUE(ArmForNewDay(*D, Friday + 1, Friday, false));
    EXPECT_TRUE(D->RestsToday);
    EXPECT_TRUE(ArmForNewDay(*D, Friday + 2, Friday + 1, false));
    EXPECT_FALSE(D->RestsToday);
    EXPECT_FALSE(D->Late);
    // Its day went by without it firing (disabled for it, or the machine slept through).
    D->Flags |= TAlarm::DoneToday;
    // The flag alone could be read as having fired, but with no box open the event counts as
    // missed. Next becomes 0 and the flag goes, so that it is due at once on the new day.
    EXPECT_TRUE(ArmForNewDay(*D, Friday + 3, Friday + 2, false));
    EXPECT_TRUE(D->Late);
    EXPECT_EQ(D->Next, 0);
    EXPECT_FALSE(D->Flags & TAlarm::DoneToday);
    // Fired and still in its box: not armed again; the box's answer takes it away.
    TAlarm *B = MakeEvent(Pool, Hms(23, 59, 59), TAlarm::Persistent | TAlarm::DoneToday);
    B->Rule = TRepeatRule::Dated(Friday);
    // The flag is set and the date is past, as with D above, but the box is open, so the state
    // stays as it is. Arming the event again would make it fire a second time.
    EXPECT_TRUE(ArmForNewDay(*B, Friday + 1, Friday, true));
    EXPECT_TRUE(B->Flags & TAlarm::DoneToday);
    EXPECT_FALSE(B->Late);
    EXPECT_TRUE(SpentAfterBox(*B, Friday + 1));
    // A periodic one that ran through its day has had it.
    TAlarm *P = MakeEvent(Pool, Hms(8, 0), TAlarm::Periodic, {}, Hms(0, 15));
    P->Rule = TRepeatRule::Dated(Friday);
    P->Next = Hms(12, 15);
    // The one false answer in this test: the event has no day left, though Next still stood at
    // 12:15 when Friday ended.
    EXPECT_FALSE(ArmForNewDay(*P, Friday + 1, Friday, false));
}

// SpentAfterBox tells whether an event is finished once its box is answered. A daily event has a
// tomorrow and stays; a dated one goes when nothing of its day is left.
TEST(RepeatState, DatedEventsLeaveAfterTheirBoxOnlyOnceTheirDayIsDone)
{
    TAlarmPool Pool;
    TAlarm *Daily = MakeEvent(Pool, Hms(8, 0), TAlarm::DoneToday);
    EXPECT_FALSE(SpentAfterBox(*Daily, Friday));
    TAlarm *Once = MakeEvent(Pool, Hms(8, 0), TAlarm::Persistent | TAlarm::DoneToday);
    Once->Rule = TRepeatRule::Dated(Friday);
    EXPECT_TRUE(SpentAfterBox(*Once, Friday));
    TAlarm *P = MakeEvent(Pool, Hms(8, 0), TAlarm::Periodic | TAlarm::Persistent, {}, Hms(0, 15));
    P->Rule = TRepeatRule::Dated(Friday);
    P->Next = Hms(8, 15);
    EXPECT_FALSE(SpentAfterBox(*P, Friday));
    P->Next = 1.0; // its last period today has fired
    EXPECT_TRUE(SpentAfterBox(*P, Friday));
    // Next returns to 08:15, the value that kept the event before, so that Late alone decides: a
    // late event is spent after its box even if it is periodic.
    P->Next = Hms(8, 15);
    P->Late = true;
    EXPECT_TRUE(SpentAfterBox(*P, Friday));
}

TEST(RepeatState, OneOffAtADateAndTime)
{
    TAlarmPool Pool;
    TAlarm *A = Pool.Create();
    A->Flags = TAlarm::DoneToday;
    MakeOneOff(*A, Friday, Hms(9, 10), Friday, Hms(9, 0));
    EXPECT_EQ(A->Time, Hms(9, 10));
    EXPECT_EQ(A->Next, Hms(9, 10));
    EXPECT_EQ(A->Rule, TRepeatRule::Dated(Friday));
    EXPECT_FALSE(A->RestsToday || A->Late || (A->Flags & TAlarm::DoneToday));
    // Past midnight: tomorrow's, resting today.
    MakeOneOff(*A, Friday + 1, Hms(0, 5), Friday, Hms(23, 58));
    // The same event is used again, so the call must set its state afresh: 00:05 on the 26th, seen
    // from 23:58 on the 25th, rests for the last two minutes of the day.
    EXPECT_TRUE(A->RestsToday);
    EXPECT_EQ(FormatRepeatRule(A->Rule), "2026-12-26");
}

// ------------------------------------------------------------------------------------------
// The next firing, with its day.

TEST(RepeatNextFiring, EachKindOfEvent)
{
    TAlarmPool Pool;
    const TDateTime Now = Hms(12, 0);
    auto At = [&](TDateTime Time, uint16_t Flags, TRepeatRule Rule) {
        TAlarm *A = MakeEvent(Pool, Time, Flags);
        A->Rule = Rule;
        ArmAtStart(*A, Friday, Now);
        return NextFiringOf(*A, Friday, Now);
    };
    // DueNow defaults to false, so each ordinary case also checks that the firing is not marked as
    // due now.
    auto Is = [](const TNextFiring &F, int32_t Date, TDateTime Time, bool DueNow = false) {
        return F.Alarm && F.Date == Date && F.Time == Time && F.DueNow == DueNow;
    };
    EXPECT_TRUE(Is(At(Hms(13, 0), 0, TRepeatRule::Daily()), Friday, Hms(13, 0)));
    EXPECT_TRUE(Is(At(Hms(11, 0), TAlarm::DoneToday, TRepeatRule::Daily()), Friday + 1, Hms(11, 0)));
    // Mondays to Fridays, done for Friday: Monday.
    EXPECT_TRUE(Is(At(Hms(11, 0), TAlarm::DoneToday, TRepeatRule::Weekly(MoFr)), Friday + 3, Hms(11, 0)));
    EXPECT_TRUE(Is(At(Hms(13, 0), 0, TRepeatRule::Weekly(Weekend)), Friday + 1, Hms(13, 0)));
    EXPECT_TRUE(Is(At(Hms(13, 0), 0, TRepeatRule::Weekly(TRepeatRule::Friday)), Friday, Hms(13, 0)));
    // A single weekday that is done for today has to be looked for a full week ahead: days +1 to
    // +6 do not match, +7 does.
    EXPECT_TRUE(Is(At(Hms(11, 0), TAlarm::DoneToday, TRepeatRule::Weekly(TRepeatRule::Friday)), Friday + 7,
                   Hms(11, 0)));
    EXPECT_TRUE(Is(At(Hms(9, 0), 0, TRepeatRule::Dated(Friday + 20)), Friday + 20, Hms(9, 0)));
    // A late event is reported for today at Now; neither its own date, yesterday, nor its 09:00
    // appears in the answer.
    EXPECT_TRUE(Is(At(Hms(9, 0), 0, TRepeatRule::Dated(Friday - 1)), Friday, Now, true));
    // A periodic event goes by its Next.
    TAlarm *P = MakeEvent(Pool, Hms(8, 0), TAlarm::Periodic, {}, Hms(0, 15));
    P->Next = Hms(12, 15);
    EXPECT_TRUE(Is(NextFiringOf(*P, Friday, Now), Friday, Hms(12, 15)));
    // 1.0 is the end of the day, with no period left before it, so the next firing is the event's
    // own Time, 08:00, tomorrow.
    P->Next = 1.0;
    EXPECT_TRUE(Is(NextFiringOf(*P, Friday, Now), Friday + 1, Hms(8, 0)));
    // A dated event that fired and waits in its box will not fire again.
    TAlarm *Fired = MakeEvent(Pool, Hms(11, 0), TAlarm::DoneToday);
    Fired->Rule = TRepeatRule::Dated(Friday);
    EXPECT_EQ(NextFiringOf(*Fired, Friday, Now).Alarm, nullptr);
}

TEST(RepeatNextFiring, TheEarliestOfTheList)
{
    TAlarmPool Pool;
    TAlarmList List(CompareAlarmTimes);
    EXPECT_EQ(NextFiring(&List, Friday, Hms(12, 0)).Alarm, nullptr);
    EXPECT_EQ(NextFiring(nullptr, Friday, Hms(12, 0)).Alarm, nullptr);
    // Monday's event has the earlier time of day and Sunday's the earlier date: 23:00 in two days
    // comes before 06:00 in three, so the date must be compared before the time.
    TAlarm *Monday = MakeEvent(Pool, Hms(6, 0), 0);
    Monday->Rule = TRepeatRule::Weekly(TRepeatRule::Monday);
    TAlarm *Sunday = MakeEvent(Pool, Hms(23, 0), 0);
    Sunday->Rule = TRepeatRule::Weekly(TRepeatRule::Sunday);
    for (TAlarm *A : {Monday, Sunday}) {
        ArmAtStart(*A, Friday, Hms(12, 0));
        List.AddSorted(A);
    }
    TNextFiring F = NextFiring(&List, Friday, Hms(12, 0));
    EXPECT_EQ(F.Alarm, Sunday);
    EXPECT_EQ(F.Date, Friday + 2);
    TAlarm *Today = MakeEvent(Pool, Hms(20, 0), 0);
    List.AddSorted(Today);
    F = NextFiring(&List, Friday, Hms(12, 0));
    EXPECT_EQ(F.Alarm, Today);
    EXPECT_EQ(F.Date, Friday);
}
