// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <SDL.h>
#include <mutex>

// The SDL functions the sound device output calls. SDL and the sound libraries it pulls in
// are loaded at the first tone, not at exec: most runs never sound, and the mapping costs
// start-up time and memory. Tests fill the table with fakes instead.
struct TSdlApi
{
#define KESTRUN_SDL_FUNCTIONS(X)                                                                             \
    X(SDL_InitSubSystem)                                                                                     \
    X(SDL_QuitSubSystem)                                                                                     \
    X(SDL_OpenAudioDevice)                                                                                   \
    X(SDL_CloseAudioDevice)                                                                                  \
    X(SDL_PauseAudioDevice)                                                                                  \
    X(SDL_GetNumAudioDevices)                                                                                \
    X(SDL_GetError)                                                                                          \
    X(SDL_GetCurrentAudioDriver)                                                                             \
    X(SDL_GetAudioDeviceStatus)                                                                              \
    X(SDL_SetHint)                                                                                           \
    X(SDL_TLSCleanup)                                                                                        \
    X(SDL_NewAudioStream)                                                                                    \
    X(SDL_AudioStreamPut)                                                                                    \
    X(SDL_AudioStreamGet)                                                                                    \
    X(SDL_AudioStreamAvailable)                                                                              \
    X(SDL_FreeAudioStream)
#define KESTRUN_SDL_MEMBER(Name) decltype(&::Name) Name = nullptr;
    KESTRUN_SDL_FUNCTIONS(KESTRUN_SDL_MEMBER)
#undef KESTRUN_SDL_MEMBER

    // Loads SDL's library and fills the table. Empty on success, else why the library cannot
    // be used. The library stays loaded to the end.
    QString Load();
};

// Held by each output's thread around SDL's audio subsystem and device calls: the tone output
// and the sound file output share SDL, whose start and shut-down are not safe from two
// threads at once.
std::mutex &SdlAudioLock();
