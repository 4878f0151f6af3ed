// SPDX-License-Identifier: GPL-3.0-or-later
// When the sleeping timer wakes: the next tick that can do anything. The table pins the
// rules; the equivalence runs below prove that skipping every other tick changes nothing.
#include "core/DayTime.h"
#include "core/NextTick.h"
#include "core/Repeat.h"
#include "support/FakeTickHost.h"

#include <gmock/gmock.h>
#include <bit>
#include <random>

namespace {

class TClockWithOffsetChange : public TFakeClock
{
public:
    int64_t ToChange = -1;
    int64_t MSecsToOffsetChange() const override { return ToChange; }
};

struct TEventSpec
{
    int Secs;        // Time
    uint16_t Flags;
    double NextSecs; // < 0: Next = Time
};

struct TNextCase
{
    const char *Name;
    double Now;      // local time of day, seconds
    int64_t Offset;  // ms after each whole second
    std::vector<TEventSpec> Events;
    bool NewDate;
    int64_t ToChange;
    TNextTick::TReason Reason;
    int64_t LocalMSecs;
    int64_t InMSecs;
};

constexpr int At(int H, int M, int S = 0)
{
    return H * 3600 + M * 60 + S;
}

class NextTickRule : public testing::TestWithParam<TNextCase>
{
};

} // namespace

TEST_P(NextTickRule, Table)
{
    const TNextCase &C = GetParam();
    TFakeTickHost H;
    TClockWithOffsetChange Clock;
    Clock.Seconds = C.Now;
    Clock.ToChange = C.ToChange;
    for (const TEventSpec &E : C.Events) {
        TAlarm *A = H.Add(E.Secs / 3600, E.Secs / 60 % 60, E.Secs % 60, E.Flags, QString::number(E.Secs), 60);
        if (E.NextSecs >= 0)
            A->Next = E.NextSecs / 86400.0;
    }
    const TDateTime Last = C.NewDate ? Clock.Date - 1 : Clock.Date;
    const TNextTick N = NextTick(H, Last, Clock, C.Offset);
    EXPECT_EQ(N.Reason, C.Reason) << N.Describe().toStdString();
    EXPECT_EQ(N.LocalMSecs, C.LocalMSecs);
    EXPECT_EQ(N.InMSecs, C.InMSecs);
}

constexpr uint16_t Done = TAlarm::DoneToday;
constexpr uint16_t Per = TAlarm::Periodic;
constexpr int64_t Day = DayTime::MSecsPerDay;

INSTANTIATE_TEST_SUITE_P(
    Rules, NextTickRule,
    testing::Values(
        TNextCase{"EmptyListSleepsToMidnight", At(8, 0), 3, {}, false, -1, TNextTick::Midnight, Day,
                  16 * 3600000 + 3},
        TNextCase{"EarliestEventItsOwnSecond", At(8, 0) + 0.25, 3, {{At(10, 0), 0, -1}, {At(9, 0), 0, -1}},
                  false, -1, TNextTick::Event, At(9, 0) * 1000, 3600000 - 250 + 3},
        TNextCase{"RestingEventsDoNotWake", At(8, 0), 0, {{At(9, 0), Done, -1}, {At(11, 0), 0, -1}}, false,
                  -1, TNextTick::Event, At(11, 0) * 1000, 3 * 3600000},
        TNextCase{"DueNowTicksNextSecond", At(8, 0) + 0.003, 3, {{At(7, 0), 0, -1}}, false, -1,
                  TNextTick::Due, At(8, 0, 1) * 1000, 1000},
        TNextCase{"CatchingUpPeriodicTicksNextSecond", At(8, 0, 30) + 0.5, 0, {{At(7, 0), Per, At(8, 0)}},
                  false, -1, TNextTick::Due, At(8, 0, 31) * 1000, 500},
        TNextCase{"PeriodicPastMidnightRests", At(23, 50), 0, {{At(8, 0), Per, 86400}}, false, -1,
                  TNextTick::Midnight, Day, 600000},
        TNextCase{"NewDateRollsOverNextSecond", At(8, 0) + 0.1, 3, {{At(9, 0), 0, -1}}, true, -1,
                  TNextTick::NewDate, At(8, 0, 1) * 1000, 903},
        TNextCase{"OffsetChangeFirst", At(1, 59, 50), 3, {{At(8, 0), 0, -1}}, false, 10000,
                  TNextTick::OffsetChange, At(2, 0) * 1000, 10003},
        TNextCase{"OffsetChangeAfterTheEventIsLeft", At(1, 0), 0, {{At(1, 30), 0, -1}}, false, 3600000,
                  TNextTick::Event, At(1, 30) * 1000, 1800000},
        // A fraction of a second: the first tick at or after it, by the tick's own test.
        TNextCase{"NextBetweenSeconds", At(8, 0), 3, {{At(9, 0), Per, At(9, 0) + 0.5}}, false, -1,
                  TNextTick::Event, At(9, 0, 1) * 1000, 3600000 + 1003},
        TNextCase{"NextWithinTheOffset", At(8, 0), 3, {{At(9, 0), Per, At(9, 0) + 0.002}}, false, -1,
                  TNextTick::Event, At(9, 0) * 1000, 3600003},
        TNextCase{"MidnightTickWithOffset", At(23, 59, 59) + 0.5, 3, {}, false, -1, TNextTick::Midnight, Day,
                  503},
        TNextCase{"JustAfterMidnightBeforeItsTick", 0.001, 3, {{0, 0, -1}}, false, -1, TNextTick::Event, 0, 2}),
    [](const auto &Info) { return std::string(Info.param.Name); });

