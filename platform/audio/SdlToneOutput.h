// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/audio/DeviceToneOutput.h"

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

struct TSdlApi;

// The default sound device through SDL's audio subsystem, playing a square wave made in the
// program. SDL itself is loaded at run time at the first tone, and every SDL call runs on a
// thread of the output's own: a sound server that is slow, missing or hung never holds up the
// caller. Until that first look the output counts as usable. The device is opened at the first tone and
// closed after a spell of silence, and the audio subsystem is shut down whenever no stream is
// open, so an idle program keeps no stream, no server connection and no driver thread. A
// missing or lost server is looked for again (re-initialising the subsystem) when a tone or a
// retry asks for it, at most once per retry interval. One per program.
class TSdlToneOutput : public TDeviceToneOutput
{
public:
    struct TOptions
    {
        int SampleRate = 48000;
        int BufferSamples = 512; // about 11 ms: a retune is heard within a buffer or two
        int RetryMs = 5000;      // the least time between two looks for a server
        int IdleCloseMs = 3000;  // silence after which the device is closed and the subsystem shut down
        int StallMs = 3000;      // a device that asks for no samples this long has failed
        // Fills the SDL function table: empty on success, else why SDL cannot be used. Unset:
        // SDL's own library. Tests hand in fakes.
        std::function<QString(TSdlApi &)> LoadSdl;
        // The clock of the timeouts above; unset: the steady clock.
        std::function<std::chrono::steady_clock::time_point()> Now;
    };

    TSdlToneOutput();
    explicit TSdlToneOutput(const TOptions &Options);
    ~TSdlToneOutput() override;
    TSdlToneOutput(const TSdlToneOutput &) = delete;
    TSdlToneOutput &operator=(const TSdlToneOutput &) = delete;

    void Tone(double Hz) override;
    void Silence() override;
    void SetLevel(int32_t Volume, bool FadeIn) override;
    bool Usable() const override;
    void Retry() override;
    QString Name() const override;

    // Whether a device stream is open at the moment.
    bool DeviceOpen() const;
    // Waits until the output's thread has acted on every tone, silence and retry sent so
    // far; false if it is still busy after Timeout (a hung server).
    bool WaitUntilSettled(std::chrono::milliseconds Timeout) const;

    struct TShared;

private:
    void Poke(bool Retry);

    std::shared_ptr<TShared> m_shared;
    std::thread m_thread;
};
