// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file: a whole load and a whole save, with N persistent events.
#include "core/Settings.h"
#include "tests/support/FakeSettingsTarget.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// Times loading and saving a settings file in a temporary directory, with a fake target holding
// the events in memory. FillEvents gives all three benchmarks the same mix of events, and each
// writes its file once before the timed loop. The two that load use a new target per iteration,
// made and freed while the clock is paused, and check the event count so that a load that drops
// events is reported as an error rather than as a fast one.
void FillEvents(TFakeSettingsTarget &T, int N)
{
    for (int I = 0; I < N; ++I) {
        // The flags repeat every six events: 0 is periodic, 1 and 5 silent, 3 both, 2 and 4
        // neither.
        const uint16_t Flags =
            TAlarm::Persistent | (I % 3 == 0 ? TAlarm::Periodic : 0) | (I % 2 ? TAlarm::Silent : 0);
        // Times rise without ties and stay inside the day: with N = 100 they run from 1/102 to
        // 100/102. Periodic events also get 300 seconds, as a fraction of a day.
        T.Add((I + 1) / (N + 2.0), Flags,
              QStringLiteral("Event number %1 with a message of some length").arg(I),
              I % 3 == 0 ? 300 / 86400.0 : 0);
    }
}

void BM_LoadSettings(benchmark::State &State)
{
    const int N = int(State.range(0));
    QTemporaryDir Dir;
    const QString Path = Dir.filePath(QStringLiteral("Kestrun.ini"));
    {
        TFakeSettingsTarget T;
        FillEvents(T, N);
        SaveSettings(T, Path);
    }
    for (auto _ : State) {
        State.PauseTiming();
        auto T = std::make_unique<TFakeSettingsTarget>();
        // A fixed noon, so that the load does not depend on the hour of the run.
        T->Now = 0.5;
        State.ResumeTiming();
        LoadSettings(*T, Path);
        benchmark::DoNotOptimize(T->ItemCount());
        State.PauseTiming();
        if (T->ItemCount() != N)
            State.SkipWithError("events lost");
        T.reset();
        State.ResumeTiming();
    }
    State.SetComplexityN(N);
}

void BM_SaveSettings(benchmark::State &State)
{
    const int N = int(State.range(0));
    QTemporaryDir Dir;
    const QString Path = Dir.filePath(QStringLiteral("Kestrun.ini"));
    TFakeSettingsTarget T;
    FillEvents(T, N);
    SaveSettings(T, Path); // each save reads the file it replaces
    for (auto _ : State)
        SaveSettings(T, Path);
    State.SetComplexityN(N);
}

// A load and a save of N events, three in four with a rule (weekdays, a weekend, a date),
// as a start and the save at exit do them.
void BM_LoadSaveSettingsRules(benchmark::State &State)
{
    const int N = int(State.range(0));
    QTemporaryDir Dir;
    const QString Path = Dir.filePath(QStringLiteral("Kestrun.ini"));
    {
        TFakeSettingsTarget T;
        FillEvents(T, N);
        for (int32_t I = 0; I < T.ItemCount(); ++I) {
            TAlarm *E = T.GetItem(I);
            switch (I % 4) {
            case 1: E->Rule = TRepeatRule::Weekly(0x1f); break;
            case 2: E->Rule = TRepeatRule::Weekly(0x60); break;
            // Always a coming date: event 3 gets today + 4, event 299 today + 300, and event 303
            // starts again at + 4.
            case 3: E->Rule = TRepeatRule::Dated(int32_t(T.Today) + 1 + I % 300); break;
            default: break;
            }
        }
        SaveSettings(T, Path);
    }
    for (auto _ : State) {
        State.PauseTiming();
        auto T = std::make_unique<TFakeSettingsTarget>();
        T->Now = 0.5;
        State.ResumeTiming();
        LoadSettings(*T, Path);
        // Saved over the file just read, so each iteration loads what the one before wrote, and a
        // loss in any save shows up in the next load.
        SaveSettings(*T, Path);
        State.PauseTiming();
        // Event 1 was given a weekly rule above, so a daily one here means the rules did not
        // survive. The count is tested first, so item 1 exists when it is read.
        if (T->ItemCount() != N || T->GetItem(1)->Rule.IsDaily())
            State.SkipWithError("events or rules lost");
        T.reset();
        State.ResumeTiming();
    }
    State.SetComplexityN(N);
}

} // namespace

BENCHMARK(BM_LoadSaveSettingsRules)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_LoadSettings)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_SaveSettings)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
