// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio/SdlSoundFileOutput.h"

#include "core/Log.h"
#include "platform/audio/AudioDriverOrder.h"
#include "platform/audio/AudioWorker.h"
#include "platform/audio/SdlApi.h"
#include "platform/audio/SoundFileDecoder.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>
#include <pthread.h>
#include <utility>
#include <vector>

using std::chrono::milliseconds;

namespace {
// Frames per read, not samples: a stereo file makes this 8192 floats in m_block.
constexpr size_t BlockFrames = 4096;
} // namespace

// State shared by three threads. Callers write what they want under Mutex and wake the worker; the
// worker opens the file and device to match and feeds Stream; SDL's audio thread drains Stream and
// applies the level. Results go back to the callers through the atomics, so Failed, DeviceOpen and
// FramesPlayed take no lock.
struct TSdlSoundFileOutput::TShared
{
    explicit TShared(const TOptions &O) : Options(O) {}

    const TOptions Options;

    std::mutex Mutex;
    std::condition_variable Wake;
    std::condition_variable Settled;
    // What is wanted, guarded by Mutex. A new file, or a Stop, starts a new generation.
    bool Quit = false;
    bool Changed = false;
    QString Path;
    bool Playing = false;
    int32_t Volume = 100;
    bool FadeIn = false;
    // Failures are recorded by generation, so a broken file is given up once and not reopened on
    // every round.
    uint64_t Generation = 0;
    // Tickets under Mutex: each request takes the next number, and Answered rises to the number
    // the worker saw when it copied the wants.
    uint64_t Asked = 0;
    uint64_t Answered = 0;

    std::atomic<uint64_t> CurrentGeneration{0};
    // Starts at a value no real generation reaches, so that generation 0 does not count as failed.
    std::atomic<uint64_t> FailedGeneration{UINT64_MAX};
    std::atomic<bool> Open{false};

    // The device callback's side.
    std::mutex StreamMutex; // the stream is filled and drained from two threads
    SDL_AudioStream *Stream = nullptr;
    const TSdlApi *Sdl = nullptr;
    // Channels and Rate are set while the device is still paused and stay put until it is closed,
    // so the callback reads them without StreamMutex.
    int Channels = 0; // of the device
    int Rate = 0;
    std::atomic<int64_t> Frames{0};
    std::atomic<int32_t> LevelVolume{100};
    std::atomic<bool> LevelFadeIn{false};

    std::promise<void> Done;
};

namespace {

// Runs on SDL's audio thread. Length is in bytes: 4096 bytes of stereo float are 1024 samples, or
// 512 frames.
void SDLCALL FillFromStream(void *User, Uint8 *Out, int Length)
{
    auto &S = *static_cast<TSdlSoundFileOutput::TShared *>(User);
    int Got = 0;
    {
        std::lock_guard L(S.StreamMutex);
        if (S.Stream)
            Got = std::max(0, S.Sdl->SDL_AudioStreamGet(S.Stream, Out, Length));
    }
    // Falling behind gives a moment of silence, never old samples.
    std::memset(Out + Got, 0, size_t(Length - Got));
    auto *Samples = reinterpret_cast<float *>(Out);
    const size_t Count = size_t(Length) / sizeof(float);
    const size_t Channels = size_t(std::max(S.Channels, 1));
    int64_t Frame = S.Frames.load(std::memory_order_relaxed);
    const int32_t Volume = S.LevelVolume.load(std::memory_order_relaxed);
    const bool FadeIn = S.LevelFadeIn.load(std::memory_order_relaxed);
    // At full level the samples stay untouched, but the frames are still counted, since the fade
    // and FramesPlayed both go by that count.
    if (Volume >= 100 && !FadeIn) {
        Frame += int64_t(Count / Channels);
    } else {
        // One gain for all channels of a frame keeps the balance between them.
        for (size_t I = 0; I + Channels <= Count; I += Channels, ++Frame) {
            const float Gain = SoundGain(Volume, FadeIn, Frame, S.Rate);
            for (size_t C = 0; C < Channels; ++C)
                Samples[I + C] *= Gain;
        }
    }
    // A plain store is enough: the callback is the sole writer while the device runs, and the
    // worker resets the count only while it is paused.
    S.Frames.store(Frame, std::memory_order_relaxed);
}

// A copy of the wants taken under Mutex, so that slow disk and device work is done without holding
// up the callers.
struct TWanted
{
    QString Path;
    bool Playing = false;
    int32_t Volume = 100;
    bool FadeIn = false;
    uint64_t Generation = 0;
};

// Owns the file, the device and every SDL call; runs on the output's thread.
class TFileWorker
{
public:
    explicit TFileWorker(TSdlSoundFileOutput::TShared &Shared) : S(Shared) {}

