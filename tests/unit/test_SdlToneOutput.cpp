#include "platform/SdlApi.h"
#include "platform/SdlToneOutput.h"

#include <atomic>
#include <gmock/gmock.h>
#include <mutex>
#include <vector>

namespace {

using namespace std::chrono_literals;
using TPoint = std::chrono::steady_clock::time_point;

// SDL as the output's thread sees it. The device's audio callback runs only when a test
// pumps it, so a device that is frozen is one the test stops pumping.
struct TFakeSdl
{
    std::mutex Mutex;
    int InitResult = 0;
    int Devices = 1;
    int OpenFailures = 0; // the next this many opens fail
    SDL_AudioStatus Status = SDL_AUDIO_PLAYING;
    std::atomic<bool> CloseHangs{false};

    // Counts of calls.
    int Inits = 0, Quits = 0, Opens = 0, Closes = 0, Unpauses = 0;
    int TlsCleanups = 0; // the thread's last SDL call
    SDL_AudioSpec Want{};
    SDL_AudioDeviceID Open = 0;
    bool Playing = false;

    // Pumps one buffer through the open device's callback; false if none would run.
    bool Pump(std::vector<float> &Samples)
    {
        SDL_AudioCallback Callback = nullptr;
        void *User = nullptr;
        {
            std::lock_guard L(Mutex);
            if (!Open || !Playing)
                return false;
            Callback = Want.callback;
            User = Want.userdata;
        }
        Samples.assign(Want.samples, 0.0f);
        Callback(User, reinterpret_cast<Uint8 *>(Samples.data()), int(Samples.size() * sizeof(float)));
        return true;
    }
    bool Pump()
    {
        std::vector<float> Samples;
        return Pump(Samples);
    }
};

TFakeSdl *Fake = nullptr;

int SDLCALL FakeInit(Uint32)
{
    std::lock_guard L(Fake->Mutex);
    ++Fake->Inits;
    return Fake->InitResult;
}
void SDLCALL FakeQuit(Uint32)
{
    std::lock_guard L(Fake->Mutex);
    ++Fake->Quits;
}
SDL_AudioDeviceID SDLCALL FakeOpen(const char *, int, const SDL_AudioSpec *Want, SDL_AudioSpec *Have, int)
{
    std::lock_guard L(Fake->Mutex);
    ++Fake->Opens;
    if (Fake->OpenFailures > 0) {
        --Fake->OpenFailures;
        return 0;
    }
    Fake->Want = *Want;
    *Have = *Want;
    Fake->Open = 7;
    Fake->Playing = false;
    return Fake->Open;
}
void SDLCALL FakeClose(SDL_AudioDeviceID)
{
    // A hung server: closing waits for a stream that never drains.
    while (Fake->CloseHangs)
        std::this_thread::yield();
    std::lock_guard L(Fake->Mutex);
    ++Fake->Closes;
    Fake->Open = 0;
    Fake->Playing = false;
}
void SDLCALL FakePause(SDL_AudioDeviceID, int On)
{
    std::lock_guard L(Fake->Mutex);
    Fake->Playing = !On;
    Fake->Unpauses += !On;
}
int SDLCALL FakeDevices(int)
{
    std::lock_guard L(Fake->Mutex);
    return Fake->Devices;
}
const char *SDLCALL FakeError()
{
    return "fake failure";
}
const char *SDLCALL FakeDriver()
{
    return "fake";
}
SDL_AudioStatus SDLCALL FakeStatus(SDL_AudioDeviceID)
{
    std::lock_guard L(Fake->Mutex);
    return Fake->Status;
}
SDL_bool SDLCALL FakeHint(const char *, const char *)
{
    return SDL_TRUE;
}
void SDLCALL FakeTls()
{
    std::lock_guard L(Fake->Mutex);
    ++Fake->TlsCleanups;
}

class SdlToneOutput : public testing::Test
{
protected:
    SdlToneOutput() { Fake = &Sdl; }
    ~SdlToneOutput() override
    {
        Output.reset();
        Fake = nullptr;
    }

