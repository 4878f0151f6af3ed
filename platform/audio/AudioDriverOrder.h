// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// The SDL audio drivers the sound device output tries, in turn, until one opens a device:
// PipeWire, PulseAudio, ALSA, then SDL's own choice (the empty name). SDL alone would take
// ALSA on a machine that runs PipeWire without its PulseAudio server, where ALSA has no
// device. A driver the user named (SDL_AUDIODRIVER, as UserChoice; SDL reads a list in it
// itself) is the only one tried.
QStringList AudioDriverOrder(const QString &UserChoice);

// SDL_AUDIODRIVER of this process, trimmed; empty when unset.
QString UserAudioDriver();
