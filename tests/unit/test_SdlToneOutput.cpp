// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/AlarmSound.h"
#include "platform/audio/SdlApi.h"
#include "platform/audio/SdlToneOutput.h"
#include "core/SquareWave.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <gmock/gmock.h>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using TPoint = std::chrono::steady_clock::time_point;

// SDL as the output's thread sees it. The device's audio callback runs only when a test
// pumps it, so a device that is frozen is one the test stops pumping.
struct TFakeSdl
{
    // The fake functions run on the output's thread and the tests on their own, so shared state is
    // read and changed under this lock. CloseHangs is atomic instead, because FakeClose polls it
    // without holding the lock.
    std::mutex Mutex;
    int InitResult = 0;
    int Devices = 1;
    int OpenFailures = 0; // the next this many opens fail
    SDL_AudioStatus Status = SDL_AUDIO_PLAYING;
    std::atomic<bool> CloseHangs{false};

    // Counts of calls.
    int Inits = 0, Quits = 0, Opens = 0, Closes = 0, Unpauses = 0;
    int TlsCleanups = 0; // the thread's last SDL call
    // Copied from the last open that worked; Pump takes the callback, its user pointer and the
    // buffer size from here.
    SDL_AudioSpec Want{};
    // 0 means no device is open, as in SDL, where a valid id is never 0.
    SDL_AudioDeviceID Open = 0;
    bool Playing = false;

    // A machine's drivers by name ("" is SDL's own choice). Empty: one driver, as above,
    // whatever is asked for.
    struct TDriver
    {
        bool Starts = true;
        int Devices = 1;
        int OpenFailures = 0;
    };
    std::map<std::string, TDriver> Drivers;
    std::string Hint;                 // the driver asked for
    std::string Current;              // the driver started
    std::vector<std::string> Started; // every start, in order
    // Null sends the caller to the plain fields above. Otherwise the entry for Current is used,
    // and operator[] would add a working default driver for a name not in the map. Call it with
    // Mutex held.
    TDriver *Driver() { return Drivers.empty() ? nullptr : &Drivers[Current]; }

    // Pumps one buffer through the open device's callback; false if none would run.
    bool Pump(std::vector<float> &Samples)
    {
        // Callback and user pointer are copied under the lock, but the callback runs after it is
        // released and on the test's own thread, so the output's code never runs inside the fake's
        // lock.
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
        // SDL gives the length in bytes, not samples: a mono float buffer of 1024 samples would be
        // passed as 4096.
        Callback(User, reinterpret_cast<Uint8 *>(Samples.data()), int(Samples.size() * sizeof(float)));
        return true;
    }
    // For tests that need only a sign of life from the device, such as those on the stall time.
    bool Pump()
    {
        std::vector<float> Samples;
        return Pump(Samples);
    }
};

// SDL's functions are plain C pointers without an object, so the fakes find their state here. The
// fixture sets it before any output exists and clears it after the output is gone.
TFakeSdl *Fake = nullptr;