    // Each round copies the wants, brings file and device in line, tops up the stream, checks the
    // device and then answers. Mutex is released before SdlAudioLock is taken, so a caller never
    // waits behind a device call.
    void Run()
    {
        for (;;) {
            TWanted W;
            uint64_t Taken = 0;
            {
                std::unique_lock L(S.Mutex);
                // With the default lead of 200 ms the timed wait is 50 ms. A round woken by time
                // alone carries the same wants, so it just refills and checks the device.
                const auto Ready = [this] { return S.Quit || S.Changed; };
                // While a file plays, its stream is topped up a few times per lead.
                if (m_device != 0)
                    S.Wake.wait_for(L, milliseconds(std::max(S.Options.AheadMs / 4, 5)), Ready);
                else
                    S.Wake.wait(L, Ready);
                if (S.Quit)
                    break;
                // Cleared under the same lock as the copy: a request that comes later sets it
                // again and gets a round of its own.
                S.Changed = false;
                W = {S.Path, S.Playing, S.Volume, S.FadeIn, S.Generation};
                Taken = S.Asked;
            }
            {
                std::lock_guard Audio(SdlAudioLock());
                Reconcile(W);
            }
            // The stream alone needs no lock of SDL's.
            const bool Filled = m_device == 0 || Refill();
            if (m_device != 0) {
                std::lock_guard Audio(SdlAudioLock());
                if (!Filled)
                    Fail(W, QStringLiteral("the file cannot be read any more"));
                else if (Sdl.SDL_GetAudioDeviceStatus(m_device) == SDL_AUDIO_STOPPED)
                    Fail(W, QStringLiteral("the sound device was lost"));
            }
            {
                std::lock_guard L(S.Mutex);
                // A failed round answers too: settled means acted on, not playing.
                S.Answered = std::max(S.Answered, Taken);
            }
            S.Settled.notify_all();
        }
        std::lock_guard Audio(SdlAudioLock());
        CloseAll();
        // Without a successful load the table may hold null pointers. CloseAll needs no such
        // check, as it calls SDL only for what was opened through it.
        if (m_loaded)
            Sdl.SDL_TLSCleanup();
    }

private:
    // Needs SdlAudioLock held. It runs every round, so it must change nothing when file and device
    // already match the wants. After Prepare alone the file is open and the device is not.
    void Reconcile(const TWanted &W)
    {
        if (W.Path.isEmpty()) {
            CloseAll();
            return;
        }
        // A new level or a repeated Play keeps the generation and so does not retry; Stop or
        // another path does.
        if (W.Generation == m_failedGeneration)
            return;
        // The signal's start opens the file and reads its first block; its first step opens
        // the device, which then starts at once with sound and no silence ahead of it.
        if (W.Path != m_path || W.Generation != m_generation || !m_decoder.IsOpen()) {
            // The path alone is not enough: Stop and Play of the same file between two rounds move
            // the generation from 3 to 5, and the file must start again from its beginning.
            CloseAll();
            if (const QString Why = OpenFile(W.Path); !Why.isEmpty()) {
                Fail(W, Why);
                return;
            }
            m_path = W.Path;
            m_generation = W.Generation;
        }
        // Set before the device starts, so the first callback has the right level. On a running
        // device this changes the volume without losing the place in the file.
        S.LevelVolume = W.Volume;
        S.LevelFadeIn = W.FadeIn;
        if (W.Playing && m_device == 0) {
            if (const QString Why = OpenDevice(); !Why.isEmpty()) {
                Fail(W, Why);
                return;
            }
            // The device is still paused here; reset any later, the count could lose frames
            // already played and the fade would start over.
            S.Frames = 0;
            Sdl.SDL_PauseAudioDevice(m_device, 0);
        }
    }

