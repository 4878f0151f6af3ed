// SPDX-License-Identifier: GPL-3.0-or-later
// Weeks of simulated time: every event must fire exactly at the seconds its kind says,
// with boxes left open (nested ticks), deletions and disables between ticks, a save and
// restart every day, and the clock jumping.
#include "core/Settings.h"
#include "support/FakeSettingsTarget.h"
#include "support/FakeTickHost.h"

#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <cmath>
#include <map>
#include <random>
#include <algorithm>
#include <iterator>
#include <set>

namespace {

constexpr int Day = 86400;

class TSoak
{
public:
    TFakeTickHost H;
    std::mt19937 Rng{20261222};
    std::map<QString, TAlarm *> ById;
    std::map<QString, std::multiset<int64_t>> Expected;
    std::map<QString, std::multiset<int64_t>> Actual;
    int NextId = 0;

    int64_t Now() const { return int64_t(std::llround(H.Now())); }
    int64_t DayStart() const { return Now() - int64_t(H.Clock.Seconds); }

    TSoak()
    {
        H.Clock.Date = 46000;
        H.Clock.Seconds = 0;
        H.Tick.LastTickDate = H.Clock.Date;
        H.OpenFor.clear();
        ArmedDate = H.Clock.Date;
        H.InsideBox = [this] { ArmNewDay(); };
    }

    int Rand(int Lo, int Hi) { return std::uniform_int_distribution<int>(Lo, Hi)(Rng); }

    // A new event of a random kind, its time later today, with the seconds it will fire today.
    void AddRandom()
    {
        const QString Id = QStringLiteral("e%1").arg(NextId++);
        const int Kind = Rand(0, 5);
        uint16_t Flags = 0;
        int Period = 0;
        switch (Kind) {
        case 0: break;                                              // plain
        case 1: Flags = TAlarm::Persistent; break;                  // persistent
        case 2: Flags = TAlarm::Periodic; Period = Rand(1, 4) == 1 ? Rand(1, 30) : Rand(60, 4 * 3600); break;
        case 3: Flags = TAlarm::Silent | TAlarm::Persistent; break; // silent
        case 4: Flags = TAlarm::TillClosed; break;                  // till closed
        case 5: Flags = TAlarm::Persistent | TAlarm::DoneToday; break; // disabled today
        }
        const int Secs = int(H.Clock.Seconds);
        if (Secs > Day - 10)
            return;
        int T = Rand(Secs + 1, Day - 1);
        TAlarm Probe;
        Probe.Time = T / 86400.0;
        int32_t Pos;
        if (H.List.FindPosition(&Probe, Pos))
            return; // one event per second
        TAlarm *A = H.Add(T / 3600, T / 60 % 60, T % 60, Flags, Id, Period);
        ById[Id] = A;
        // A box left open longer than the period would stack boxes without end, by rule.
        H.OpenFor[Id] = Rand(0, 3) == 0 && (Period == 0 || Period > 10) ? Rand(1, 5) : 0;
        ExpectToday(Id, Now());
    }

    // The seconds after From up to midnight at which the event's kind says it fires.
    void ExpectToday(const QString &Id, int64_t From)
    {
        TAlarm *A = ById[Id];
        if (A->Flags & TAlarm::DoneToday)
            return;
        const int64_t Base = DayStart();
        const int T = int(std::lround(A->Time * Day));
        if (A->Flags & TAlarm::Periodic) {
            const int P = int(std::lround(A->Period * Day));
            for (int S = T; S < Day; S += P)
                if (Base + S > From)
                    Expected[Id].insert(Base + S);
        } else if (Base + T > From) {
            Expected[Id].insert(Base + T);
        }
    }

    // Today's remaining expected firings of Id are off (deleted, or disabled).
    void ForgetFrom(const QString &Id, int64_t From, int64_t To)
    {
        auto &S = Expected[Id];
        S.erase(S.lower_bound(From), S.lower_bound(To));
    }

    QTemporaryDir Dir;
    int Reloads = 0;

    // The settings file written from the list and read back into a fresh list, as a
    // restart does; events that are not persistent are gone by rule.
    void SaveAndReload()
    {
        const QString Path = Dir.filePath(QStringLiteral("Kestrun.ini"));
        TFakeSettingsTarget Out;
        auto *Listed = new TAlarmList(CompareAlarmTimes);
        for (int32_t I = 0; I < H.List.Count(); ++I)
            Listed->Add(H.List.Get(I));
        Out.SetItemList(Listed);
        SaveSettings(Out, Path);

        TFakeSettingsTarget In;
        In.Now = H.Clock.CurrentTimeOfDay();
        LoadSettings(In, Path);

        while (H.List.Count() > 0) {
            TAlarm *A = H.List.Get(0);
            H.List.Delete(0);
            H.Pool.Retire(A);
        }
        std::map<QString, TAlarm *> Loaded;
        for (int32_t I = 0; I < In.ItemCount(); ++I) {
            const TAlarm *L = In.GetItem(I);
            TAlarm *A = H.Pool.Create();
            *A = *L;
            H.List.AddSorted(A);
            Loaded[A->Message] = A;
        }
        for (const auto &[Id, A] : ById)
            if (!Loaded.count(Id))
                ForgetFrom(Id, Now() + 1, INT64_MAX);
        ById = std::move(Loaded);
        H.Pool.Collect(nullptr);
        ++Reloads;
    }