TEST(NextTick, AnEventRestingByItsRuleWakesNothingBeforeMidnight)
{
    TFakeTickHost H;
    H.Clock.Date = 46384; // a Monday
    TAlarm *A = H.Add(9, 0, 0, TAlarm::Persistent, "Sundays", 0);
    A->Rule = TRepeatRule::Weekly(TRepeatRule::Sunday);
    ArmAtStart(*A, H.Clock.Date, Hms(8, 0));
    H.Clock.Set(8, 0, 0);
    const TNextTick N = NextTick(H, H.Clock.Date, H.Clock, 3);
    EXPECT_EQ(N.Reason, TNextTick::Midnight);
    EXPECT_EQ(N.InMSecs, 16 * 3600000 + 3);
}

TEST(NextTick, ReadsTheListWithoutChangingIt)
{
    TFakeTickHost H;
    TAlarm *A = H.Add(8, 0, 0, Per, "p", 60);
    A->Next = Hms(7, 0);
    H.Clock.Set(8, 0, 0);
    const TAlarm Before = *A;
    const TNextTick N = NextTick(H, H.Tick.LastTickDate, H.Clock, 0);
    EXPECT_EQ(N.Alarm, A);
    EXPECT_EQ(A->Next, Before.Next);
    EXPECT_EQ(A->Flags, Before.Flags);
    EXPECT_TRUE(H.Shown.isEmpty());
}

// ------------------------------------------------------------------------------------------
// Equivalence: the tick run every second, and the tick run only when NextTick says, on the
// same random workloads, must open the same boxes at the same seconds and leave the same
// list behind every second.

namespace {

int64_t FloorDiv(int64_t A, int64_t B)
{
    const int64_t Q = A / B;
    return (A % B != 0 && ((A < 0) != (B < 0))) ? Q - 1 : Q;
}

// The wall clock in whole UTC seconds, with a local offset that changes at given instants
// (daylight saving), and set by hand (clock jumps).
class TSimClock : public TClock
{
public:
    int64_t Utc = 0;
    std::vector<std::pair<int64_t, int64_t>> Changes; // (from UTC second, offset seconds), sorted