    // Returns an empty string on success, else the reason. The file is tried first, so an
    // unreadable one never loads SDL.
    QString OpenFile(const QString &Path)
    {
        if (QString Why = m_decoder.Open(Path); !Why.isEmpty())
            return Why;
        m_block.resize(BlockFrames * size_t(m_decoder.Channels()));
        // Kept in m_block for the first Refill, which must not read past it.
        m_ahead = m_decoder.ReadLooped(m_block.data(), BlockFrames);
        if (m_ahead == 0)
            return QStringLiteral("it holds no sound");
        if (!m_loaded) {
            if (const QString Why = S.Options.LoadSdl ? S.Options.LoadSdl(Sdl) : Sdl.Load(); !Why.isEmpty())
                return QStringLiteral("no sound device (%1)").arg(Why);
            Sdl.SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
            Sdl.SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Kestrun");
            Sdl.SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "Alarm signal");
            m_loaded = true;
        }
        return {};
    }

    // Leaves the device open but paused with its stream filled. On an error it may leave the
    // device or subsystem open; Fail closes them.
    QString OpenDevice()
    {
        const int FileChannels = m_decoder.Channels();
        SDL_AudioSpec Have{};
        QStringList Why;
        for (const QString &Driver : AudioDriverOrder(UserAudioDriver())) {
            const QByteArray Name = Driver.toUtf8();
            Sdl.SDL_SetHint(SDL_HINT_AUDIODRIVER, Name.isEmpty() ? nullptr : Name.constData());
            if (Sdl.SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
                Why << QString::fromUtf8(Sdl.SDL_GetError());
                continue;
            }
            m_inited = true;
            // A negative count means SDL cannot list the devices, though the default one may still
            // open.
            if (Sdl.SDL_GetNumAudioDevices(0) != 0) {
                SDL_AudioSpec Want{};
                Want.freq = m_decoder.SampleRate();
                Want.format = AUDIO_F32SYS;
                // A file with six channels asks for two and the stream mixes it down. The format
                // may not be changed by the device, as the callback treats the buffer as floats.
                Want.channels = static_cast<Uint8>(std::min(FileChannels, 2));
                Want.samples = static_cast<Uint16>(S.Options.BufferSamples);
                Want.callback = &FillFromStream;
                Want.userdata = &S;
                m_device = Sdl.SDL_OpenAudioDevice(nullptr, 0, &Want, &Have,
                                                   SDL_AUDIO_ALLOW_FREQUENCY_CHANGE |
                                                       SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
                if (m_device != 0)
                    break;
            }
            Why << QString::fromUtf8(Sdl.SDL_GetError());
            // SDL counts the starts of a subsystem: without this the next driver's start would
            // only add to the count and keep the current driver.
            Sdl.SDL_QuitSubSystem(SDL_INIT_AUDIO);
            m_inited = false;
        }
        if (m_device == 0)
            return QStringLiteral("no sound device (%1)").arg(Why.join(QStringLiteral("; ")));
        SDL_AudioStream *Stream =
            Sdl.SDL_NewAudioStream(AUDIO_F32SYS, static_cast<Uint8>(FileChannels), m_decoder.SampleRate(),
                                   Have.format, Have.channels, Have.freq);
        if (!Stream)
            return QStringLiteral("its sound cannot be converted for the device (%1)")
                .arg(QString::fromUtf8(Sdl.SDL_GetError()));
        {
            std::lock_guard L(S.StreamMutex);
            S.Stream = Stream;
            S.Sdl = &Sdl;
            S.Channels = Have.channels;
            S.Rate = Have.freq;
        }
        // Whole frames first, then bytes: 200 ms at 48000 Hz is 9600 frames, in stereo 76800
        // bytes.
        m_aheadBytes =
            int(int64_t(S.Options.AheadMs) * Have.freq / 1000) * Have.channels * int(sizeof(float));
        if (!Refill())
            return QStringLiteral("it holds no sound");
        S.Open = true;
        qCInfo(lcSound).noquote() << "sound file" << m_path << "opened:" << m_decoder.SampleRate() << "Hz,"
                                  << FileChannels << "channels; device" << Have.freq << "Hz," << Have.channels
                                  << "channels, SDL driver"
                                  << QString::fromUtf8(Sdl.SDL_GetCurrentAudioDriver());
        // After a success the same failure is worth a warning again.
        m_lastFailure.clear();
        return {};
    }

    // Keeps the converted sound a lead ahead of the device; false when the file gives nothing.
    bool Refill()
    {
        // At 48000 Hz stereo on both sides a block gives 32768 bytes, so three blocks reach a lead
        // of 76800. The lock is dropped while the file is read, so the callback never waits for
        // the disk.
        for (;;) {
            int Available;
            {
                std::lock_guard L(S.StreamMutex);
                Available = Sdl.SDL_AudioStreamAvailable(S.Stream);
            }
            if (Available >= m_aheadBytes)
                return true;
            // The block read when the file was opened goes first.
            const size_t Got =
                m_ahead != 0 ? std::exchange(m_ahead, 0) : m_decoder.ReadLooped(m_block.data(), BlockFrames);
            if (Got == 0)
                return false;
            std::lock_guard L(S.StreamMutex);
            if (Sdl.SDL_AudioStreamPut(S.Stream, m_block.data(),
                                       int(Got * size_t(m_decoder.Channels()) * sizeof(float))) != 0)
                return false;
        }
    }

    // Needs SdlAudioLock held, since it closes the device.
    void Fail(const TWanted &W, const QString &Why)
    {
        CloseAll();
        m_failedGeneration = W.Generation;
        // The generation of the copied wants, not the current one: if generation 4 fails after a
        // caller has moved on to 5, Failed stays false for the new file.
        S.FailedGeneration = W.Generation;
        const QString Line =
            QStringLiteral("sound file \"%1\" cannot be played: %2; the two tones sound instead")
                .arg(W.Path, Why);
        if (Line != m_lastFailure) {
            m_lastFailure = Line;
            qCWarning(lcSound).noquote() << Line;
        }
    }

    // Can be called with nothing open. The order matters: the device stops the callback before its
    // stream is freed, and the subsystem goes last.
    void CloseAll()
    {
        if (m_device != 0) {
            // Waits for a callback in progress: the stream is not freed under it.
            Sdl.SDL_CloseAudioDevice(m_device);
            m_device = 0;
        }
        {
            std::lock_guard L(S.StreamMutex);
            if (S.Stream)
                Sdl.SDL_FreeAudioStream(S.Stream);
            S.Stream = nullptr;
        }
        if (m_inited)
            Sdl.SDL_QuitSubSystem(SDL_INIT_AUDIO);
        m_inited = false;
        m_decoder.Close();
        // Otherwise the next file would begin with a block that is no longer there.
        m_ahead = 0;
        m_path.clear();
        S.Open = false;
        // Swapping gives the memory back; clear would keep it.
        std::vector<float>().swap(m_block);
    }

    TSdlSoundFileOutput::TShared &S;
    // The callback reaches this table through S.Sdl, so the device must be closed before the
    // worker goes.
    TSdlApi Sdl;
    bool m_loaded = false;
    bool m_inited = false;
    SDL_AudioDeviceID m_device = 0;
    TSoundFileDecoder m_decoder;
    std::vector<float> m_block;
    int m_aheadBytes = 0;
    size_t m_ahead = 0; // frames read into m_block and not yet handed on
    QString m_path;
    uint64_t m_generation = UINT64_MAX;
    uint64_t m_failedGeneration = UINT64_MAX;
    QString m_lastFailure;
};

} // namespace

