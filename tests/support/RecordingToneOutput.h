// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/KsCommon.h"

#include <vector>

// Records what the tone primitives ask of the output, with the simulated moment of each call.
class TRecordingToneOutput : public TToneOutput
{
public:
    struct TCall
    {
        int At;
        double Hz; // 0 for Silence
    };
    std::vector<TCall> Calls;
    const int *Now = nullptr;

    void Tone(double Hz) override { Calls.push_back({Now ? *Now : 0, Hz}); }
    void Silence() override { Calls.push_back({Now ? *Now : 0, 0}); }
};
