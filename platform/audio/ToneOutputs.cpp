// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio/ToneOutputs.h"

#include "platform/audio/FallbackToneOutput.h"
#include "platform/audio/SdlToneOutput.h"
#include "platform/audio/SilentToneOutput.h"
#include "platform/audio/SpeakerToneOutput.h"

#include <vector>

std::unique_ptr<TToneOutput> CreateToneOutput(unsigned Allowed)
{
    std::vector<std::unique_ptr<TDeviceToneOutput>> Outputs;
    // The sound device stays in the list when it is missing at start: a server may come later.
    if (Allowed & ToneOutputAudio)
        Outputs.push_back(std::make_unique<TSdlToneOutput>());
    if (Allowed & ToneOutputSpeaker) {
        if (auto Speaker = TSpeakerToneOutput::Open())
            Outputs.push_back(std::move(Speaker));
    }
    Outputs.push_back(std::make_unique<TSilentToneOutput>());
    auto Output = std::make_unique<TFallbackToneOutput>(std::move(Outputs));
    Output->Choose();
    return Output;
}
