// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/SquareWave.h"

#include <cmath>

namespace {
// Residual of a band-limited unit step at phase T (in cycles) for a step of Dt cycles per
// sample; nonzero only within one sample of the edge.
double PolyBlep(double T, double Dt)
{
    if (T < Dt) {
        T /= Dt;
        return T + T - T * T - 1.0;
    }
    if (T > 1.0 - Dt) {
        T = (T - 1.0) / Dt;
        return T * T + T + T + 1.0;
    }
    return 0.0;
}
} // namespace

TSquareWave::TSquareWave(int SampleRate) : m_rate(SampleRate > 0 ? SampleRate : 48000) {}

void TSquareWave::SetFrequency(double Hz)
{
    if (!(Hz > 0)) {
        m_hz = 0;
        m_step = 0;
        m_audible = false;
        return;
    }
    if (m_hz == 0)
        m_phase = 0; // a fresh start begins with a rising edge
    m_hz = Hz;
    m_step = Hz / m_rate;
    m_audible = m_step < 0.5;
}

float TSquareWave::Next()
{
    double Value = 0;
    if (m_audible) {
        Value = m_phase < 0.5 ? 1.0 : -1.0;
        Value += PolyBlep(m_phase, m_step);
        double Half = m_phase + 0.5;
        if (Half >= 1.0)
            Half -= 1.0;
        Value -= PolyBlep(Half, m_step);
    }
    m_phase += m_step;
    if (m_phase >= 1.0)
        m_phase -= std::floor(m_phase);
    return static_cast<float>(Value * Level);
}

void TSquareWave::Fill(float *Out, size_t Count)
{
    if (m_hz == 0) {
        for (size_t I = 0; I < Count; ++I)
            Out[I] = 0.0f;
        return;
    }
    for (size_t I = 0; I < Count; ++I)
        Out[I] = Next();
}

void TSquareWave::Fill(int16_t *Out, size_t Count)
{
    if (m_hz == 0) {
        for (size_t I = 0; I < Count; ++I)
            Out[I] = 0;
        return;
    }
    for (size_t I = 0; I < Count; ++I)
        Out[I] = static_cast<int16_t>(std::lround(Next() * 32767.0f));
}
