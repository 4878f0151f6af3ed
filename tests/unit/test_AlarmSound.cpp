// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/AlarmSignal.h"
#include "core/AlarmSound.h"
#include "core/KsCommon.h"
#include "support/RecordingToneOutput.h"

#include <gmock/gmock.h>
#include <string>
#include <vector>

namespace {

struct TGainCase
{
    int32_t Volume;
    bool FadeIn;
    // Position from the start of the sound, in frames; the table includes one before the start,
    // which must give silence when fading in.
    int64_t Frame;
    float Gain;
};

// At 1000 frames a second the fade lasts 10000 frames.
TEST(SoundGain, VolumeAndFadeTable)
{
    // Volume is a percentage held to 0..100, so 150 gives full gain and -20 none. The fade
    // multiplies it: 40% at frame 5000 of 10000 is 0.4 * 0.5 = 0.2, and from frame 10000 on the
    // volume alone counts.
    const TGainCase Cases[] = {
        {100, false, 0, 1.0f},      {100, false, 123456, 1.0f}, {50, false, 0, 0.5f},
        {0, false, 7, 0.0f},        {150, false, 0, 1.0f},      {-20, false, 0, 0.0f},
        {100, true, 0, 0.0f},       {100, true, 2500, 0.25f},   {100, true, 5000, 0.5f},
        {100, true, 9999, 0.9999f}, {100, true, 10000, 1.0f},   {100, true, 99999, 1.0f},
        {40, true, 5000, 0.2f},     {40, true, 20000, 0.4f},    {100, true, -5, 0.0f},
    };
    for (const TGainCase &C : Cases)
        EXPECT_FLOAT_EQ(SoundGain(C.Volume, C.FadeIn, C.Frame, 1000), C.Gain)
            << C.Volume << "% fade " << C.FadeIn << " frame " << C.Frame;
}

// A file output that records what it is asked and fails on request.
class TFakeFileOutput : public TSoundFileOutput
{
public:
    void Prepare(const QString &Path) override { Calls.push_back("prepare " + Path.toStdString()); }
    void Play(const QString &Path, int32_t Volume, bool FadeIn) override
    {
        Calls.push_back("play " + Path.toStdString() + " " + std::to_string(Volume) +
                        (FadeIn ? " fade" : ""));
    }
    void Stop() override
    {
        Calls.push_back("stop");
        // A failure lasts until the output is stopped, so the next signal can try its file again.
        Fails = false;
    }
    bool Failed() const override { return Fails; }

    std::vector<std::string> Calls;
    bool Fails = false;
};

// Levels are kept apart from the tone calls, so the tests can check both lists but not how the two
// interleave.
class TLevelRecorder : public TRecordingToneOutput
{
public:
    void SetLevel(int32_t Volume, bool FadeIn) override { Levels.push_back({Volume, FadeIn}); }
    std::vector<std::pair<int32_t, bool>> Levels;
};

// Keeps no interval or rhythm: the tests call each step themselves and watch On to see when the
// signal has switched itself off.
class TTimer : public TSignalTimer
{
public:
    void SetInterval(int) override {}
    void SetEnabled(bool Value) override { On = Value; }
    bool Enabled() const override { return On; }
    bool On = false;
};

class AlarmSoundTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetToneOutput(&Tones);
        SetSoundFileOutput(&File);
    }
    void TearDown() override
    {
        // Both outputs are global pointers to members of this fixture and must be cleared before
        // it is destroyed.
        SetToneOutput(nullptr);
        SetSoundFileOutput(nullptr);
    }

    TLevelRecorder Tones;
    TFakeFileOutput File;
    TSoundSettings Settings;
    TTimer Timer;
    // Declared last because it is built from Settings and Timer.
    TAlarmSignal Signal{Settings, Timer};
};

// The file is opened when the signal starts, started at the first step, left playing, and
// stopped where the tones would go off; no tone sounds meanwhile.
TEST_F(AlarmSoundTest, AChosenFilePlaysInPlaceOfTheTones)
{
    Settings.SoundFile = QStringLiteral("/s/wake.ogg");
    Settings.Volume = 70;
    Settings.Duration = 2;
    Signal.StartAlarmSignal();
    EXPECT_THAT(File.Calls, testing::ElementsAre("prepare /s/wake.ogg"));
    // Ends only because the count reaches 0. A till-closed signal or a duration of 0 would keep
    // this loop running.
    while (Timer.On)
        Signal.SoundTimerTimer();
    // Duration 2 makes four steps. Each one asks for the file again with the same arguments, and
    // the last also stops it.
    EXPECT_THAT(File.Calls,
                testing::ElementsAre("prepare /s/wake.ogg", "play /s/wake.ogg 70", "play /s/wake.ogg 70",
                                     "play /s/wake.ogg 70", "play /s/wake.ogg 70", "stop"));
    ASSERT_EQ(Tones.Calls.size(), 1u);
    EXPECT_EQ(Tones.Calls[0].Hz, 0) << "only the tone off of the end";
}

// A file that fails gives the two tones from the next step on, at the chosen level.
TEST_F(AlarmSoundTest, AFileThatFailsFallsBackToTheTones)
{
    Settings.SoundFile = QStringLiteral("/gone.wav");
    Settings.FadeIn = true;
    // Four steps, of which only two are run, so the signal is still going when StopAlarmSignal is
    // called below.
    Settings.Duration = 2;
    Signal.StartAlarmSignal();
    // Set after the start, so the file has been prepared but the first step already finds it
    // failed and never asks to play it.
    File.Fails = true;
    Signal.SoundTimerTimer();
    Signal.SoundTimerTimer();
    EXPECT_THAT(File.Calls, testing::ElementsAre("prepare /gone.wav"));
    ASSERT_EQ(Tones.Calls.size(), 2u);
    // The tones are the default settings: Tone2 at 600 first, then Tone1 at 300.
    EXPECT_EQ(Tones.Calls[0].Hz, ToneFrequency(600));
    EXPECT_EQ(Tones.Calls[1].Hz, ToneFrequency(300));
    EXPECT_THAT(Tones.Levels, testing::Each(std::pair<int32_t, bool>(100, true)));
    Signal.StopAlarmSignal();
    // The file output is stopped even though it never played, which also clears its failure.
    EXPECT_EQ(File.Calls.back(), "stop");
}

// The defaults: the tones exactly as before, at full level, and the file output untouched.
TEST_F(AlarmSoundTest, WithoutAFileOnlyTheTonesSound)
{
    Settings.Duration = 1;
    Signal.StartAlarmSignal();
    while (Timer.On)
        Signal.SoundTimerTimer();
    ASSERT_EQ(Tones.Calls.size(), 3u);
    EXPECT_EQ(Tones.Calls[0].Hz, ToneFrequency(600));
    EXPECT_EQ(Tones.Calls[1].Hz, ToneFrequency(300));
    EXPECT_EQ(Tones.Calls[2].Hz, 0);
    // The level is given once for each tone and not for the silence at the end.
    EXPECT_THAT(Tones.Levels, testing::ElementsAre(std::pair<int32_t, bool>(100, false),
                                                   std::pair<int32_t, bool>(100, false)));
    // No prepare and no play, but the end of the signal stops the file output whether or not a
    // file is chosen.
    EXPECT_THAT(File.Calls, testing::ElementsAre("stop"));
}

} // namespace