    TSdlToneOutput &Make(QString LoadError = {})
    {
        TSdlToneOutput::TOptions O;
        O.RetryMs = 5000;
        O.IdleCloseMs = 3000;
        O.StallMs = 2000;
        O.LoadSdl = [this, LoadError](TSdlApi &Api) {
            ++Loads;
            if (!LoadError.isEmpty())
                return LoadError;
            Api.SDL_InitSubSystem = &FakeInit;
            Api.SDL_QuitSubSystem = &FakeQuit;
            Api.SDL_OpenAudioDevice = &FakeOpen;
            Api.SDL_CloseAudioDevice = &FakeClose;
            Api.SDL_PauseAudioDevice = &FakePause;
            Api.SDL_GetNumAudioDevices = &FakeDevices;
            Api.SDL_GetError = &FakeError;
            Api.SDL_GetCurrentAudioDriver = &FakeDriver;
            Api.SDL_GetAudioDeviceStatus = &FakeStatus;
            Api.SDL_SetHint = &FakeHint;
            Api.SDL_TLSCleanup = &FakeTls;
            return QString();
        };
        O.Now = [this] { return TPoint(std::chrono::milliseconds(NowMs.load())); };
        Output = std::make_unique<TSdlToneOutput>(O);
        return *Output;
    }

    // Moves the simulated clock and lets the output's thread look at it.
    void Advance(int64_t Ms)
    {
        NowMs += Ms;
        Output->Tone(CurrentHz); // any call wakes the thread
        Settle();
    }
    void Tone(double Hz)
    {
        CurrentHz = Hz;
        Output->Tone(Hz);
        Settle();
    }
    void Silence()
    {
        CurrentHz = 0;
        Output->Silence();
        Settle();
    }
    void Retry()
    {
        Output->Retry();
        Settle();
    }
    void Settle() { ASSERT_TRUE(Output->WaitUntilSettled(10s)); }

    int Count(int TFakeSdl::*Field)
    {
        std::lock_guard L(Sdl.Mutex);
        return Sdl.*Field;
    }

