// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio/SilentToneOutput.h"

// Neither call has any effect and Usable is constantly true, so this output cannot fail.
void TSilentToneOutput::Tone(double) {}

void TSilentToneOutput::Silence() {}

bool TSilentToneOutput::Usable() const
{
    return true;
}

QString TSilentToneOutput::Name() const
{
    return QStringLiteral("no sound");
}
