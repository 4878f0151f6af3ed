// SPDX-License-Identifier: GPL-3.0-or-later
// The tone generator's cost: one second of audio at 48 kHz, filled in device-sized buffers.
// Target: under 1 % of one core, i.e. under 10 ms per second of audio.
#include "core/KsCommon.h"
#include "core/SquareWave.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <vector>

namespace {

constexpr int Rate = 48000;
constexpr size_t Buffer = 512;

// Each iteration is one second of audio: the time it takes is the share of a core it needs.
double CorePercent(std::chrono::steady_clock::time_point Start, const benchmark::State &State)
{
    const std::chrono::duration<double> Spent = std::chrono::steady_clock::now() - Start;
    return State.iterations() ? 100.0 * Spent.count() / double(State.iterations()) : 0.0;
}

template <class TSample> void BM_SquareWaveSecond(benchmark::State &State)
{
    TSquareWave Wave(Rate);
    std::vector<TSample> Out(Buffer);
    const double Tones[] = {ToneFrequency(600), ToneFrequency(300)};
    int Half = 0;
    const auto Start = std::chrono::steady_clock::now();
    for (auto _ : State) {
        // Two retunes per second, as the alarm signal makes them.
        for (int Done = 0; Done < Rate; Done += int(Buffer)) {
            if (Done % (Rate / 2) < int(Buffer))
                Wave.SetFrequency(Tones[Half++ & 1]);
            Wave.Fill(Out.data(), Out.size());
            benchmark::DoNotOptimize(Out.data());
        }
        benchmark::ClobberMemory();
    }
    State.counters["core_pct"] = CorePercent(Start, State);
    State.SetItemsProcessed(int64_t(State.iterations()) * Rate);
}

BENCHMARK(BM_SquareWaveSecond<float>)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SquareWaveSecond<int16_t>)->Unit(benchmark::kMicrosecond);

// Silence costs next to nothing: the device stays open a few seconds after a signal.
void BM_SilentSecond(benchmark::State &State)
{
    TSquareWave Wave(Rate);
    std::vector<float> Out(Buffer);
    const auto Start = std::chrono::steady_clock::now();
    for (auto _ : State) {
        for (int Done = 0; Done < Rate; Done += int(Buffer)) {
            Wave.Fill(Out.data(), Out.size());
            benchmark::DoNotOptimize(Out.data());
        }
    }
    State.counters["core_pct"] = CorePercent(Start, State);
}
BENCHMARK(BM_SilentSecond)->Unit(benchmark::kMicrosecond);

} // namespace
