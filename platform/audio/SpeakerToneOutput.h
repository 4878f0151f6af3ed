// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/audio/DeviceToneOutput.h"

#include <cstdint>
#include <memory>

// The PC speaker through the kernel's speaker input device (EV_SND / SND_TONE): the kernel
// programs the timer for us, since the program cannot reach its ports.
class TSpeakerToneOutput : public TDeviceToneOutput
{
public:
    // Takes over Fd, an open, writable descriptor of a device that accepts SND_TONE.
    TSpeakerToneOutput(int Fd, QString Path);
    // A tone still sounding would go on after the program ended: silences it.
    ~TSpeakerToneOutput() override;
    TSpeakerToneOutput(const TSpeakerToneOutput &) = delete;
    TSpeakerToneOutput &operator=(const TSpeakerToneOutput &) = delete;

    // The first speaker device that is present and writable, or null.
    static std::unique_ptr<TSpeakerToneOutput> Open();
    // The value sent for a tone of Hz: the nearest whole hertz the speaker driver plays
    // (it treats 20 Hz and less, and 32767 Hz and more, as "off").
    static int32_t ToneValue(double Hz);

    void Tone(double Hz) override;
    void Silence() override;
    bool Usable() const override;
    QString Name() const override;

private:
    void Send(int32_t Value);

    int m_fd;
    QString m_path;
    bool m_failed = false;
};