    // Once the tick has rolled a day over (maybe in a box opened the evening before):
    // everything still listed is armed for it, once.
    TDateTime ArmedDate = 0;
    void ArmNewDay()
    {
        if (H.Tick.LastTickDate == ArmedDate)
            return;
        ArmedDate = H.Tick.LastTickDate;
        DropRemoved();
        for (auto &[Id, A] : ById)
            ExpectToday(Id, DayStart());
    }

    // A fired plain event is gone for good, even if a nested tick armed it for a new day
    // while its box was still open.
    void DropRemoved()
    {
        std::erase_if(ById, [&](const auto &P) {
            if (H.List.IndexOf(P.second) >= 0)
                return false;
            ForgetFrom(P.first, Now() + 1, INT64_MAX);
            return true;
        });
    }

    // A plain event a few seconds before midnight whose box stays open into the new day.
    void AddMidnightBox()
    {
        const int T = Day - Rand(2, 8);
        TAlarm Probe;
        Probe.Time = T / 86400.0;
        int32_t Pos;
        if (int(H.Clock.Seconds) >= T || H.List.FindPosition(&Probe, Pos))
            return;
        const QString Id = QStringLiteral("m%1").arg(NextId++);
        ById[Id] = H.Add(T / 3600, T / 60 % 60, T % 60, 0, Id);
        H.OpenFor[Id] = Rand(5, 60);
        ExpectToday(Id, Now());
    }

    void CheckSorted()
    {
        for (int32_t I = 1; I < H.List.Count(); ++I)
            ASSERT_LT(H.List.Get(I - 1)->Time, H.List.Get(I)->Time);
    }

    // The next second at which anything can happen: a due event, or midnight.
    int64_t NextInterestingSecond()
    {
        int64_t Next = DayStart() + Day;
        for (int32_t I = 0; I < H.List.Count(); ++I) {
            const TAlarm *A = H.List.Get(I);
            if (A->Flags & TAlarm::DoneToday)
                continue;
            const int64_t S = DayStart() + int64_t(std::ceil(A->Next * Day - 1e-6));
            Next = std::min(Next, std::max(S, Now() + 1));
        }
        return Next;
    }
};

} // namespace

TEST(Soak, SixtyDaysOfEveryKindFireExactlyWhenDue)
{
    TSoak S;
    // Who fired when: the moment each box opened.
    size_t Seen = 0;
    auto Record = [&] {
        for (; Seen < S.H.ShownAt.size(); ++Seen)
            S.Actual[S.H.Shown[int(Seen)]].insert(int64_t(std::llround(S.H.ShownAt[Seen])));
    };

    constexpr int Days = 60;
    for (int D = 0; D < Days; ++D) {
        // Each day begins with fresh events, topping the list up to about 100.
        while (S.H.List.Count() < 100)
            S.AddRandom();
        // Some nights a box is left open over midnight: the new day is armed once.
        if (D % 5 == 2)
            S.AddMidnightBox();
        const TDateTime Today = S.H.Clock.Date;
        for (int Guard = 0; Guard < 2 * Day; ++Guard) {
            S.H.Clock.Advance(double(S.NextInterestingSecond() - S.Now()));
            S.H.RunTick();
            S.DropRemoved();
            S.ArmNewDay();
            Record();
            S.CheckSorted();
            // A box open over midnight may have run the roll-over in a nested tick.
            if (S.H.Clock.Date != Today)
                break;
            // Between ticks the user sometimes deletes or disables an event.
            if (S.Rand(0, 20) == 0 && S.H.List.Count() > 0) {
                TAlarm *A = S.H.List.Get(S.Rand(0, S.H.List.Count() - 1));
                const QString Id = A->Message;
                if (S.Rand(0, 1) == 0) {
                    S.H.List.Remove(A);
                    S.H.Pool.Retire(A);
                    S.ById.erase(Id);
                    S.ForgetFrom(Id, S.Now() + 1, INT64_MAX);
                } else if (!(A->Flags & TAlarm::DoneToday)) {
                    A->Flags |= TAlarm::DoneToday;
                    S.ForgetFrom(Id, S.Now() + 1, S.DayStart() + Day);
                }
            }
        }
        if (D == Days - 1)
            break;
        // A save and a restart each day, right after midnight: only persistent events come back.
        if (S.H.Clock.Seconds == 0)
            S.SaveAndReload();
        // The roll-over armed everything still listed again: persistent and periodic
        // events, and plain ones that were disabled before they fired.
        std::erase_if(S.ById, [&](const auto &P) { return S.H.List.IndexOf(P.second) < 0; });
    }

    // The run ends at the last midnight: what the new day armed is not due yet.
    for (auto &[Id, Secs] : S.Expected)
        Secs.erase(Secs.upper_bound(S.Now()), Secs.end());

    ASSERT_GT(S.Actual.size(), 500u);
    EXPECT_GT(S.Reloads, 40); // midnight not inside an open box
    // A box left open holds its walk up: an event further down the list that is due
    // meanwhile fires in the next nested tick, a second later, and a periodic one then
    // catches up one period a tick (the boxes stack).
    std::set<int64_t> HeldUp;
    for (size_t K = 0; K < S.H.ShownAt.size(); ++K) {
        const int64_t Opened = int64_t(std::llround(S.H.ShownAt[K]));
        for (int64_t T = Opened; T < Opened + S.H.OpenFor[S.H.Shown[int(K)]]; ++T)
            HeldUp.insert(T);
    }
    int Late = 0;
    for (const auto &[Id, Secs] : S.Expected) {
        std::vector<int64_t> Want(Secs.begin(), Secs.end()), Got(S.Actual[Id].begin(), S.Actual[Id].end());
        bool Same = Want.size() == Got.size();
        for (size_t K = 0; Same && K < Want.size(); ++K) {
            if (Got[K] == Want[K])
                continue;
            // Each second of delay needs a box that opened in it and stayed open.
            bool Held = Got[K] > Want[K];
            for (int64_t T = Want[K]; Held && T < Got[K]; ++T)
                Held = HeldUp.count(T) > 0;
            Same = Held;
            Late += Held;
            if (!Held)
                ADD_FAILURE() << Id.toStdString() << " due at " << Want[K] % Day << " fired at " << Got[K] % Day
                              << " (firing " << K << ")";
        }
        EXPECT_TRUE(Same) << Id.toStdString() << ": " << Want.size() << " due, " << Got.size() << " fired";
    }
    RecordProperty("FiredHeldUp", Late);
    for (const auto &[Id, Secs] : S.Actual)
        EXPECT_TRUE(S.Expected.count(Id)) << "unexpected firing of " << Id.toStdString();
    EXPECT_LE(S.H.Pool.LiveCount(), 200u); // fired and deleted events were freed
    EXPECT_EQ(S.H.Pool.RetiredCount(), 0u);
}

