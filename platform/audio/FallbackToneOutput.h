// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/audio/DeviceToneOutput.h"

#include <memory>
#include <vector>

// Plays each tone on the first usable output in order of preference. An output that stops
// working is left for the next one at the following tone, and outputs ahead of the one in
// use are asked to look for their device again. Every change of output is logged once.
class TFallbackToneOutput : public TToneOutput
{
public:
    explicit TFallbackToneOutput(std::vector<std::unique_ptr<TDeviceToneOutput>> Outputs);

    void Tone(double Hz) override;
    void Silence() override;
    // Every output takes the level; the PC speaker has none.
    void SetLevel(int32_t Volume, bool FadeIn) override;
    // Whether an output that is heard is usable, as far as the outputs know.
    bool Heard() const override;
    // Each output looks for its device again.
    void Look() override;

    // Picks the output for the next tone, silencing the one it replaces; null when none is usable.
    TDeviceToneOutput *Choose();
    // The output chosen last; null before the first choice.
    TDeviceToneOutput *Current() const { return m_current; }

private:
    std::vector<std::unique_ptr<TDeviceToneOutput>> m_outputs;
    TDeviceToneOutput *m_current = nullptr;
    bool m_chosen = false;
    bool m_saidUnheard = false;
};
