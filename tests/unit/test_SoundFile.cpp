// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/AlarmSound.h"
#include "platform/audio/SdlApi.h"
#include "platform/audio/SdlSoundFileOutput.h"
#include "platform/audio/SoundFileDecoder.h"
#include "support/AsNobody.h"

#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <cmath>
#include <functional>
#include <gmock/gmock.h>
#include <mutex>
#include <sndfile.h>
#include <vector>

using testing::HasSubstr;

namespace {

// A saw of 1000 steps; every value is exact in 16-bit PCM and in float.
float Saw(int64_t Frame, int Channel)
{
    return float((Frame + 250 * Channel) % 1000 - 500) / 32768.0f;
}

// Writes Frames frames of Saw (or of Wave, when given) with libsndfile.
void WriteSound(const QString &Path, int Format, int64_t Frames, int Channels, int Rate,
                const std::function<float(int64_t, int)> &Wave = Saw)
{
    SF_INFO Info{};
    Info.samplerate = Rate;
    Info.channels = Channels;
    Info.format = Format;
    SNDFILE *File = sf_open(QFile::encodeName(Path).constData(), SFM_WRITE, &Info);
    ASSERT_NE(File, nullptr) << sf_strerror(nullptr);
    std::vector<float> Block(size_t(Frames * Channels));
    for (int64_t F = 0; F < Frames; ++F)
        for (int C = 0; C < Channels; ++C)
            Block[size_t(F * Channels + C)] = Wave(F, C);
    ASSERT_EQ(sf_writef_float(File, Block.data(), Frames), Frames);
    sf_close(File);
}

class SoundFileTest : public testing::Test
{
protected:
    QTemporaryDir Dir;
    QString PathOf(const char *Name) const { return Dir.filePath(QString::fromUtf8(Name)); }
};

// Lossless files come back sample for sample, and the end leads straight to the beginning,
// whatever the size of the reads.
TEST_F(SoundFileTest, LosslessFilesDecodeExactlyAndLoop)
{
    struct TCase
    {
        const char *Name;
        int Format;
        int Channels;
    };
    for (const TCase &C : {TCase{"a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2},
                           TCase{"b.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1},
                           TCase{"c.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2}}) {
        SCOPED_TRACE(C.Name);
        const int64_t Frames = 2500;
        WriteSound(PathOf(C.Name), C.Format, Frames, C.Channels, 44100);
        TSoundFileDecoder D;
        ASSERT_EQ(D.Open(PathOf(C.Name)), QString());
        EXPECT_EQ(D.Channels(), C.Channels);
        EXPECT_EQ(D.SampleRate(), 44100);
        EXPECT_EQ(D.Frames(), Frames);
        std::vector<float> Got;
        const int64_t Want = Frames * 5 / 2;
        while (int64_t(Got.size()) < Want * C.Channels) {
            std::vector<float> Chunk(size_t(777 * C.Channels));
            ASSERT_EQ(D.ReadLooped(Chunk.data(), 777), 777u);
            Got.insert(Got.end(), Chunk.begin(), Chunk.end());
        }
        int Wrong = 0;
        for (int64_t F = 0; F < Want; ++F)
            for (int Ch = 0; Ch < C.Channels; ++Ch)
                Wrong += Got[size_t(F * C.Channels + Ch)] != Saw(F % Frames, Ch);
        EXPECT_EQ(Wrong, 0);
    }
}

// Ogg Vorbis is lossy: the length is kept and the loop goes on without a gap of silence.
TEST_F(SoundFileTest, OggVorbisDecodesAndLoops)
{
    const QString Path = PathOf("tone.ogg");
    const auto Sine = [](int64_t F, int) {
        return 0.5f * float(std::sin(2 * M_PI * 441.0 * double(F) / 44100));
    };
    WriteSound(Path, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 2, 44100, Sine);
    TSoundFileDecoder D;
    ASSERT_EQ(D.Open(Path), QString());
    EXPECT_EQ(D.Frames(), 44100);
    std::vector<float> Got(size_t(3 * 44100 * 2));
    ASSERT_EQ(D.ReadLooped(Got.data(), 3 * 44100), size_t(3 * 44100));
    // Every tenth of a second, in each round, holds the tone at about its level.
    for (size_t Start = 0; Start + 4410 * 2 <= Got.size(); Start += 4410 * 2) {
        double Sum = 0;
        for (size_t I = Start; I < Start + 4410 * 2; ++I)
            Sum += double(Got[I]) * Got[I];
        EXPECT_NEAR(std::sqrt(Sum / (4410 * 2)), 0.5 / std::sqrt(2.0), 0.05) << "at sample " << Start;
    }
}

// A file cut off after its header still plays what it holds, over and over.
TEST_F(SoundFileTest, ACutOffFilePlaysWhatItHolds)
{
    const QString Path = PathOf("cut.wav");
    WriteSound(Path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1000, 1, 8000);
    QFile F(Path);
    ASSERT_TRUE(F.resize(44 + 300 * 2));
    EXPECT_EQ(SoundFileProblem(Path), QString());
    TSoundFileDecoder D;
    ASSERT_EQ(D.Open(Path), QString());
    std::vector<float> Got(700);
    ASSERT_EQ(D.ReadLooped(Got.data(), 700), 700u);
    for (int64_t I = 0; I < 700; ++I)
        ASSERT_EQ(Got[size_t(I)], Saw(I % 300, 0)) << I;
}

// What is refused when chosen, and why, in words that go into a message naming the file.
TEST_F(SoundFileTest, RefusalsSayWhy)
{
    QFile Text(PathOf("notes.wav"));
    ASSERT_TRUE(Text.open(QIODevice::WriteOnly));
    Text.write("These are my notes, not a sound.\n");
    Text.close();
    WriteSound(PathOf("empty.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0, 1, 8000);
    // An hour and a second at one frame a second: a long file in a few bytes.
    WriteSound(PathOf("long.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 3601, 1, 1);
    WriteSound(PathOf("hour.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 3600, 1, 1);

    EXPECT_THAT(SoundFileProblem(PathOf("missing.flac")).toStdString(), HasSubstr("does not exist"));
    EXPECT_THAT(SoundFileProblem(Dir.path()).toStdString(), HasSubstr("folder"));
    EXPECT_THAT(SoundFileProblem(PathOf("notes.wav")).toStdString(), HasSubstr("not a sound file"));
    EXPECT_THAT(SoundFileProblem(PathOf("empty.wav")).toStdString(), HasSubstr("no sound"));
    EXPECT_THAT(SoundFileProblem(PathOf("long.wav")).toStdString(),
                HasSubstr("longer than an hour (1 h 0 min)"));
    EXPECT_EQ(SoundFileProblem(PathOf("hour.wav")), QString());
}

TEST_F(SoundFileTest, AFileItsUserMayNotReadIsRefused)
{
    const QString Path = PathOf("private.wav");
    WriteSound(Path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 100, 1, 8000);
    QFile::setPermissions(Dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                          QFile::ReadOther | QFile::ExeOther);
    QFile::setPermissions(Path, QFile::ReadOwner | QFile::WriteOwner);
    const int Status = RunAsNobody([&] { return SoundFileProblem(Path).contains("cannot be read") ? 0 : 1; });
    ASSERT_NE(Status, NobodyUnreachable);
    EXPECT_EQ(Status, 0);
}

// The device is a fake whose callback the test calls; SDL's real audio stream converts.
struct TFakeDevice
{
    std::mutex Mutex;
    SDL_AudioCallback Callback = nullptr;
    void *User = nullptr;
    bool Paused = true;
    int Opens = 0, Closes = 0, Inits = 0, Quits = 0;
    int Rate = 48000;
    int Channels = 2;
    bool NoDevice = false;
} *Device = nullptr;

int FakeInit(Uint32)
{
    ++Device->Inits;
    return 0;
}
void FakeQuit(Uint32)
{
    ++Device->Quits;
}
int FakeDevices(int)
{
    return Device->NoDevice ? 0 : 1;
}
SDL_AudioDeviceID FakeOpen(const char *, int, const SDL_AudioSpec *Want, SDL_AudioSpec *Have, int)
{
    std::lock_guard L(Device->Mutex);
    *Have = *Want;
    Have->freq = Device->Rate;
    Have->channels = Uint8(Device->Channels);
    Device->Callback = Want->callback;
    Device->User = Want->userdata;
    Device->Paused = true;
    ++Device->Opens;
    return 7;
}
void FakeClose(SDL_AudioDeviceID)
{
    std::lock_guard L(Device->Mutex);
    Device->Callback = nullptr;
    ++Device->Closes;
}
void FakePause(SDL_AudioDeviceID, int Pause)
{
    std::lock_guard L(Device->Mutex);
    Device->Paused = Pause != 0;
}
SDL_AudioStatus FakeStatus(SDL_AudioDeviceID)
{
    return Device->Paused ? SDL_AUDIO_PAUSED : SDL_AUDIO_PLAYING;
}

class SoundFileOutputTest : public SoundFileTest
{
protected:
    void SetUp() override
    {
        Device = &Fake;
        TSdlSoundFileOutput::TOptions O;
        O.BufferSamples = 512;
        O.LoadSdl = [](TSdlApi &Api) {
            if (QString Why = Api.Load(); !Why.isEmpty())
                return Why;
            Api.SDL_InitSubSystem = &FakeInit;
            Api.SDL_QuitSubSystem = &FakeQuit;
            Api.SDL_GetNumAudioDevices = &FakeDevices;
            Api.SDL_OpenAudioDevice = &FakeOpen;
            Api.SDL_CloseAudioDevice = &FakeClose;
            Api.SDL_PauseAudioDevice = &FakePause;
            Api.SDL_GetAudioDeviceStatus = &FakeStatus;
            return QString();
        };
        Output = std::make_unique<TSdlSoundFileOutput>(O);
    }
    void TearDown() override
    {
        Output.reset();
        Device = nullptr;
    }
    void Settle() { ASSERT_TRUE(Output->WaitUntilSettled(std::chrono::seconds(5))); }
    // What the device would play next: Frames frames, asked for as the device does.
    std::vector<float> Pull(int Frames)
    {
        std::vector<float> Out(size_t(Frames * Fake.Channels));
        std::lock_guard L(Fake.Mutex);
        if (Fake.Callback && !Fake.Paused)
            Fake.Callback(Fake.User, reinterpret_cast<Uint8 *>(Out.data()), int(Out.size() * sizeof(float)));
        return Out;
    }

    TFakeDevice Fake;
    std::unique_ptr<TSdlSoundFileOutput> Output;
};

// Prepared, the file is open and read ahead but no device is; Play opens the device and
// starts the file from the beginning, looping, at the chosen level; Stop closes everything.
TEST_F(SoundFileOutputTest, PlaysTheFileLoopingAtItsLevel)
{
    const QString Path = PathOf("saw.wav");
    WriteSound(Path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1500, 2, 48000);
    Output->Prepare(Path);
    Settle();
    EXPECT_FALSE(Output->DeviceOpen());
    EXPECT_EQ(Fake.Opens, 0);
    EXPECT_FALSE(Output->Failed());

    Output->Play(Path, 50, false);
    Settle();
    std::vector<float> Got;
    for (int I = 0; I < 8; ++I) {
        const std::vector<float> Part = Pull(512);
        Got.insert(Got.end(), Part.begin(), Part.end());
        Output->Play(Path, 50, false); // a later step: it goes on
        Settle();
    }
    int Wrong = 0;
    for (int64_t F = 0; F < 8 * 512; ++F)
        for (int C = 0; C < 2; ++C)
            Wrong += Got[size_t(F * 2 + C)] != 0.5f * Saw(F % 1500, C);
    EXPECT_EQ(Wrong, 0);
    EXPECT_EQ(Output->FramesPlayed(), 8 * 512);

    Output->Stop();
    Settle();
    EXPECT_FALSE(Output->DeviceOpen());
    EXPECT_EQ(Fake.Opens, 1);
    EXPECT_EQ(Fake.Closes, 1);
    EXPECT_EQ(Fake.Inits, Fake.Quits) << "SDL's audio is shut down between alarms";
}

// A fade rises from silence along the gain's table; another rate and channel count are
// converted by the stream (mono 24 kHz to stereo 48 kHz doubles each frame).
TEST_F(SoundFileOutputTest, FadesInAndConvertsToTheDevice)
{
    const QString Path = PathOf("dc.wav");
    WriteSound(Path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 24000 * 2, 1, 24000, [](int64_t, int) { return 0.5f; });
    Output->Play(Path, 100, true);
    Settle();
    std::vector<float> Got;
    for (int I = 0; I < 40; ++I) {
        const std::vector<float> Part = Pull(1200);
        Got.insert(Got.end(), Part.begin(), Part.end());
        Output->Play(Path, 100, true);
        Settle();
    }
    // Past the resampler's first samples, each frame is the level times the fade's gain.
    for (int64_t F : {4800, 12000, 24000, 47000}) {
        EXPECT_NEAR(Got[size_t(F * 2)], 0.5f * SoundGain(100, true, F, 48000), 0.01) << F;
        EXPECT_NEAR(Got[size_t(F * 2 + 1)], Got[size_t(F * 2)], 1e-6) << F;
    }
    EXPECT_LT(Got[2 * 100], Got[2 * 24000]);
}

// Missing files and missing devices show as a failure, each once per signal; a Stop clears it.
TEST_F(SoundFileOutputTest, FailuresAreSeenAndClearedByStop)
{
    Output->Prepare(PathOf("gone.ogg"));
    Settle();
    EXPECT_TRUE(Output->Failed());
    EXPECT_EQ(Fake.Opens, 0);
    Output->Stop();
    EXPECT_FALSE(Output->Failed());

    const QString Path = PathOf("ok.wav");
    WriteSound(Path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 100, 1, 8000);
    Fake.NoDevice = true;
    Output->Play(Path, 100, false);
    Settle();
    EXPECT_TRUE(Output->Failed());
    EXPECT_FALSE(Output->DeviceOpen());
    EXPECT_EQ(Fake.Inits, Fake.Quits);
}

} // namespace