struct TJumpCase
{
    const char *Name;
    int FromSecs;   // time of day the clock is at before the jump (reached tick by tick)
    int JumpSecs;   // forward (> 0) or back (< 0)
    int Plain, Persistent, Periodic; // firings in the 40 ticks after the jump
};

constexpr int At(int Hh, int Mm, int Ss = 0)
{
    return Hh * 3600 + Mm * 60 + Ss;
}

class ClockJump : public testing::TestWithParam<TJumpCase>
{
};

// Events skipped by a jump fire on the first ticks after it, a periodic one catching up
// one period a tick; nothing fires twice when the clock goes back within the day (the
// repeated hour of daylight saving); a change of date re-arms everything.
TEST_P(ClockJump, NothingMissedNothingTwice)
{
    const TJumpCase &C = GetParam();
    TFakeTickHost H;
    H.Add(9, 30, 0, 0, "plain");
    H.Add(10, 0, 0, TAlarm::Persistent, "persistent");
    H.Add(9, 0, 0, TAlarm::Periodic, "periodic", 15 * 60);
    H.Clock.Set(8, 58, 0);
    H.RunFor(C.FromSecs - At(8, 58));
    const int Fired = static_cast<int>(H.Shown.size());
    H.Clock.Advance(C.JumpSecs);
    for (int I = 0; I < 40; ++I) {
        H.RunTick();
        H.Clock.Advance(1);
    }
    const QStringList After = H.Shown.mid(Fired);
    EXPECT_EQ(After.count("plain"), C.Plain);
    EXPECT_EQ(After.count("persistent"), C.Persistent);
    EXPECT_EQ(After.count("periodic"), C.Periodic);
    EXPECT_EQ(H.Tick.LastTickDate, H.Clock.Date);
    for (int32_t I = 1; I < H.List.Count(); ++I)
        EXPECT_LT(H.List.Get(I - 1)->Time, H.List.Get(I)->Time);
}

INSTANTIATE_TEST_SUITE_P(
    Jumps, ClockJump,
    testing::Values(TJumpCase{"ForwardThreeHours", At(8, 59), 3 * 3600, 1, 1, 12},
                    TJumpCase{"DaylightSavingForward", At(8, 59, 30), 3600, 1, 1, 5},
                    TJumpCase{"DaylightSavingBack", At(10, 30), -3600, 0, 0, 0},
                    TJumpCase{"BackOneDay", At(10, 30), -86400, 0, 1, 7},
                    TJumpCase{"SuspendEightHoursOverMidnight", At(20, 0), 8 * 3600, 0, 0, 0}),
    [](const auto &Info) { return std::string(Info.param.Name); });
