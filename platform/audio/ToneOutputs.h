// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/KsCommon.h"

#include <memory>

// The devices the factory may use; silence is always the last resort.
enum TToneOutputKind : unsigned
{
    ToneOutputAudio = 1,   // the default sound device, through SDL
    ToneOutputSpeaker = 2, // the PC speaker's input device
    ToneOutputAll = ToneOutputAudio | ToneOutputSpeaker,
};

// The program's tone output, made once at start: the sound device, else the PC speaker when
// it is present and writable, else silence. Each is used while it works; the choice and every
// later change are logged in "kestrun.sound". Allowed limits the devices tried.
std::unique_ptr<TToneOutput> CreateToneOutput(unsigned Allowed = ToneOutputAll);
