// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/AlarmSound.h"

#include "core/KsCommon.h"

#include <algorithm>

namespace {
// Each step of a signal goes to the file output or to the tones, decided anew in SoundStep. This
// pointer is shared by all calls, is not owned, and null leaves only the tones.
TSoundFileOutput *g_fileOutput = nullptr;
} // namespace

TSoundFileOutput::~TSoundFileOutput() = default;

// With Volume 50, FadeIn and 48000 frames per second the rise lasts 480000 frames, so frame 120000
// gets 0.5 * 0.25 = 0.125.
float SoundGain(int32_t Volume, bool FadeIn, int64_t Frame, int SampleRate)
{
    float Gain = static_cast<float>(std::clamp(Volume, 0, 100)) / 100.0f;
    if (FadeIn && SampleRate > 0) {
        const int64_t Length = int64_t(FadeInSeconds) * SampleRate;
        if (Frame < Length)
            Gain *= static_cast<float>(std::max<int64_t>(Frame, 0)) / static_cast<float>(Length);
    }
    return Gain;
}

void SetSoundFileOutput(TSoundFileOutput *Output)
{
    g_fileOutput = Output;
}

TSoundFileOutput *SoundFileOutput()
{
    return g_fileOutput;
}

void SoundPrepare(const TSoundSettings &Settings)
{
    if (!Settings.SoundFile.isEmpty() && g_fileOutput)
        g_fileOutput->Prepare(Settings.SoundFile);
}

void SoundStep(const TSoundSettings &Settings, int32_t Hz)
{
    if (!Settings.SoundFile.isEmpty() && g_fileOutput && !g_fileOutput->Failed()) {
        g_fileOutput->Play(Settings.SoundFile, Settings.Volume, Settings.FadeIn);
        return;
    }
    if (TToneOutput *Output = ToneOutput())
        Output->SetLevel(Settings.Volume, Settings.FadeIn);
    ToneOn(Hz);
}

void SoundOff()
{
    // Both are stopped, as a file that failed midway hands over to the tones.
    ToneOff();
    if (g_fileOutput)
        g_fileOutput->Stop();
}
