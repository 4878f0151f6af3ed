// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio/SdlToneOutput.h"

#include "core/AlarmSound.h"
#include "platform/audio/AudioDriverOrder.h"
#include "platform/audio/AudioWorker.h"
#include "platform/audio/SdlApi.h"
#include "core/Log.h"
#include "core/SquareWave.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <dlfcn.h>
#include <future>
#include <mutex>
#include <optional>

using std::chrono::milliseconds;
using TClockPoint = std::chrono::steady_clock::time_point;

struct TSdlToneOutput::TShared
{
    explicit TShared(const TOptions &O) : Options(O), Wave(O.SampleRate) {}

    const TOptions Options;

    std::mutex Mutex;
    std::condition_variable Wake;
    // Guarded by Mutex.
    bool Quit = false;
    bool Pending = false;
    bool RetryWanted = false;
    QString Driver;

    std::atomic<double> Target{0};  // Hz; 0 is silence
    std::atomic<bool> Usable{true}; // until a look at the first tone finds otherwise
    std::atomic<bool> Open{false};
    std::atomic<uint64_t> Beats{0}; // callbacks so far
    std::atomic<int32_t> Volume{100};
    std::atomic<bool> FadeIn{false};
    int64_t SoundingFrames = 0; // since the tone started from silence; SDL's audio thread only

    // Touched by SDL's audio thread only while the device is open and running.
    TSquareWave Wave;

    // Pokes asked for and answered by the worker (guarded by Mutex).
    uint64_t Asked = 0;
    uint64_t Answered = 0;
    std::condition_variable Settled;

    std::promise<void> Done;
};

namespace {

void SDLCALL FillBuffer(void *User, Uint8 *Stream, int Length)
{
    auto &S = *static_cast<TSdlToneOutput::TShared *>(User);
    // Picked up at a buffer's start: the wave keeps its phase across the change.
    const double Hz = S.Target.load(std::memory_order_acquire);
    if (Hz != S.Wave.Frequency()) {
        if (S.Wave.Frequency() == 0)
            S.SoundingFrames = 0;
        S.Wave.SetFrequency(Hz);
    }
    auto *Samples = reinterpret_cast<float *>(Stream);
    const size_t Count = static_cast<size_t>(Length) / sizeof(float);
    S.Wave.Fill(Samples, Count);
    // The chosen level; at full level without a fade the wave is left exactly as made.
    const int32_t Volume = S.Volume.load(std::memory_order_relaxed);
    const bool FadeIn = S.FadeIn.load(std::memory_order_relaxed);
    if (Volume < 100 || FadeIn)
        for (size_t I = 0; I < Count; ++I)
            Samples[I] *= SoundGain(Volume, FadeIn, S.SoundingFrames + int64_t(I), S.Wave.SampleRate());
    S.SoundingFrames += int64_t(Count);
    S.Beats.fetch_add(1, std::memory_order_release);
}

// Owns every SDL call; runs on the output's thread.
class TSdlWorker
{
public:
    explicit TSdlWorker(TSdlToneOutput::TShared &Shared) : S(Shared) {}

    void Run()
    {
        for (;;) {
            bool Retry = false;
            uint64_t Taken = 0;
            {
                std::unique_lock L(S.Mutex);
                const auto Ready = [this] { return S.Quit || S.Pending; };
                // An open device is watched a few times a second; otherwise sleep until asked.
                if (m_device != 0)
                    S.Wake.wait_for(L, milliseconds(250), Ready);
                else
                    S.Wake.wait(L, Ready);
                if (S.Quit)
                    break;
                S.Pending = false;
                Taken = S.Asked;
                Retry = std::exchange(S.RetryWanted, false);
            }
            {
                std::lock_guard Audio(SdlAudioLock());
                Step(Retry);
                RestIfSilent();
            }
            {
                std::lock_guard L(S.Mutex);
                S.Answered = std::max(S.Answered, Taken);
            }
            S.Settled.notify_all();
        }
        std::lock_guard Audio(SdlAudioLock());
        QuitAudio();
        // SDL keeps its error text per thread and frees it only for threads of its own making.
        if (m_loaded)
            Sdl.SDL_TLSCleanup();
    }

private:
    TClockPoint Moment() const { return S.Options.Now ? S.Options.Now() : std::chrono::steady_clock::now(); }

    void Step(bool Retry)
    {
        const TClockPoint Now = Moment();
        const bool Sounding = S.Target.load() > 0;
        if (m_device != 0) {
            if (Sdl.SDL_GetAudioDeviceStatus(m_device) == SDL_AUDIO_STOPPED) {
                Fail(QStringLiteral("audio device lost"));
                return;
            }
            const uint64_t Beats = S.Beats.load(std::memory_order_acquire);
            if (Beats != m_lastBeats) {
                m_lastBeats = Beats;
                m_lastBeatAt = Now;
            } else if (Now - m_lastBeatAt >= milliseconds(S.Options.StallMs)) {
                // Closing waits for the stuck stream; only this thread waits.
                Fail(QStringLiteral("audio device stopped responding"));
                return;
            }
            if (Sounding) {
                m_idleSince.reset();
            } else if (!m_idleSince) {
                m_idleSince = Now;
            } else if (Now - *m_idleSince >= milliseconds(S.Options.IdleCloseMs)) {
                CloseDevice();
            }
            return;
        }
        if (Sounding) {
            if (OpenDevice(Now))
                Up();
            return;
        }
        if (Retry && !m_inited && TryInit(Now))
            Up();
    }

