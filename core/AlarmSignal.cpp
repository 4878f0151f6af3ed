// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/AlarmSignal.h"

#include "core/AlarmSound.h"
#include "core/KsCommon.h"

#include <algorithm>

namespace {
constexpr int SignalStepMs = 500;

// Two's-complement wrap instead of undefined overflow; the counter can be set from outside.
int32_t Wrapped(int64_t Value)
{
    return static_cast<int32_t>(static_cast<uint32_t>(Value));
}
} // namespace

TSignalTimer::~TSignalTimer() = default;

TAlarmSignal::TAlarmSignal(const TSoundSettings &Settings, TSignalTimer &SoundTimer)
    : m_settings(Settings), m_timer(SoundTimer)
{
}

void TAlarmSignal::StartAlarmSignal()
{
    const int32_t Duration = std::clamp(m_settings.Duration, -MaxDuration, MaxDuration);
    SoundCount = Duration * 1000 / SignalStepMs;
    SoundPrepare(m_settings);
    m_timer.SetInterval(SignalStepMs);
    m_timer.SetEnabled(true);
}

void TAlarmSignal::StopAlarmSignal()
{
    if (SoundCount == 0 && !m_timer.Enabled())
        return;
    SoundOff();
    SoundCount = 0;
    m_timer.SetEnabled(false);
}

void TAlarmSignal::SoundTimerTimer()
{
    // The tone is chosen before the counter moves; odd means the lowest bit, negatives included.
    SoundStep(m_settings, (SoundCount & 1) != 0 ? m_settings.Tone1 : m_settings.Tone2);
    SoundCount = Wrapped(int64_t(SoundCount) + (SoundTillClosed ? 1 : -1));
    if (SoundCount == 0) {
        SoundOff();
        m_timer.SetEnabled(false);
    }
}
