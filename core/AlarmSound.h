// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/AlarmSignal.h"

#include <QString>
#include <cstdint>

// How long "Start quietly" takes to reach the chosen volume.
constexpr int FadeInSeconds = 10;

// The factor of the sample Frame frames after a sound began: Volume percent (taken within
// 0..100) of full level, and with FadeIn a straight rise from silence to it over FadeInSeconds.
float SoundGain(int32_t Volume, bool FadeIn, int64_t Frame, int SampleRate);

// Plays a sound file in a loop for the alarm signal and its test. The platform supplies it;
// where there is none, or the file fails, the two tones sound instead. Nothing here blocks:
// the file is read and decoded on the output's own thread.
class TSoundFileOutput
{
public:
    virtual ~TSoundFileOutput();
    // Opens Path and reads ahead, so that Play starts at once.
    virtual void Prepare(const QString &Path) = 0;
    // Starts looping Path from its beginning at that level; one already playing goes on.
    virtual void Play(const QString &Path, int32_t Volume, bool FadeIn) = 0;
    // Silence: the file and the device are closed. Failed is cleared.
    virtual void Stop() = 0;
    // Since the last Stop the file could not be played (gone, unreadable, no device).
    virtual bool Failed() const = 0;
};

// Fixed once at program start; null: the tones only.
void SetSoundFileOutput(TSoundFileOutput *Output);
TSoundFileOutput *SoundFileOutput();

// The sound of a signal (the alarm's or the dialog's test), step by step. Before the first
// step: a chosen file is opened ahead.
void SoundPrepare(const TSoundSettings &Settings);
// A step that would start the tone Hz: the chosen file is started at the first step and then
// left playing; with none chosen, or once it failed, the tone sounds at the chosen level.
void SoundStep(const TSoundSettings &Settings, int32_t Hz);
// The end of a signal: tone off, file stopped.
void SoundOff();
