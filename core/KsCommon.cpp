// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/KsCommon.h"

namespace {
// Rounds a requested pitch to one that a timer with a 16-bit divisor can produce and passes it to
// a single shared output; with none set, tone calls do nothing.
constexpr int32_t PitClock = 1193180;
TToneOutput *g_output = nullptr;
} // namespace

void SetToneOutput(TToneOutput *Output)
{
    g_output = Output;
}

TToneOutput *ToneOutput()
{
    return g_output;
}

double ToneFrequency(int32_t Frequency)
{
    // 440 gives divisor 2711, so about 440.13 Hz; 18 gives 66287, masked to 751, so about 1589 Hz.
    const uint32_t Divisor = static_cast<uint32_t>(PitClock / Frequency) & 0xFFFFu;
    // The timer counts a loaded 0 as 65536.
    return static_cast<double>(PitClock) / (Divisor == 0 ? 65536u : Divisor);
}

void ToneOn(int32_t Frequency)
{
    if (Frequency <= 0 || !g_output)
        return;
    g_output->Tone(ToneFrequency(Frequency));
}

void ToneOff()
{
    if (g_output)
        g_output->Silence();
}
