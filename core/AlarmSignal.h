// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <cstdint>

// The timer that paces the alarm signal. Enabling a running timer or setting the interval
// it already has must not restart it: a second event that takes the signal over keeps its rhythm.
class TSignalTimer
{
public:
    virtual ~TSignalTimer();
    virtual void SetInterval(int Ms) = 0;
    virtual void SetEnabled(bool Value) = 0;
    virtual bool Enabled() const = 0;
};

// The sound settings, held by the main window, read from the settings file and
// edited by the sound options dialog.
struct TSoundSettings
{
    uint16_t Tone1 = 300; // Hz, played on odd counts
    uint16_t Tone2 = 600; // Hz, played on even counts: the first tone heard
    int32_t Duration = 5; // seconds, unless the event sounds until its box is closed
    QString SoundFile;    // played instead of the two tones, looping; empty: the tones
    int32_t Volume = 100; // percent of full level; kept as read, used within 0..100
    bool FadeIn = false;  // the sound rises from silence over its first seconds

    bool operator==(const TSoundSettings &) const = default;
};

// The two-tone alarm signal: a half-second counter stepped by SoundTimer.
// There is one for the whole program; a second event takes it over.
class TAlarmSignal
{
public:
    TAlarmSignal(const TSoundSettings &Settings, TSignalTimer &SoundTimer);

    // 0 when no signal runs.
    int32_t SoundCount = 0;
    // Written by the main window for every event it fires, silent or not.
    bool SoundTillClosed = false;

    // The largest Duration whose milliseconds fit in 32 bits; larger ones (only from a
    // hand-edited file) are taken as this, smaller negative ones as its negative.
    static constexpr int32_t MaxDuration = INT32_MAX / 1000;

    void StartAlarmSignal();
    void StopAlarmSignal();
    // One step, every 500 ms while SoundTimer is enabled.
    void SoundTimerTimer();

private:
    const TSoundSettings &m_settings;
    TSignalTimer &m_timer;
};