TSdlSoundFileOutput::TSdlSoundFileOutput() : TSdlSoundFileOutput(TOptions()) {}

TSdlSoundFileOutput::TSdlSoundFileOutput(const TOptions &Options)
    : m_shared(std::make_shared<TShared>(Options))
{
    // The thread holds its own reference, so the shared state lasts until Run has returned even if
    // the output object is gone.
    m_thread = std::thread([Shared = m_shared] {
        // Named, so that its share of the processor can be told apart.
        pthread_setname_np(pthread_self(), "kestrun-sound");
        TFileWorker(*Shared).Run();
        Shared->Done.set_value();
    });
}

TSdlSoundFileOutput::~TSdlSoundFileOutput()
{
    StopAudioWorker(m_thread, *m_shared);
}

void TSdlSoundFileOutput::Prepare(const QString &Path)
{
    std::lock_guard L(m_shared->Mutex);
    // A signal taken over by a second event goes on with the file already open or playing.
    if (m_shared->Path == Path)
        return;
    m_shared->Path = Path;
    m_shared->Playing = false;
    ++m_shared->Generation;
    m_shared->CurrentGeneration = m_shared->Generation;
    m_shared->Changed = true;
    ++m_shared->Asked;
    m_shared->Wake.notify_all();
}

// Play after Prepare of the same path keeps the generation, so the file already open is used. An
// identical repeat does not even wake the worker.
void TSdlSoundFileOutput::Play(const QString &Path, int32_t Volume, bool FadeIn)
{
    std::lock_guard L(m_shared->Mutex);
    TShared &S = *m_shared;
    if (S.Path == Path && S.Playing && S.Volume == Volume && S.FadeIn == FadeIn)
        return;
    if (S.Path != Path) {
        ++S.Generation;
        S.CurrentGeneration = S.Generation;
    }
    S.Path = Path;
    S.Playing = true;
    S.Volume = Volume;
    S.FadeIn = FadeIn;
    S.Changed = true;
    ++S.Asked;
    S.Wake.notify_all();
}