    // Starts the first driver of the order, from From on, that has an output device. A look
    // that goes on after a failed open (From > 0) is the same look, not one to hold back.
    bool TryInit(TClockPoint Now, int From = 0)
    {
        if (From == 0) {
            if (m_lastLook && Now - *m_lastLook < milliseconds(S.Options.RetryMs))
                return false;
            m_lastLook = Now;
        }
        if (!m_loaded && !LoadSdl())
            return false;
        const QStringList Order = AudioDriverOrder(UserAudioDriver());
        QStringList Why;
        for (int I = From; I < Order.size(); ++I) {
            const QByteArray Name = Order[I].toUtf8();
            // No name: SDL's own choice. A driver the user set in the environment wins over the hint.
            Sdl.SDL_SetHint(SDL_HINT_AUDIODRIVER, Name.isEmpty() ? nullptr : Name.constData());
            if (Sdl.SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
                Why << (Name.isEmpty() ? SdlError() : QStringLiteral("%1: %2").arg(Order[I], SdlError()));
                continue;
            }
            const QString Driver = QString::fromUtf8(Sdl.SDL_GetCurrentAudioDriver());
            // A driver without devices (no sound card, no server) would only fail at open, noisily.
            if (Sdl.SDL_GetNumAudioDevices(0) == 0) {
                Sdl.SDL_QuitSubSystem(SDL_INIT_AUDIO);
                Why << QStringLiteral("no output device (SDL driver %1)").arg(Driver);
                continue;
            }
            qCDebug(lcSound).noquote() << "SDL driver" << Driver << "started";
            m_inited = true;
            m_driverIndex = I;
            std::lock_guard L(S.Mutex);
            S.Driver = Driver;
            return true;
        }
        Down(QStringLiteral("audio device not available: %1").arg(Why.join(QStringLiteral("; "))));
        return false;
    }

    bool LoadSdl()
    {
        if (m_loadFailed)
            return false;
        if (const QString Why = S.Options.LoadSdl ? S.Options.LoadSdl(Sdl) : Sdl.Load(); !Why.isEmpty()) {
            // No library now means none for the rest of the run.
            m_loadFailed = true;
            Down(QStringLiteral("audio device not available: %1").arg(Why));
            return false;
        }
        Sdl.SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        Sdl.SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Kestrun");
        Sdl.SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "Alarm signal");
        m_loaded = true;
        return true;
    }

    QString SdlError() const { return QString::fromUtf8(Sdl.SDL_GetError()); }

    bool OpenDevice(TClockPoint Now)
    {
        // A driver that starts but cannot open a device gives way to the next one in the order.
        // When none opens, the whole order is started afresh once within this look: a failed
        // open may mean the server was replaced, and a fresh start finds the new one.
        int From = 0;
        bool Restarted = false;
        for (;;) {
            if (!m_inited && !TryInit(Now, From)) {
                if (Restarted || From == 0)
                    return false;
                Restarted = true;
                From = 0;
                m_lastLook.reset();
                continue;
            }
            SDL_AudioSpec Want{};
            SDL_AudioSpec Have{};
            Want.freq = S.Options.SampleRate;
            Want.format = AUDIO_F32SYS;
            Want.channels = 1;
            Want.samples = static_cast<Uint16>(S.Options.BufferSamples);
            Want.callback = &FillBuffer;
            Want.userdata = &S;
            m_device = Sdl.SDL_OpenAudioDevice(nullptr, 0, &Want, &Have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
            const QString Driver = QString::fromUtf8(Sdl.SDL_GetCurrentAudioDriver());
            if (m_device != 0) {
                // The device starts paused: no callback can see the wave until it is unpaused.
                S.Wave = TSquareWave(Have.freq);
                m_lastBeats = S.Beats.load();
                m_lastBeatAt = Now;
                m_idleSince.reset();
                S.Open = true;
                Sdl.SDL_PauseAudioDevice(m_device, 0);
                if (Driver != m_openedDriver) {
                    m_openedDriver = Driver;
                    qCInfo(lcSound).noquote() << "audio device opened, SDL driver" << Driver;
                }
                return true;
            }
            const QString Error = SdlError();
            const int Failed = m_driverIndex;
            QuitAudio();
            Down(QStringLiteral("audio device cannot be opened (SDL driver %1): %2").arg(Driver, Error));
            From = Failed + 1;
        }
    }

    void Fail(const QString &Why)
    {
        Down(Why);
        QuitAudio();
        m_lastLook = Moment();
    }

    void CloseDevice()
    {
        if (m_device == 0)
            return;
        Sdl.SDL_CloseAudioDevice(m_device);
        m_device = 0;
        m_idleSince.reset();
        S.Open = false;
    }

    // With no stream open the subsystem is shut down too: its drivers keep threads of their own
    // (ALSA's device watch wakes ten times a second) and a server connection. The next tone
    // starts it again at once, without waiting out the retry interval.
    void RestIfSilent()
    {
        if (m_device != 0 || !m_inited || S.Target.load() > 0)
            return;
        Sdl.SDL_QuitSubSystem(SDL_INIT_AUDIO);
        m_inited = false;
        m_lastLook.reset();
    }

    void QuitAudio()
    {
        CloseDevice();
        if (m_inited)
            Sdl.SDL_QuitSubSystem(SDL_INIT_AUDIO);
        m_inited = false;
    }

    // Each change between usable and not is logged once; repeated failures only at debug level.
    void Down(const QString &Why)
    {
        S.Usable = false;
        if (m_reportedDown) {
            qCDebug(lcSound).noquote() << Why;
            return;
        }
        m_reportedDown = true;
        qCInfo(lcSound).noquote() << Why;
    }

    void Up()
    {
        S.Usable = true;
        if (m_reportedDown) {
            m_reportedDown = false;
            qCInfo(lcSound).noquote() << "audio device available again, SDL driver"
                                      << QString::fromUtf8(Sdl.SDL_GetCurrentAudioDriver());
        }
    }

    TSdlToneOutput::TShared &S;
    TSdlApi Sdl;
    bool m_loaded = false;
    bool m_loadFailed = false;
    bool m_inited = false;
    int m_driverIndex = 0;  // of the started driver in the order
    QString m_openedDriver; // the driver of the last device opened, for the log
    SDL_AudioDeviceID m_device = 0;
    std::optional<TClockPoint> m_lastLook;
    std::optional<TClockPoint> m_idleSince;
    uint64_t m_lastBeats = 0;
    TClockPoint m_lastBeatAt;
    bool m_reportedDown = false;
};

} // namespace