int SDLCALL FakeInit(Uint32)
{
    std::lock_guard L(Fake->Mutex);
    ++Fake->Inits;
    if (!Fake->Drivers.empty()) {
        // find, not operator[], so that asking for an unknown driver fails instead of adding one.
        // A failed start returns before Started is extended, so that list holds only drivers that
        // really started.
        const auto It = Fake->Drivers.find(Fake->Hint);
        if (It == Fake->Drivers.end() || !It->second.Starts)
            return -1;
        Fake->Current = Fake->Hint;
        Fake->Started.push_back(Fake->Hint);
        return 0;
    }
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
    // A reference, so the countdown changes the right counter: the started driver's own if the
    // machine has named drivers, otherwise the common one. With 1 the first open fails and the
    // second works.
    int &Failures = Fake->Driver() ? Fake->Driver()->OpenFailures : Fake->OpenFailures;
    if (Failures > 0) {
        --Failures;
        return 0;
    }
    Fake->Want = *Want;
    *Have = *Want;
    Fake->Open = 7;
    // A new SDL device is paused; Pump gives false until FakePause is called with 0.
    Fake->Playing = false;
    return Fake->Open;
}
void SDLCALL FakeClose(SDL_AudioDeviceID)
{
    // A hung server: closing waits for a stream that never drains.
    while (Fake->CloseHangs)
        std::this_thread::yield();
    // Locked only after the wait, so that a test can still read the counters and change Status
    // while the output's thread hangs in here.
    std::lock_guard L(Fake->Mutex);
    ++Fake->Closes;
    Fake->Open = 0;
    Fake->Playing = false;
}
void SDLCALL FakePause(SDL_AudioDeviceID, int On)
{
    std::lock_guard L(Fake->Mutex);
    Fake->Playing = !On;
    // Adds 1 for an unpause (On is 0) and nothing for a pause.
    Fake->Unpauses += !On;
}
int SDLCALL FakeDevices(int)
{
    std::lock_guard L(Fake->Mutex);
    return Fake->Driver() ? Fake->Driver()->Devices : Fake->Devices;
}
const char *SDLCALL FakeError()
{
    return "fake failure";
}
const char *SDLCALL FakeDriver()
{
    std::lock_guard L(Fake->Mutex);
    if (Fake->Drivers.empty())
        return "fake";
    // An empty name is SDL's own choice and gets a visible name here, so that tests can find it in
    // the output's Name(). The pointer is into Current and holds until Current next changes.
    return Fake->Current.empty() ? "sdl-choice" : Fake->Current.c_str();
}
SDL_AudioStatus SDLCALL FakeStatus(SDL_AudioDeviceID)
{
    std::lock_guard L(Fake->Mutex);
    return Fake->Status;
}
SDL_bool SDLCALL FakeHint(const char *Name, const char *Value)
{
    std::lock_guard L(Fake->Mutex);
    // Other hints are accepted and dropped. A null value clears the request, which leaves the
    // choice to SDL.
    if (std::string(Name) == SDL_HINT_AUDIODRIVER)
        Fake->Hint = Value ? Value : "";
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
    // Most tests look at one driver, as a user who names one in SDL_AUDIODRIVER sees it.
    SdlToneOutput()
    {
        Fake = &Sdl;
        m_userDriver = qgetenv("SDL_AUDIODRIVER");
        qputenv("SDL_AUDIODRIVER", "fake");
    }
    ~SdlToneOutput() override
    {
        // The output goes first: its thread may still call the fakes while it shuts down, and they
        // go through Fake.
        Output.reset();
        Fake = nullptr;
        // A null array means the variable was not set, which differs from set but empty, so it is
        // removed again rather than restored as an empty value.
        if (m_userDriver.isNull())
            qunsetenv("SDL_AUDIODRIVER");
        else
            qputenv("SDL_AUDIODRIVER", m_userDriver);
    }
    QByteArray m_userDriver;

    // Builds a fresh output on the fake SDL. A LoadError that is not empty makes loading fail with
    // that text. The three times below are in simulated milliseconds, and the traces in the tests
    // depend on them.
    TSdlToneOutput &Make(QString LoadError = {})
    {
        TSdlToneOutput::TOptions O;
        O.RetryMs = 5000;
        O.IdleCloseMs = 3000;
        O.StallMs = 2000;
        // LoadError is captured by value because the output calls this later, on the first tone,
        // when Make has long returned.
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
        // Read by the output's thread while tests move it, hence the atomic. Spells of seconds
        // pass without real waiting.
        O.Now = [this] { return TPoint(std::chrono::milliseconds(NowMs.load())); };
        Output = std::make_unique<TSdlToneOutput>(O);
        return *Output;
    }

    // Moves the simulated clock and lets the output's thread look at it.
    void Advance(int64_t Ms)
    {
        // The clock moves before the thread is woken, so the thread sees one jump and not the
        // moments between. Repeating CurrentHz keeps the present pitch, or the silence if it is 0.
        // Tests that add to NowMs directly move time without a wake.
        NowMs += Ms;
        Output->Tone(CurrentHz); // any call wakes the thread
        Settle();
    }
    void Tone(double Hz)
    {
        // Kept for Advance, which repeats it.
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
    // The ten seconds are real time and only bound a hang. A failed ASSERT here leaves just this
    // function; the test itself goes on.
    void Settle() { ASSERT_TRUE(Output->WaitUntilSettled(10s)); }

    // Takes a pointer to the counter so that one locked read serves them all.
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
    // Zero counts as not positive, so a silent buffer has no edges. The signs + + - - + give 2.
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
    // Two edges a period, so twice the pitch gives twice the edges; the tolerance of 2 covers
    // buffers that begin or end within a period.
    EXPECT_NEAR(Edges(Samples), 2 * At1000, 2) << "the next buffer has the new pitch";
    EXPECT_EQ(Count(&TFakeSdl::Opens), 1);
}

float Peak(const std::vector<float> &Samples)
{
    float Max = 0;
    for (float S : Samples)
        Max = std::max(Max, std::fabs(S));
    return Max;
}

// The level scales the wave; full level leaves it exactly as made; a fade starts from
// silence at the tone that follows a silence.
TEST_F(SdlToneOutput, LevelScalesTheWaveAndAFadeStartsWithTheTone)
{
    TSdlToneOutput &Out = Make();
    Out.SetLevel(50, false);
    Tone(1000);
    std::vector<float> Samples;
    ASSERT_TRUE(Sdl.Pump(Samples));
    EXPECT_FLOAT_EQ(Peak(Samples), TSquareWave::Level / 2);
    // No tone call follows: a new level reaches the very next buffer of a tone already sounding.
    Out.SetLevel(100, false);
    ASSERT_TRUE(Sdl.Pump(Samples));
    EXPECT_FLOAT_EQ(Peak(Samples), TSquareWave::Level);

    Out.SetLevel(100, true);
    Tone(0);
    // This buffer is rendered silent, so that the tone after it counts as one that follows a
    // silence and the fade begins anew.
    ASSERT_TRUE(Sdl.Pump(Samples));
    Tone(1000);
    ASSERT_TRUE(Sdl.Pump(Samples));
    const float Rate = float(Sdl.Want.freq);
    // The gain grows with the samples played, so the peak is bounded by the gain at the buffer's
    // end. A buffer a tenth as long as the fade may reach a tenth of the full level.
    EXPECT_LE(Peak(Samples), TSquareWave::Level * float(Samples.size()) / (Rate * FadeInSeconds));
    EXPECT_GT(Peak(Samples), 0.0f);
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
    // The silence is now 3000 ms old, exactly IdleCloseMs, and reaching the limit is enough.
    // Usable() staying true below shows that this close is not taken for a failure.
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
    // The tone at 880 Hz came 2500 ms into the silence, short of the 3000. Now 5000 ms have passed
    // since the silence began, so an idle spell that the tone had not ended would have closed the
    // device.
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
    // Twelve retry intervals, so the wait between retries cannot be what keeps the second load
    // from happening.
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
    // Together with the 4000 above this makes exactly 5000 ms since the failed start, the first
    // moment at which a retry may look again.
    NowMs += 1000;
    Retry();
    EXPECT_TRUE(Out.Usable()) << "found by a retry with no tone sounding";
    EXPECT_EQ(Count(&TFakeSdl::Inits), 2);
    EXPECT_FALSE(Out.DeviceOpen());
    // The first start failed and so needs no quit; this one belongs to the successful look.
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
    // The devices are counted before an open is tried. The driver did start, though, so it has to
    // be shut down, hence the one quit below.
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
    // Open fails, SDL is shut down and started again, and the second open works: two of each.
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
    // The last callback ran at 1500 ms, but the thread first saw it when it looked at 3000, and
    // the stall time counts from that look. At 4000 only 1000 ms are gone; at 5000 the full 2000
    // are, and the device fails.
    EXPECT_TRUE(Out.Usable());
    Advance(1000);
    EXPECT_FALSE(Out.Usable());
    EXPECT_FALSE(Out.DeviceOpen());
    EXPECT_EQ(Count(&TFakeSdl::Closes), 1);
    EXPECT_EQ(Count(&TFakeSdl::Quits), 1);

    // The interval counts from the failure: 4000 ms is too early, and the next 1000 make it
    // exactly 5000. No Retry() is needed while a tone is wanted.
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
    // Far below the stall time of 2000 ms, so it is the device's status that fails it and not the
    // missing callbacks.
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
    // A tone is still wanted, so this retry leaves the device open, unlike a retry during silence,
    // which only looks and shuts SDL down again.
    Retry();
    EXPECT_TRUE(Out.Usable());
    EXPECT_TRUE(Out.DeviceOpen());
}

TEST_F(SdlToneOutput, HungServerDoesNotHoldUpTheCallerOrTheEnd)
{
    TSdlToneOutput &Out = Make();
    Tone(440);
    // Set before the status changes, so that the close which follows is certain to hang.
    Sdl.CloseHangs = true;
    {
        std::lock_guard L(Sdl.Mutex);
        Sdl.Status = SDL_AUDIO_STOPPED;
    }
    // Called on the output itself, not through the fixture's Tone(), which would wait ten seconds
    // for a thread that cannot settle.
    Out.Tone(880); // the thread is now stuck closing the device
    // Calls return at once while the thread is stuck.
    Out.Tone(440);
    Out.Silence();
    EXPECT_TRUE(Out.Name().startsWith("audio device"));
    EXPECT_FALSE(Out.WaitUntilSettled(50ms));
    // The end lets the thread go (it waits about a second), then the server recovers.
    Output.reset();
    // Still 0 after the output is destroyed: the thread had not finished and was left behind.
    EXPECT_EQ(Count(&TFakeSdl::TlsCleanups), 0);
    Sdl.CloseHangs = false;
    // The thread let go finishes on its own; the fake must outlive it.
    const auto Deadline = std::chrono::steady_clock::now() + 10s;
    // Without this wait the fixture could clear Fake and destroy Sdl while the thread is still
    // calling them. The deadline turns a thread that never ends into a failed check.
    while (Count(&TFakeSdl::TlsCleanups) == 0 && std::chrono::steady_clock::now() < Deadline)
        std::this_thread::yield();
    EXPECT_EQ(Count(&TFakeSdl::TlsCleanups), 1);
}

} // namespace

