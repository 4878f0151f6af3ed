// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/audio/DeviceToneOutput.h"

// The last resort: always there, never heard.
class TSilentToneOutput : public TDeviceToneOutput
{
public:
    void Tone(double Hz) override;
    void Silence() override;
    bool Usable() const override;
    bool Heard() const override { return false; }
    QString Name() const override;
};