    int64_t Offset() const
    {
        int64_t O = 0;
        for (const auto &[From, Off] : Changes)
            if (From <= Utc)
                O = Off;
        return O;
    }
    int64_t Local() const { return Utc + Offset(); }
    TDateTime CurrentDate() const override { return TDateTime(FloorDiv(Local(), 86400) + 25569); }
    TDateTime CurrentTimeOfDay() const override
    {
        // Read for every event of every tick: worked out once a second.
        if (Utc != m_readAt) {
            m_readAt = Utc;
            m_timeOfDay = DayTime::fromSecs(Local() - FloorDiv(Local(), 86400) * 86400);
        }
        return m_timeOfDay;
    }
    int64_t MSecsToOffsetChange() const override
    {
        for (const auto &[From, Off] : Changes)
            if (From > Utc)
                return (From - Utc) * 1000;
        return -1;
    }

private:
    mutable int64_t m_readAt = INT64_MIN;
    mutable TDateTime m_timeOfDay = 0;
};

struct TFiring
{
    int64_t Step, Local;
    QString Message;
    int Depth;
    bool operator==(const TFiring &) const = default;
};

// One run: the real tick over a list, boxes that stay open for scripted seconds with the
// loop going on inside them, and either a tick every second or the sleeping timer.
class TSimHost : public TTickHost
{
public:
    explicit TSimHost(bool Sleeps) : Sleeping(Sleeps) {}

    const bool Sleeping;
    TSimClock Clock;
    TAlarmPool Pool;
    TAlarmList List{CompareAlarmTimes};
    TSchedulerTick Tick{*this, Clock};
    std::map<QString, int> OpenFor;

    int64_t Step = 0; // seconds lived by the loop, whatever the clock says
    int64_t Deadline = 0; // the sleeping timer's UTC second
    int64_t Ticks = 0;
    int64_t EmptyTicks = 0; // fired nothing, rolled nothing over
    int Depth = 0;
    std::vector<TFiring> Fired;
    std::vector<std::pair<int64_t, QString>> Closed;
    // Per step: the list's state when the loop was at the top (0: inside a box then).
    std::vector<uint64_t> TopState;

    // What the main window does whenever the answer may have changed.
    void Arm()
    {
        if (!Sleeping)
            return;
        const TNextTick N = NextTick(*this, Tick.LastTickDate, Clock, 0);
        EXPECT_EQ(N.InMSecs % 1000, 0);
        Deadline = Clock.Utc + N.InMSecs / 1000;
    }

    void RunTick()
    {
        ++Ticks;
        Changed = true;
        const size_t Before = Fired.size();
        const TDateTime Date = Tick.LastTickDate;
        Tick.TimerTimer();
        EmptyTicks += Fired.size() == Before && Tick.LastTickDate == Date;
        Arm();
        if (Pool.ModalDepth() == 0)
            Pool.Collect([this](const TAlarm *A) { return List.IndexOf(A) >= 0; });
    }

    // One second of the event loop, at the top or inside a box.
    void Second()
    {
        ++Step;
        ++Clock.Utc;
        if (!Sleeping || Clock.Utc >= Deadline) {
            Arm(); // the timer's timeout arms again before the queued tick runs
            RunTick();
        }
    }

    // The clock set by hand: the sleeping timer is told and works its deadline out again.
    void SetClock(int64_t Utc)
    {
        Clock.Utc = Utc;
        Arm();
    }

    // The machine sleeps: the clock moves on, nothing runs, nobody is told. The timer's
    // deadline is on the wall clock, so it is due at once if it passed meanwhile.
    void Suspend(int64_t Secs) { Clock.Utc += Secs; }

    uint64_t StateHash() const
    {
        uint64_t H = 1469598103934665603ull;
        const auto Mix = [&H](uint64_t V) { H = (H ^ V) * 1099511628211ull; };
        Mix(std::bit_cast<uint64_t>(Tick.LastTickDate));
        for (int32_t I = 0; I < List.Count(); ++I) {
            const TAlarm *A = List.Get(I);
            Mix(std::bit_cast<uint64_t>(A->Time));
            Mix(std::bit_cast<uint64_t>(A->Next));
            Mix(std::bit_cast<uint64_t>(A->Period));
            Mix(A->Flags);
            Mix(uint64_t(A->RestsToday) | uint64_t(A->Late) << 1 | uint64_t(A->Rule.Kind) << 2 |
                uint64_t(A->Rule.Days) << 8 | uint64_t(uint32_t(A->Rule.Date)) << 16);
            Mix(uint64_t(A->Message.size()) << 32 ^ A->Message.back().unicode());
        }
        return H | 1; // never 0
    }

