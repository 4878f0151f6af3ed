// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/AlarmSound.h"

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

struct TSdlApi;

// A sound file played in a loop on the default sound device through SDL. The file is read in
// blocks and converted to the device's format with SDL's audio stream on a thread of the
// output's own, which also makes every SDL call: the caller never waits for the disk or the
// sound server. The file, the device and SDL's audio subsystem are open only from Prepare or
// Play to Stop. What fails is logged once and shows in Failed, so that the caller can sound
// the tones instead.
class TSdlSoundFileOutput : public TSoundFileOutput
{
public:
    struct TOptions
    {
        int BufferSamples = 512; // frames per device callback, as for the tones
        int AheadMs = 200;        // converted sound kept ready for the device
        // Fills the SDL function table: empty on success, else why SDL cannot be used. Unset:
        // SDL's own library.
        std::function<QString(TSdlApi &)> LoadSdl;
    };

    TSdlSoundFileOutput();
    explicit TSdlSoundFileOutput(const TOptions &Options);
    ~TSdlSoundFileOutput() override;
    TSdlSoundFileOutput(const TSdlSoundFileOutput &) = delete;
    TSdlSoundFileOutput &operator=(const TSdlSoundFileOutput &) = delete;

    void Prepare(const QString &Path) override;
    void Play(const QString &Path, int32_t Volume, bool FadeIn) override;
    void Stop() override;
    bool Failed() const override;

    // Whether a device stream is open at the moment.
    bool DeviceOpen() const;
    // Frames handed to the device since the last Play started it.
    int64_t FramesPlayed() const;
    // Waits until the output's thread has acted on everything asked so far and topped up the
    // sound ready for the device; false after Timeout.
    bool WaitUntilSettled(std::chrono::milliseconds Timeout) const;

    struct TShared;

private:
    std::shared_ptr<TShared> m_shared;
    std::thread m_thread;
};