std::mutex &SdlAudioLock()
{
    static std::mutex Lock;
    return Lock;
}

QString TSdlApi::Load()
{
    void *Handle = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!Handle)
        return QString::fromUtf8(dlerror());
#define KESTRUN_SDL_RESOLVE(Name)                                                                            \
    Name = reinterpret_cast<decltype(Name)>(dlsym(Handle, #Name));                                           \
    if (!Name)                                                                                               \
        return QStringLiteral("libSDL2-2.0.so.0 has no " #Name);
    KESTRUN_SDL_FUNCTIONS(KESTRUN_SDL_RESOLVE)
#undef KESTRUN_SDL_RESOLVE
    return {};
}

TSdlToneOutput::TSdlToneOutput() : TSdlToneOutput(TOptions()) {}

TSdlToneOutput::TSdlToneOutput(const TOptions &Options) : m_shared(std::make_shared<TShared>(Options))
{
    // The thread keeps the shared state alive: it can be let go if it is stuck at the end.
    m_thread = std::thread([Shared = m_shared] {
        TSdlWorker(*Shared).Run();
        Shared->Done.set_value();
    });
}

TSdlToneOutput::~TSdlToneOutput()
{
    StopAudioWorker(m_thread, *m_shared);
}

void TSdlToneOutput::Tone(double Hz)
{
    m_shared->Target.store(Hz > 0 ? Hz : 0, std::memory_order_release);
    Poke(false);
}

void TSdlToneOutput::SetLevel(int32_t Volume, bool FadeIn)
{
    m_shared->Volume.store(Volume, std::memory_order_relaxed);
    m_shared->FadeIn.store(FadeIn, std::memory_order_relaxed);
}

void TSdlToneOutput::Silence()
{
    m_shared->Target.store(0, std::memory_order_release);
    Poke(false);
}

bool TSdlToneOutput::Usable() const
{
    return m_shared->Usable.load();
}

void TSdlToneOutput::Retry()
{
    Poke(true);
}

QString TSdlToneOutput::Name() const
{
    std::lock_guard L(m_shared->Mutex);
    return m_shared->Driver.isEmpty() ? QStringLiteral("audio device")
                                      : QStringLiteral("audio device (SDL driver %1)").arg(m_shared->Driver);
}

bool TSdlToneOutput::DeviceOpen() const
{
    return m_shared->Open.load();
}

bool TSdlToneOutput::WaitUntilSettled(std::chrono::milliseconds Timeout) const
{
    std::unique_lock L(m_shared->Mutex);
    const uint64_t Asked = m_shared->Asked;
    return m_shared->Settled.wait_for(L, Timeout, [&] { return m_shared->Answered >= Asked; });
}

void TSdlToneOutput::Poke(bool Retry)
{
    {
        std::lock_guard L(m_shared->Mutex);
        m_shared->Pending = true;
        ++m_shared->Asked;
        if (Retry)
            m_shared->RetryWanted = true;
    }
    m_shared->Wake.notify_all();
}