    TFakeSdl Sdl;
    std::atomic<int64_t> NowMs{1'000'000};
    std::atomic<int> Loads{0};
    double CurrentHz = 0;
    std::unique_ptr<TSdlToneOutput> Output;
};

// Sign changes of a square wave in Samples: two per period.
int Edges(const std::vector<float> &Samples)
{
    int N = 0;
    for (size_t I = 1; I < Samples.size(); ++I)
        N += (Samples[I] > 0) != (Samples[I - 1] > 0);
    return N;
}

TEST_F(SdlToneOutput, NothingIsLoadedBeforeTheFirstTone)
{
    TSdlToneOutput &Out = Make();
    Out.Silence();
    Settle();
    EXPECT_EQ(Loads, 0);
    EXPECT_TRUE(Out.Usable());
    EXPECT_FALSE(Out.DeviceOpen());
    EXPECT_EQ(Out.Name(), "audio device");
}

TEST_F(SdlToneOutput, FirstToneOpensAPlayingDeviceAndRetunesWithoutReopening)
{
    TSdlToneOutput &Out = Make();
    Tone(1000);
    EXPECT_EQ(Loads, 1);
    EXPECT_TRUE(Out.DeviceOpen());
    EXPECT_TRUE(Out.Usable());
    EXPECT_EQ(Out.Name(), "audio device (SDL driver fake)");
    EXPECT_EQ(Count(&TFakeSdl::Opens), 1);
    EXPECT_EQ(Count(&TFakeSdl::Unpauses), 1);
    EXPECT_EQ(Sdl.Want.channels, 1);
    EXPECT_EQ(Sdl.Want.format, AUDIO_F32SYS);

    std::vector<float> Samples;
    ASSERT_TRUE(Sdl.Pump(Samples));
    const int At1000 = Edges(Samples);
    Tone(2000);
    ASSERT_TRUE(Sdl.Pump(Samples));
    EXPECT_NEAR(Edges(Samples), 2 * At1000, 2) << "the next buffer has the new pitch";
    EXPECT_EQ(Count(&TFakeSdl::Opens), 1);
}

TEST_F(SdlToneOutput, SilenceClosesTheDeviceAndShutsSdlDownAfterTheIdleSpell)
{
    TSdlToneOutput &Out = Make();
    Tone(440);
    Sdl.Pump();
    Silence();
    Advance(1000);
    Sdl.Pump();
    EXPECT_TRUE(Out.DeviceOpen()) << "a short pause keeps the stream";
    Advance(2000);
    EXPECT_FALSE(Out.DeviceOpen());
    EXPECT_EQ(Count(&TFakeSdl::Closes), 1);
    EXPECT_EQ(Count(&TFakeSdl::Quits), 1);
    EXPECT_TRUE(Out.Usable());

    // The next tone opens again at once: no retry interval after a close of our own.
    Tone(440);
    EXPECT_TRUE(Out.DeviceOpen());
    EXPECT_EQ(Count(&TFakeSdl::Inits), 2);
    EXPECT_EQ(Loads, 1) << "the library is loaded once";
}

TEST_F(SdlToneOutput, ToneAgainBeforeTheIdleSpellKeepsTheStream)
{
    TSdlToneOutput &Out = Make();
    Tone(440);
    Silence();
    Sdl.Pump();
    Advance(1500);
    Sdl.Pump();
    Advance(1000);
    Tone(880);
    Sdl.Pump();
    Advance(1500);
    Sdl.Pump();
    Advance(1000);
    EXPECT_TRUE(Out.DeviceOpen());
    EXPECT_TRUE(Out.Usable());
    EXPECT_EQ(Count(&TFakeSdl::Opens), 1);
}

TEST_F(SdlToneOutput, MissingLibraryIsUnusableForTheRestOfTheRun)
{
    TSdlToneOutput &Out = Make(QStringLiteral("libSDL2-2.0.so.0: cannot open shared object file"));
    Tone(440);
    EXPECT_FALSE(Out.Usable());
    EXPECT_FALSE(Out.DeviceOpen());
    NowMs += 60'000;
    Retry();
    Tone(440);
    EXPECT_EQ(Loads, 1);
    EXPECT_FALSE(Out.Usable());
}

TEST_F(SdlToneOutput, NoServerIsLookedForAgainAtMostOncePerRetryInterval)
{
    Sdl.InitResult = -1;
    TSdlToneOutput &Out = Make();
    Tone(440);
    EXPECT_FALSE(Out.Usable());
    EXPECT_EQ(Count(&TFakeSdl::Inits), 1);

    NowMs += 4000;
    Retry();
    Tone(440);
    EXPECT_EQ(Count(&TFakeSdl::Inits), 1) << "within the retry interval";

    // The server has come up meanwhile; the signal has ended.
    Silence();
    Sdl.InitResult = 0;
    NowMs += 1000;
    Retry();
    EXPECT_TRUE(Out.Usable()) << "found by a retry with no tone sounding";
    EXPECT_EQ(Count(&TFakeSdl::Inits), 2);
    EXPECT_FALSE(Out.DeviceOpen());
    EXPECT_EQ(Count(&TFakeSdl::Quits), 1) << "shut down again until a tone comes";
    Tone(440);
    EXPECT_TRUE(Out.DeviceOpen());
}

TEST_F(SdlToneOutput, DriverWithoutDevicesIsNotUsable)
{
    Sdl.Devices = 0;
    TSdlToneOutput &Out = Make();
    Tone(440);
    EXPECT_FALSE(Out.Usable());
    EXPECT_EQ(Count(&TFakeSdl::Opens), 0);
    EXPECT_EQ(Count(&TFakeSdl::Quits), 1);
}

TEST_F(SdlToneOutput, FailedOpenStartsSdlAfreshOnce)
{
    // A server replaced under us: the second start finds the new one.
    Sdl.OpenFailures = 1;
    TSdlToneOutput &Out = Make();
    Tone(440);
    EXPECT_TRUE(Out.DeviceOpen());
    EXPECT_EQ(Count(&TFakeSdl::Opens), 2);
    EXPECT_EQ(Count(&TFakeSdl::Inits), 2);
    // The failure was noted; the open that worked says it is usable again.
    EXPECT_TRUE(Out.Usable());
}

TEST_F(SdlToneOutput, OpenFailingTwiceIsNotUsable)
{
    Sdl.OpenFailures = 2;
    TSdlToneOutput &Out = Make();
    Tone(440);
    EXPECT_FALSE(Out.DeviceOpen());
    EXPECT_FALSE(Out.Usable());
    EXPECT_EQ(Count(&TFakeSdl::Opens), 2);
    EXPECT_EQ(Count(&TFakeSdl::Quits), 2) << "SDL is not left running";
}

TEST_F(SdlToneOutput, FrozenDeviceFailsAfterTheStallTimeAndIsTriedAgainAfterTheRetryInterval)
{
    TSdlToneOutput &Out = Make();
    Tone(440);
    Sdl.Pump();
    Advance(1500);
    Sdl.Pump();
    Advance(1500);
    EXPECT_TRUE(Out.Usable()) << "a callback in every stall time";
    // No more callbacks.
    Advance(1000);
    EXPECT_TRUE(Out.Usable());
    Advance(1000);
    EXPECT_FALSE(Out.Usable());
    EXPECT_FALSE(Out.DeviceOpen());
    EXPECT_EQ(Count(&TFakeSdl::Closes), 1);
    EXPECT_EQ(Count(&TFakeSdl::Quits), 1);

    Advance(4000);
    EXPECT_EQ(Count(&TFakeSdl::Opens), 1) << "within the retry interval";
    Advance(1000);
    EXPECT_TRUE(Out.DeviceOpen()) << "the tone still wanted opens the device again";
    EXPECT_TRUE(Out.Usable());
    EXPECT_EQ(Count(&TFakeSdl::Opens), 2);
}

TEST_F(SdlToneOutput, VanishedDeviceFailsAtOnce)
{
    TSdlToneOutput &Out = Make();
    Tone(440);
    Sdl.Pump();
    {
        std::lock_guard L(Sdl.Mutex);
        Sdl.Status = SDL_AUDIO_STOPPED; // unplugged, or the server went away
    }
    Advance(10);
    EXPECT_FALSE(Out.Usable());
    EXPECT_FALSE(Out.DeviceOpen());
    EXPECT_EQ(Count(&TFakeSdl::Closes), 1);

    {
        std::lock_guard L(Sdl.Mutex);
        Sdl.Status = SDL_AUDIO_PLAYING;
    }
    Tone(440);
    EXPECT_FALSE(Out.DeviceOpen()) << "not looked for again before the retry interval";
    NowMs += 5000;
    Retry();
    EXPECT_TRUE(Out.Usable());
    EXPECT_TRUE(Out.DeviceOpen());
}

TEST_F(SdlToneOutput, HungServerDoesNotHoldUpTheCallerOrTheEnd)
{
    TSdlToneOutput &Out = Make();
    Tone(440);
    Sdl.CloseHangs = true;
    {
        std::lock_guard L(Sdl.Mutex);
        Sdl.Status = SDL_AUDIO_STOPPED;
    }
    Out.Tone(880); // the thread is now stuck closing the device
    // Calls return at once while the thread is stuck.
    Out.Tone(440);
    Out.Silence();
    EXPECT_TRUE(Out.Name().startsWith("audio device"));
    EXPECT_FALSE(Out.WaitUntilSettled(50ms));
    // The end lets the thread go (it waits about a second), then the server recovers.
    Output.reset();
    EXPECT_EQ(Count(&TFakeSdl::TlsCleanups), 0);
    Sdl.CloseHangs = false;
    // The thread let go finishes on its own; the fake must outlive it.
    const auto Deadline = std::chrono::steady_clock::now() + 10s;
    while (Count(&TFakeSdl::TlsCleanups) == 0 && std::chrono::steady_clock::now() < Deadline)
        std::this_thread::yield();
    EXPECT_EQ(Count(&TFakeSdl::TlsCleanups), 1);
}

} // namespace