// With no driver named by the user, the drivers are tried in turn until one opens a device:
// PipeWire, PulseAudio, ALSA, then SDL's own choice.
TEST_F(SdlToneOutput, DriversAreTriedInOrderUntilOneOpensADevice)
{
    using TDrivers = std::map<std::string, TFakeSdl::TDriver>;
    // The values are Starts, Devices and OpenFailures. 100 failures are more than any case here
    // has opens, so such a device never opens.
    const TFakeSdl::TDriver Works, Missing{false, 0, 0}, NoDevice{true, 0, 0}, OpenFails{true, 1, 100};
    struct
    {
        const char *What;
        TDrivers Machine;
        std::vector<std::string> Started;
        std::string Opened; // empty: none
    } Cases[] = {
        {"PipeWire alone, its PulseAudio server missing, ALSA without a device that opens",
         {{"pipewire", Works}, {"pulseaudio", Missing}, {"alsa", OpenFails}, {"", Works}},
         {"pipewire"},
         "pipewire"},
        {"no PipeWire: PulseAudio", {{"pipewire", Missing}, {"pulseaudio", Works}, {"alsa", Works}}, {"pulseaudio"}, "pulseaudio"},
        {"a driver without devices gives way", {{"pipewire", NoDevice}, {"alsa", Works}}, {"pipewire", "alsa"}, "alsa"},
        {"a device that does not open gives way",
         {{"pipewire", OpenFails}, {"pulseaudio", Works}},
         {"pipewire", "pulseaudio"},
         "pulseaudio"},
        {"SDL's own choice last", {{"alsa", OpenFails}, {"", Works}}, {"alsa", ""}, ""},
        {"nothing opens: started afresh once, then not usable",
         {{"pipewire", OpenFails}, {"", NoDevice}},
         {"pipewire", "", "pipewire", ""},
         "-"},
    };
    // The fixture names a driver for the other tests, and a named driver would be the only one
    // tried. The destructor restores the user's value.
    qunsetenv("SDL_AUDIODRIVER");
    for (auto &C : Cases) {
        SCOPED_TRACE(C.What);
        // All cases share one fake, so the old output must be gone before the machine under it is
        // exchanged.
        Output.reset();
        {
            std::lock_guard L(Sdl.Mutex);
            Sdl.Drivers = C.Machine;
            Sdl.Started.clear();
            Sdl.Current.clear();
        }
        TSdlToneOutput &Out = Make();
        Tone(440);
        // Held to the end of the loop body and no longer: the next case's Output.reset() closes
        // the device through fakes that take the same lock.
        std::lock_guard L(Sdl.Mutex);
        EXPECT_EQ(Sdl.Started, C.Started);
        // "-" marks a case in which nothing opens, because the empty name is itself a driver here,
        // SDL's own choice.
        if (C.Opened == "-") {
            EXPECT_FALSE(Out.DeviceOpen());
            EXPECT_FALSE(Out.Usable());
        } else {
            EXPECT_TRUE(Out.DeviceOpen());
            EXPECT_EQ(Sdl.Current, C.Opened);
            EXPECT_THAT(Out.Name().toStdString(), testing::HasSubstr(C.Opened.empty() ? "sdl-choice" : C.Opened));
        }
    }
}

