// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio/AudioDriverOrder.h"

QStringList AudioDriverOrder(const QString &UserChoice)
{
    const QString Chosen = UserChoice.trimmed();
    if (!Chosen.isEmpty())
        return {Chosen};
    return {QStringLiteral("pipewire"), QStringLiteral("pulseaudio"), QStringLiteral("alsa"), QString()};
}

QString UserAudioDriver()
{
    return qEnvironmentVariable("SDL_AUDIODRIVER").trimmed();
}