    // Only ticks and edits change the list: the sleeping run, which skips most ticks, needs
    // the hash again only after one. The every-second run works it out every second.
    bool Changed = true;
    void RecordTop()
    {
        if (TopState.size() <= size_t(Step))
            TopState.resize(size_t(Step) + 1, 0);
        if (Changed || !Sleeping)
            m_hash = StateHash();
        Changed = false;
        TopState[size_t(Step)] = m_hash;
    }
    uint64_t m_hash = 0;

    int32_t EventCount() const override { return List.Count(); }
    TAlarm *EventAt(int32_t Index) const override { return List.Get(Index); }
    bool RemoveEvent(TAlarm *Alarm) override
    {
        const int32_t Index = List.IndexOf(Alarm);
        if (Index < 0)
            return false;
        List.Delete(Index);
        Pool.Retire(Alarm);
        return true;
    }
    void RepaintList() override {}
    void StartSignal() override {}
    void SetTillClosed(bool) override {}
    void StopSignal() override {}
    void ShowMessageBox(const QString &Text) override
    {
        TModalScope Modal(Pool);
        Fired.push_back({Step, Clock.Local(), Text, ++Depth});
        Arm();
        const auto It = OpenFor.find(Text);
        const int64_t CloseAt = Step + (It == OpenFor.end() ? 0 : It->second);
        while (Step < CloseAt)
            Second();
        --Depth;
        Closed.emplace_back(Step, Text);
    }
};

// What the user and the machine do, at given steps; drawn once, played to both runs.
struct TAction
{
    enum TKind { Add, Delete, Disable, Edit, Jump, Suspend } Kind;
    int64_t Step;
    uint32_t R1, R2, R3; // the random choices, taken modulo what they choose among
};

struct TWorkload
{
    int64_t StartUtc;
    int64_t Steps;
    std::vector<std::pair<int64_t, int64_t>> Changes;
    std::vector<TAction> Actions;
};

TWorkload MakeWorkload(uint32_t Seed, int Days)
{
    std::mt19937 Rng(Seed);
    const auto R = [&] { return uint32_t(Rng()); };
    TWorkload W;
    // Some day in 2026, at 21:00 UTC: midnight comes early in the run.
    W.StartUtc = int64_t(20600 + Seed % 50) * 86400 + 21 * 3600;
    W.Steps = int64_t(Days) * 86400;
    // Daylight saving: one day springs forward at 02:00 local, a later one falls back at
    // 03:00 local (local 01:00 UTC both times, with one hour and two hours of offset).
    const int64_t Base = int64_t(3600) * (Seed % 2); // some runs keep an offset all along
    W.Changes = {{W.StartUtc - 86400, Base},
                 {W.StartUtc + 86400 * int64_t(Seed % 2) + 4 * 3600, Base + 3600},
                 {W.StartUtc + 86400 * int64_t(Days - 1) + 4 * 3600, Base}};
    int64_t Step = 0;
    while (true) {
        // Busy stretches and quiet ones: actions from a few seconds to a few hours apart.
        Step += 1 + (R() % 4 == 0 ? R() % 7200 : R() % 300);
        if (Step >= W.Steps)
            break;
        const uint32_t K = R() % 100;
        TAction::TKind Kind = K < 55   ? TAction::Add
                              : K < 70 ? TAction::Delete
                              : K < 80 ? TAction::Disable
                              : K < 92 ? TAction::Edit
                              : K < 98 ? TAction::Jump
                                       : TAction::Suspend;
        W.Actions.push_back({Kind, Step, R(), R(), R()});
    }
    return W;
}

// An event of a random kind; its time mostly a little after now (or around midnight),
// the dialog's rules for Next and the mark of a time already passed.
void AddEvent(TSimHost &H, const TAction &A, int Serial)
{
    const int64_t Now = H.Clock.Local() - FloorDiv(H.Clock.Local(), 86400) * 86400;
    int64_t T;
    switch (A.R1 % 4) {
    case 0: T = A.R2 % 86400; break;                               // any time
    case 1: T = 86400 - 1 - A.R2 % 30; break;                      // just before midnight
    default: T = (Now + 1 + A.R2 % 600 - (A.R1 % 8 == 2 ? 900 : 0) + 86400) % 86400; // soon, or lately
    }
    TAlarm *E = H.Pool.Create();
    E->Time = E->Next = DayTime::fromSecs(T);
    E->Message = QStringLiteral("e%1").arg(Serial);
    int Period = 0;
    switch (A.R3 % 7) {
    case 0: E->Flags = 0; break;
    case 1: E->Flags = TAlarm::Persistent; break;
    case 2: // now and then a period of seconds, mostly minutes
        E->Flags = TAlarm::Periodic;
        Period = A.R1 % 5 == 0 ? 1 + int(A.R2 % 20) : 60 + int(A.R2 % 1800);
        break;
    case 3: E->Flags = TAlarm::Periodic | TAlarm::Persistent; Period = 60 + int(A.R2 % 7200); break;
    case 4: E->Flags = TAlarm::Silent | TAlarm::TillClosed; break;
    case 5: E->Flags = TAlarm::Persistent | TAlarm::DoneToday; break; // disabled
    case 6: E->Flags = TAlarm::Periodic; Period = 0; break;           // only a hand-edited file has it
    }
    E->Period = DayTime::fromSecs(Period);
    if (!(E->Flags & TAlarm::Periodic) && Now > T)
        E->Flags |= TAlarm::DoneToday;
    // Half of them with a rule: some weekdays, or a date from yesterday (late at once) to
    // the day after tomorrow; the dialog's arming for today.
    const TDateTime Today = H.Clock.CurrentDate();
    switch ((A.R3 >> 8) % 6) {
    case 0: E->Rule = TRepeatRule::Weekly(uint8_t(1 + (A.R2 >> 4) % 127)); break;
    case 1: E->Rule = TRepeatRule::Weekly(uint8_t(1u << ((A.R2 >> 4) % 7))); break;
    case 2: E->Rule = TRepeatRule::Dated(int32_t(Today) + int32_t((A.R2 >> 4) % 4) - 1); break;
    default: break;
    }
    ArmAfterEdit(*E, Today);
    // A box left open longer than a short period would stack without end, by rule.
    H.OpenFor[E->Message] = (A.R3 / 7) % 3 == 0 && (Period == 0 || Period > 10) ? int(A.R3 / 21 % 6) : 0;
    if (E->Message.endsWith('7') && !(E->Flags & TAlarm::Periodic))
        H.OpenFor[E->Message] = 25; // now and then a box open for a while (over midnight, too)
    if (H.List.AddSorted(E) < 0 || H.List.IndexOf(E) < 0)
        H.Pool.Retire(E); // the time is taken
}

void Apply(TSimHost &H, const TAction &A, int &Serial)
{
    const int32_t Count = H.List.Count();
    switch (A.Kind) {
    case TAction::Add:
        // About as many events as a busy user keeps.
        for (uint32_t I = 0; I <= A.R1 % 3 && H.List.Count() < 80; ++I)
            AddEvent(H, {A.Kind, A.Step, A.R1 + I, A.R2 * (I + 1) + I, A.R3 + I * 7}, Serial++);
        break;
    case TAction::Delete:
        if (Count > 0) {
            TAlarm *E = H.List.Get(int32_t(A.R1 % uint32_t(Count)));
            H.List.Remove(E);
            H.Pool.Retire(E);
        }
        break;
    case TAction::Disable:
        if (Count > 0)
            H.List.Get(int32_t(A.R1 % uint32_t(Count)))->Flags |= TAlarm::DoneToday;
        break;
    case TAction::Edit:
        // A new time, as the dialog sets it: Next from the time, marked when passed.
        if (Count > 0) {
            TAlarm *E = H.List.Get(int32_t(A.R1 % uint32_t(Count)));
            const int64_t Now = H.Clock.Local() - FloorDiv(H.Clock.Local(), 86400) * 86400;
            TAlarm Probe;
            Probe.Time = DayTime::fromSecs((Now + 2 + A.R2 % 120) % 86400);
            int32_t Pos;
            if (H.List.FindPosition(&Probe, Pos))
                break;
            H.List.Remove(E);
            E->Time = E->Next = Probe.Time;
            E->Flags &= uint16_t(~TAlarm::DoneToday);
            H.List.AddSorted(E);
        }
        break;
    case TAction::Jump: {
        // Forward or back by minutes or hours, or back by a day.
        static constexpr int64_t Jumps[] = {90, -90, 3600, -3600, 3 * 3600, -86400, 86400 - 60, -600};
        H.SetClock(H.Clock.Utc + Jumps[A.R1 % 8]);
        break;
    }
    case TAction::Suspend:
        H.Suspend(8 * 3600);
        break;
    }
    H.Arm(); // every edit re-arms
    H.Changed = true;
}

void Play(TSimHost &H, const TWorkload &W)
{
    H.Clock.Utc = W.StartUtc;
    H.Clock.Changes = W.Changes;
    H.Tick.LastTickDate = H.Clock.CurrentDate();
    H.Arm();
    size_t Next = 0;
    int Serial = 0;
    H.RecordTop();
    while (H.Step < W.Steps) {
        while (Next < W.Actions.size() && W.Actions[Next].Step <= H.Step)
            Apply(H, W.Actions[Next++], Serial);
        H.Second();
        H.RecordTop();
    }
}

class SleepingScheduler : public testing::TestWithParam<uint32_t>
{
};

} // namespace