TEST_F(SdlToneOutput, DriverTheUserNamedIsTheOnlyOneTried)
{
    qputenv("SDL_AUDIODRIVER", "alsa");
    // PipeWire would work if it were asked, so a device that stays closed shows that it was not.
    Sdl.Drivers = {{"pipewire", {}}, {"alsa", {true, 1, 100}}};
    TSdlToneOutput &Out = Make();
    Tone(440);
    EXPECT_FALSE(Out.DeviceOpen());
    std::lock_guard L(Sdl.Mutex);
    EXPECT_EQ(Sdl.Started, (std::vector<std::string>{"alsa", "alsa"})) << "once afresh, never another driver";
}

TEST_F(SdlToneOutput, LostDeviceTriesTheOrderAgain)
{
    qunsetenv("SDL_AUDIODRIVER");
    Sdl.Drivers = {{"pipewire", {}}, {"pulseaudio", {}}};
    TSdlToneOutput &Out = Make();
    Tone(440);
    ASSERT_TRUE(Out.DeviceOpen());
    // The PipeWire server ends; its PulseAudio side is still there.
    {
        std::lock_guard L(Sdl.Mutex);
        Sdl.Status = SDL_AUDIO_STOPPED;
        // Status loses the device that is playing; this makes the next start of the same driver
        // fail, so that the search has to go on to PulseAudio.
        Sdl.Drivers["pipewire"].Starts = false;
    }
    Advance(300);
    EXPECT_FALSE(Out.DeviceOpen());
    {
        std::lock_guard L(Sdl.Mutex);
        // Status is common to all drivers. Left at stopped, it would make the PulseAudio device
        // count as lost too.
        Sdl.Status = SDL_AUDIO_PLAYING;
    }
    Advance(5000);
    EXPECT_TRUE(Out.DeviceOpen());
    EXPECT_TRUE(Out.Usable());
    std::lock_guard L(Sdl.Mutex);
    // PipeWire is asked first again after the loss, but its failed start leaves no entry.
    EXPECT_EQ(Sdl.Started, (std::vector<std::string>{"pipewire", "pulseaudio"}));
    EXPECT_EQ(Sdl.Current, "pulseaudio");
}
