// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>

// A square wave at a fixed, moderate level, filled into sample buffers. Retuning keeps the
// phase, so the half-cycle in progress simply runs on at the new rate: no gap, no extra edge.
// Edges are band-limited (two-sample polynomial steps) so high tones do not alias into
// audible junk. Starting begins at an edge from silence and stopping drops to silence at
// once: neither step is larger than half of one edge.
class TSquareWave
{
public:
    // Peak level, as a fraction of full scale.
    static constexpr float Level = 0.25f;

    explicit TSquareWave(int SampleRate);

    int SampleRate() const { return m_rate; }
    // Hz > 0 starts or retunes; anything else stops. Tones at or above half the sample
    // rate cannot be reproduced and play as silence, as they would be unheard anyway.
    void SetFrequency(double Hz);
    // 0 when stopped.
    double Frequency() const { return m_hz; }

    void Fill(float *Out, size_t Count);
    void Fill(int16_t *Out, size_t Count);

private:
    float Next();

    int m_rate;
    double m_hz = 0;
    double m_step = 0;  // cycles per sample
    double m_phase = 0; // in [0, 1); rising edge at 0, falling edge at 0.5
    bool m_audible = false;
};
