// SPDX-License-Identifier: GPL-3.0-or-later
// The event model's hot paths: ordered insert, an idle tick, and the time texts.
#include "core/KsCommon.h"
#include "core/Repeat.h"
#include "core/SchedulerTick.h"
#include "core/Struct.h"
#include "platform/system/SystemClock.h"

#include <benchmark/benchmark.h>
#include <random>
#include <vector>

namespace {

// Times the event list, the scheduler's tick and the time conversions, the first two over lists of
// growing size. The list benchmarks keep their events in a vector sized once and hand the list
// pointers into it, so that vector must not grow while the list is in use. The tick benchmarks run
// a real TSchedulerTick against TIdleHost, with each event's Next set past the end of the day so
// that none comes due. CountingCompare orders as CompareAlarmTimes does and adds to one global
// counter, which BM_AddSorted clears before its loop.
int64_t g_comparisons = 0;
int32_t CountingCompare(const TAlarm *A, const TAlarm *B)
{
    ++g_comparisons;
    return CompareAlarmTimes(A, B);
}

// Inserting one event at a random place into a list of N (times are distinct).
void BM_AddSorted(benchmark::State &State)
{
    const int N = static_cast<int>(State.range(0));
    // One slot more than the list is filled with: the last is the probe, listed only between
    // AddSorted and Delete.
    std::vector<TAlarm> Events(static_cast<size_t>(N) + 1);
    TAlarmList List(CountingCompare);
    for (int I = 0; I < N; ++I) {
        Events[size_t(I)].Time = (2.0 * I) / (2.0 * N + 2);
        List.Add(&Events[size_t(I)]);
    }
    std::mt19937 Rng(42);
    TAlarm &Probe = Events.back();
    // The library may run this function several times with different iteration counts; without the
    // reset the global counter would carry over.
    g_comparisons = 0;
    int64_t Inserts = 0;
    for (auto _ : State) {
        // With N = 100 the listed times are the even 202nds from 0 to 198 and the probe is an odd
        // one from 1 to 199, so it never ties; 199 goes after the last event.
        Probe.Time = (2.0 * (Rng() % uint32_t(N)) + 1) / (2.0 * N + 2); // between two listed times
        const int32_t At = List.AddSorted(&Probe);
        // Taking the probe out again, untimed, gives each insert a list of exactly N events.
        State.PauseTiming();
        List.Delete(At);
        State.ResumeTiming();
        ++Inserts;
    }
    State.counters["comparisons/insert"] = double(g_comparisons) / double(Inserts);
    State.SetComplexityN(N);
}
BENCHMARK(BM_AddSorted)->Arg(100)->Arg(10000)->Arg(1000000);

// The callbacks do nothing, so the time measured is the tick's own work on the events.
class TIdleHost : public TTickHost
{
public:
    TAlarmList List{CompareAlarmTimes};
    int32_t EventCount() const override { return List.Count(); }
    TAlarm *EventAt(int32_t Index) const override { return List.Get(Index); }
    bool RemoveEvent(TAlarm *) override { return false; }
    void RepaintList() override {}
    void StartSignal() override {}
    void SetTillClosed(bool) override {}
    void StopSignal() override {}
    void ShowMessageBox(const QString &) override {}
};

// A tick over N events of which none is due, on the real clock.
void BM_IdleTick(benchmark::State &State)
{
    const int N = static_cast<int>(State.range(0));
    std::vector<TAlarm> Events(static_cast<size_t>(N));
    TIdleHost Host;
    for (int I = 0; I < N; ++I) {
        Events[size_t(I)].Time = double(I) / N;
        Events[size_t(I)].Next = 2.0; // beyond every time of day
        Host.List.Add(&Events[size_t(I)]);
    }
    TSystemClock Clock;
    TSchedulerTick Tick(Host, Clock);
    Tick.LastTickDate = Clock.CurrentDate();
    for (auto _ : State)
        Tick.TimerTimer();
    // The rate divides by the time and the inversion turns it over: 1000 events and 1,000,000
    // iterations in 2 s give 1 / 2 s = 0.5, inverted 2 ns per event.
    State.counters["ns/event"] =
        benchmark::Counter(double(N) * double(State.iterations()) * 1e-9,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    State.SetComplexityN(N);
}
BENCHMARK(BM_IdleTick)->Arg(1000)->Arg(10000)->Arg(100000)->Complexity(benchmark::oN);

// The same with a mix of rules: every day, weekdays (some resting today), dates (most of
// them resting, the others armed beyond the time of day).
void BM_IdleTickRules(benchmark::State &State)
{
    const int N = static_cast<int>(State.range(0));
    std::vector<TAlarm> Events(static_cast<size_t>(N));
    TIdleHost Host;
    TSystemClock Clock;
    const TDateTime Today = Clock.CurrentDate();
    int Resting = 0;
    for (int I = 0; I < N; ++I) {
        TAlarm &E = Events[size_t(I)];
        E.Time = double(I) / N;
        switch (I % 4) {
        case 0: break;
        case 1: E.Rule = TRepeatRule::Weekly(0x1f); break;
        case 2: E.Rule = TRepeatRule::Weekly(uint8_t(1u << (I / 4 % 7))); break;
        // I / 4 % 3 adds 0, 1 or 2 days: events 3, 7 and 11 get today, tomorrow and the day after,
        // so about a third are dated today.
        case 3: E.Rule = TRepeatRule::Dated(WholeDay(Today) + I / 4 % 3); break;
        }
        // Arming comes before the fixed Next, which would otherwise be open to change by it, and
        // before RestsToday is counted.
        ArmAfterEdit(E, Today);
        E.Next = 2.0; // beyond every time of day
        Resting += E.RestsToday;
        Host.List.Add(&E);
    }
    TSchedulerTick Tick(Host, Clock);
    Tick.LastTickDate = Today;
    for (auto _ : State)
        Tick.TimerTimer();
    State.counters["ns/event"] =
        benchmark::Counter(double(N) * double(State.iterations()) * 1e-9,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    State.counters["resting"] = Resting;
    State.SetComplexityN(N);
}
BENCHMARK(BM_IdleTickRules)->Arg(1000)->Arg(10000)->Arg(100000)->Complexity(benchmark::oN);

void BM_SystemClockTimeOfDay(benchmark::State &State)
{
    TSystemClock Clock;
    for (auto _ : State)
        benchmark::DoNotOptimize(Clock.CurrentTimeOfDay());
}
BENCHMARK(BM_SystemClockTimeOfDay);

void BM_SetTimeText(benchmark::State &State)
{
    TAlarm A;
    const QString Text = QStringLiteral("07:05:30");
    for (auto _ : State) {
        A.SetTimeText(Text);
        benchmark::DoNotOptimize(A.Time);
    }
}
BENCHMARK(BM_SetTimeText);

void BM_GetTimeText(benchmark::State &State)
{
    TAlarm A;
    // 25530 of 86400 seconds, about 0.2955: the same 07:05:30 that BM_SetTimeText parses.
    A.Time = (7 * 3600 + 5 * 60 + 30) / 86400.0;
    for (auto _ : State)
        benchmark::DoNotOptimize(A.GetTimeText());
}
BENCHMARK(BM_GetTimeText);

} // namespace