// Returns at once; the worker closes the device later. The new generation also clears Failed and
// lets the same file be tried again.
void TSdlSoundFileOutput::Stop()
{
    std::lock_guard L(m_shared->Mutex);
    TShared &S = *m_shared;
    if (S.Path.isEmpty())
        return;
    S.Path.clear();
    S.Playing = false;
    ++S.Generation;
    S.CurrentGeneration = S.Generation;
    S.Changed = true;
    ++S.Asked;
    S.Wake.notify_all();
}

bool TSdlSoundFileOutput::Failed() const
{
    return m_shared->FailedGeneration.load() == m_shared->CurrentGeneration.load();
}

bool TSdlSoundFileOutput::DeviceOpen() const
{
    return m_shared->Open.load();
}

// Includes frames of silence filled in when the stream ran short, and keeps its last value after
// Stop.
int64_t TSdlSoundFileOutput::FramesPlayed() const
{
    return m_shared->Frames.load();
}

bool TSdlSoundFileOutput::WaitUntilSettled(std::chrono::milliseconds Timeout) const
{
    std::unique_lock L(m_shared->Mutex);
    // One more round, so the stream is topped up too.
    m_shared->Changed = true;
    // Its own ticket: if 7 was the last, it waits for 8, which a round already under way with 7
    // cannot answer.
    const uint64_t Asked = ++m_shared->Asked;
    m_shared->Wake.notify_all();
    return m_shared->Settled.wait_for(L, Timeout, [&] { return m_shared->Answered >= Asked; });
}