TEST_P(SleepingScheduler, FiresExactlyAsTheEverySecondTick)
{
    const TWorkload W = MakeWorkload(GetParam(), 3);
    TSimHost Every(false), Sleeping(true);
    Play(Every, W);
    Play(Sleeping, W);

    ASSERT_GT(Every.Fired.size(), 100u);
    // The rules took part: dated events fired late, saying so.
    EXPECT_TRUE(std::any_of(Every.Fired.begin(), Every.Fired.end(),
                            [](const TFiring &F) { return F.Message.contains(QLatin1String("Was due at")); }));
    // Same boxes, same seconds, same stacking, same order of answers.
    const size_t Fired = std::min(Every.Fired.size(), Sleeping.Fired.size());
    for (size_t K = 0; K < Fired; ++K)
        ASSERT_EQ(Every.Fired[K], Sleeping.Fired[K])
            << "firing " << K << ": every second " << Every.Fired[K].Message.toStdString() << " at step "
            << Every.Fired[K].Step << ", sleeping " << Sleeping.Fired[K].Message.toStdString() << " at step "
            << Sleeping.Fired[K].Step;
    EXPECT_EQ(Every.Fired.size(), Sleeping.Fired.size());
    EXPECT_EQ(Every.Closed, Sleeping.Closed);
    // The same list (times, marks, Next, periods, messages) and date after every second
    // at the top of the loop, and inside a box at the same seconds.
    ASSERT_EQ(Every.TopState.size(), Sleeping.TopState.size());
    for (size_t S = 0; S < Every.TopState.size(); ++S)
        ASSERT_EQ(Every.TopState[S], Sleeping.TopState[S]) << "lists differ after step " << S;
    // And it slept: the only ticks of its own that found nothing to do were at the changes
    // of the local offset, where it wakes to work the moments out again.
    EXPECT_LT(Sleeping.Ticks, Every.Ticks);
    EXPECT_LE(Sleeping.EmptyTicks, int64_t(W.Changes.size()));
    RecordProperty("TicksEverySecond", int(Every.Ticks));
    RecordProperty("TicksSleeping", int(Sleeping.Ticks));
    RecordProperty("Firings", int(Every.Fired.size()));
    RecordProperty("EmptyTicksSleeping", int(Sleeping.EmptyTicks));
}

INSTANTIATE_TEST_SUITE_P(Workloads, SleepingScheduler, testing::Range(1u, 9u));
