// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/AlarmSignal.h"
#include "core/KsCommon.h"
#include "support/FakeSignalTimer.h"
#include "support/RecordingToneOutput.h"

#include <climits>
#include <functional>
#include <gmock/gmock.h>
#include <string>
#include <vector>

using testing::ElementsAreArray;
using testing::IsEmpty;

namespace {

// The signal as the main window hosts it, on simulated milliseconds: the timer fires on
// its rhythm and the host fires events and closes boxes at scripted moments.
class TSignalBench
{
public:
    // Settings and Timer are declared before Signal because it is built from them. Tests change
    // Settings after construction and the signal sees the new values.
    TSoundSettings Settings;
    TFakeSignalTimer Timer;
    TAlarmSignal Signal{Settings, Timer};
    TRecordingToneOutput Output;
    // Timer and Output read this clock through pointers, so a bench must stay where it was built.
    int NowMs = 0;

    TSignalBench()
    {
        Timer.Now = &NowMs;
        Output.Now = &NowMs;
        SetToneOutput(&Output);
    }
    // The tone output is global: clearing it keeps later tests from calling into a destroyed
    // bench, and only one bench can be heard at a time.
    ~TSignalBench() { SetToneOutput(nullptr); }

    // The tick firing an event: the signal unless silent, then the till-closed bit either way.
    void Fire(bool TillClosed, bool Silent = false)
    {
        if (!Silent)
            Signal.StartAlarmSignal();
        // Set after the start, which leaves this bit as it was. A silent event also sets it, and
        // so can turn the direction of a count already running.
        Signal.SoundTillClosed = TillClosed;
    }
    void CloseBox() { Signal.StopAlarmSignal(); }

    // Walks the clock in 50 ms steps up to and including Ms. Script moments must be in ascending
    // order and fall on those steps: an entry at 1210 would never match, and would hold back all
    // the entries after it.
    void RunUntil(int Ms, const std::vector<std::pair<int, std::function<void()>>> &Script = {})
    {
        size_t Next = 0;
        for (; NowMs <= Ms; NowMs += 50) {
            // The timer goes first, so a box closed at the very moment of a step still lets that
            // step sound.
            if (Timer.Due(NowMs))
                Signal.SoundTimerTimer();
            while (Next < Script.size() && Script[Next].first == NowMs)
                Script[Next++].second();
        }
        // The loop leaves the clock one step past the end; this puts it back on the requested
        // moment.
        NowMs = Ms;
    }

    // "500 T2", "1000 T1", "5000 off": what the output was asked for, and when.
    std::vector<std::string> Heard() const
    {
        std::vector<std::string> Lines;
        for (const auto &C : Output.Calls) {
            std::string What = "off";
            // A tone set to 0 is never matched. A frequency that belongs to neither setting is
            // printed as a number, so that a mismatch shows what was really asked for. Exact
            // comparison works because the recorded value and ToneFrequency come from the same
            // calculation.
            if (C.Hz != 0)
                What = Settings.Tone1 && C.Hz == ToneFrequency(Settings.Tone1)   ? "T1"
                       : Settings.Tone2 && C.Hz == ToneFrequency(Settings.Tone2) ? "T2"
                                                                                 : std::to_string(C.Hz);
            Lines.push_back(std::to_string(C.At) + " " + What);
        }
        return Lines;
    }
};

// Tones every 500 ms from From to To inclusive, alternating, starting with First.
std::vector<std::string> Alternating(int From, int To, const std::string &First)
{
    std::vector<std::string> Lines;
    bool IsFirst = true;
    // Alternating(500, 1500, "T2") gives "500 T2", "1000 T1", "1500 T2".
    for (int T = From; T <= To; T += 500, IsFirst = !IsFirst)
        Lines.push_back(std::to_string(T) + " " + (IsFirst ? First : First == "T2" ? "T1" : "T2"));
    return Lines;
}

// Takes the left side by value and extends that copy, so the expected lists below can be written
// as sums.
std::vector<std::string> operator+(std::vector<std::string> A, const std::vector<std::string> &B)
{
    A.insert(A.end(), B.begin(), B.end());
    return A;
}

// The silent actions do not start the signal but still set the till-closed bit.
enum class TAction
{
    Fire,
    FireTillClosed,
    FireSilent,
    FireSilentTillClosed,
    Close
};

// One scripted run. Script times and EndMs are milliseconds, while Duration is in seconds and
// makes two steps per second.
struct TTimelineCase
{
    const char *Name;
    uint16_t Tone1;
    uint16_t Tone2;
    int32_t Duration;
    std::vector<std::pair<int, TAction>> Script;
    int EndMs;
    std::vector<std::string> Expected;
    // No case below overrides these two: every run must end with the count at 0 and the timer off,
    // even when a closing box cut it short in mid-count.
    int32_t EndCount = 0;
    bool EndEnabled = false;
};

// GoogleTest finds this by argument type and prints the case name instead of the raw bytes of the
// struct.
void PrintTo(const TTimelineCase &C, std::ostream *Os)
{
    *Os << C.Name;
}

class AlarmSignalTimeline : public testing::TestWithParam<TTimelineCase>
{
};

TEST_P(AlarmSignalTimeline, PlaysAsScheduled)
{
    const TTimelineCase &C = GetParam();
    TSignalBench B;
    B.Settings.Tone1 = C.Tone1;
    B.Settings.Tone2 = C.Tone2;
    B.Settings.Duration = C.Duration;
    std::vector<std::pair<int, std::function<void()>>> Script;
    for (const auto &[At, Action] : C.Script) {
        // The bench is captured by reference because the script runs inside RunUntil, while the
        // bench is alive. Action is copied under its own name, since C++17 does not allow a
        // structured binding to be captured directly.
        Script.emplace_back(At, [&B, Action = Action] {
            switch (Action) {
            case TAction::Fire:
                B.Fire(false);
                break;
            case TAction::FireTillClosed:
                B.Fire(true);
                break;
            case TAction::FireSilent:
                B.Fire(false, true);
                break;
            case TAction::FireSilentTillClosed:
                B.Fire(true, true);
                break;
            case TAction::Close:
                B.CloseBox();
                break;
            }
        });
    }
    B.RunUntil(C.EndMs, Script);
    EXPECT_THAT(B.Heard(), ElementsAreArray(C.Expected));
    EXPECT_EQ(B.Signal.SoundCount, C.EndCount);
    EXPECT_EQ(B.Timer.Active, C.EndEnabled);
    // However many events came, the rhythm began at most once: at the first firing.
    EXPECT_LE(B.Timer.Starts, 1);
}

using A = TAction;

// A start sets the count to twice the duration. Each step sounds Tone2 on an even count and Tone1
// on an odd one, then counts down, or up when till-closed; reaching 0 ends the signal. Duration 1
// starts at 2: 500 ms plays T2 and leaves 1, 1000 ms plays T1, leaves 0 and silences. Duration 0
// goes to -1 on its first step and so never lands on 0. In SilentEventEndsTillClosed the count
// climbs 2, 3, 4 by 1000 ms, then falls from 1500 ms and reaches 0 at 3000.
INSTANTIATE_TEST_SUITE_P(
    Cases, AlarmSignalTimeline,
    testing::Values(
        // 2d - 1 audible half-seconds, Tone2 first and last; Tone1 is started and cut in the last step.
        TTimelineCase{"Duration5",
                      300,
                      600,
                      5,
                      {{0, A::Fire}, {6000, A::Close}},
                      7000,
                      Alternating(500, 5000, "T2") + std::vector<std::string>{"5000 off"}},
        TTimelineCase{"Duration1",
                      300,
                      600,
                      1,
                      {{0, A::Fire}, {1500, A::Close}},
                      2000,
                      {"500 T2", "1000 T1", "1000 off"}},
        // The counter falls past 0 and never comes back: the box's closing ends it.
        TTimelineCase{"Duration0SoundsTillClosed",
                      300,
                      600,
                      0,
                      {{0, A::Fire}, {3200, A::Close}},
                      4000,
                      Alternating(500, 3000, "T2") + std::vector<std::string>{"3200 off"}},
        TTimelineCase{"NegativeDurationSoundsTillClosed",
                      300,
                      600,
                      -1,
                      {{0, A::Fire}, {1700, A::Close}},
                      2000,
                      Alternating(500, 1500, "T2") + std::vector<std::string>{"1700 off"}},
        TTimelineCase{"TillClosed",
                      300,
                      600,
                      5,
                      {{0, A::FireTillClosed}, {7200, A::Close}},
                      8000,
                      Alternating(500, 7000, "T2") + std::vector<std::string>{"7200 off"}},
        // A zero tone leaves the other one sounding through its steps.
        TTimelineCase{"Tone1Zero",
                      0,
                      600,
                      2,
                      {{0, A::Fire}, {3000, A::Close}},
                      3000,
                      {"500 T2", "1500 T2", "2000 off"}},
        TTimelineCase{"Tone2Zero",
                      300,
                      0,
                      2,
                      {{0, A::Fire}, {3000, A::Close}},
                      3000,
                      {"1000 T1", "2000 T1", "2000 off"}},
        TTimelineCase{"BothTonesZero", 0, 0, 2, {{0, A::Fire}, {3000, A::Close}}, 3000, {"2000 off"}},
        TTimelineCase{
            "ClosedBeforeTheFirstStep", 300, 600, 5, {{0, A::Fire}, {300, A::Close}}, 2000, {"300 off"}},
        TTimelineCase{"ClosedAfterTheEndByCount",
                      300,
                      600,
                      1,
                      {{0, A::Fire}, {4000, A::Close}},
                      5000,
                      {"500 T2", "1000 T1", "1000 off"}},
        TTimelineCase{"SilentEventStartsNothing",
                      300,
                      600,
                      5,
                      {{0, A::FireSilentTillClosed}, {2000, A::Close}},
                      3000,
                      {}},
        // A silent event fired inside the box only changes the direction of the running count.
        TTimelineCase{"SilentEventMakesTheSignalRunTillClosed",
                      300,
                      600,
                      2,
                      {{0, A::Fire}, {1200, A::FireSilentTillClosed}, {4200, A::Close}},
                      5000,
                      Alternating(500, 4000, "T2") + std::vector<std::string>{"4200 off"}},
        TTimelineCase{"SilentEventEndsTillClosed",
                      300,
                      600,
                      1,
                      {{0, A::FireTillClosed}, {1200, A::FireSilent}, {5000, A::Close}},
                      5000,
                      Alternating(500, 3000, "T2") + std::vector<std::string>{"3000 off"}},
        // A second event restarts the count but not the rhythm; its close ends the signal.
        TTimelineCase{"SecondEventTakesOver",
                      300,
                      600,
                      5,
                      {{0, A::Fire}, {1200, A::Fire}, {6500, A::Close}, {7000, A::Close}},
                      7000,
                      Alternating(500, 6000, "T2") + std::vector<std::string>{"6000 off"}},
        TTimelineCase{"TillClosedEventTakesOverAndItsBoxEndsIt",
                      300,
                      600,
                      1,
                      {{0, A::Fire}, {700, A::FireTillClosed}, {3200, A::Close}, {4000, A::Close}},
                      4000,
                      std::vector<std::string>{"500 T2"} + Alternating(1000, 3000, "T2") +
                          std::vector<std::string>{"3200 off"}}),
    [](const testing::TestParamInfo<TTimelineCase> &Info) { return std::string(Info.param.Name); });

TEST(AlarmSignal, StartSetsTheCountAndTheTimerOnly)
{
    TSignalBench B;
    B.Settings.Duration = 7;
    B.Signal.SoundTillClosed = true;
    B.Signal.StartAlarmSignal();
    // Two steps of 500 ms per second: 7 seconds make 14.
    EXPECT_EQ(B.Signal.SoundCount, 14);
    EXPECT_EQ(B.Timer.Interval, 500);
    EXPECT_TRUE(B.Timer.Active);
    // The start must not clear the bit; whoever fires the event sets it afterwards.
    EXPECT_TRUE(B.Signal.SoundTillClosed);
    // The first tone comes with the first timer step, not with the start.
    EXPECT_THAT(B.Output.Calls, IsEmpty());
}

// An idle stop does not even ask for silence. That is why the timelines above show a single "off"
// when a box closes after the signal has ended, or when two boxes close in turn.
TEST(AlarmSignal, StopWhenIdleTouchesNothing)
{
    TSignalBench B;
    B.Signal.StopAlarmSignal();
    EXPECT_THAT(B.Output.Calls, IsEmpty());
    EXPECT_EQ(B.Timer.Starts, 0);
}

// Durations whose milliseconds do not fit in 32 bits come only from a hand-edited file:
// they are taken as the longest (or, negative, the most negative) duration that fits.
TEST(AlarmSignal, OutsizedDurationsAreClampedBeforeTheMultiplication)
{
    // 2147483 seconds is the longest duration whose milliseconds fit: 2147483000 of at most
    // 2147483647, and divided by 500 that is 4294966 steps. One second more would overflow, so
    // 2147484 gives the same count. The negative side mirrors it.
    const std::vector<std::pair<int32_t, int32_t>> Cases = {
        {INT32_MAX, 4294966}, {2147484, 4294966},    {2147483, 4294966}, {60, 120}, {-7, -14},
        {-2147484, -4294966}, {INT32_MIN, -4294966},
    };
    for (const auto &[Duration, Count] : Cases) {
        // A fresh bench for each case, so that no count or running timer carries over.
        TSignalBench B;
        B.Settings.Duration = Duration;
        B.Signal.StartAlarmSignal();
        EXPECT_EQ(B.Signal.SoundCount, Count) << "Duration " << Duration;
    }
}

TEST(AlarmSignal, CounterWrapsInsteadOfOverflowing)
{
    TSignalBench B;
    // The timer is switched on by hand, without a start, so that the count can be placed at the
    // very edge of its range.
    B.Timer.Active = true;
    B.Signal.SoundTillClosed = true;
    B.Signal.SoundCount = INT32_MAX;
    B.Signal.SoundTimerTimer();
    // Signed overflow is undefined in C++, so the step has to wrap explicitly. Counting up from
    // the largest value gives the smallest, and counting down from there returns to the largest.
    EXPECT_EQ(B.Signal.SoundCount, INT32_MIN);
    B.Signal.SoundTillClosed = false;
    B.Signal.SoundTimerTimer();
    EXPECT_EQ(B.Signal.SoundCount, INT32_MAX);
    EXPECT_THAT(B.Heard(), ElementsAreArray({"0 T1", "0 T2"})); // odd, then even (INT32_MIN)
    // Neither step landed on 0, so the signal must still be running.
    EXPECT_TRUE(B.Timer.Active);
}

// The tone primitives over a recording output.
class TonePrimitives : public testing::Test
{
protected:
    void SetUp() override { SetToneOutput(&Output); }
    // Clears the global pointer before the fixture and its output are destroyed.
    void TearDown() override { SetToneOutput(nullptr); }
    TRecordingToneOutput Output;
};

TEST_F(TonePrimitives, ZeroChangesNothing)
{
    ToneOn(600);
    ToneOn(0);
    // Only the first call reached the output: a zero frequency neither sounds nor silences, so the
    // earlier tone goes on. 1193180 / 600 is 1988.6, cut to 1988.
    ASSERT_EQ(Output.Calls.size(), 1u);
    EXPECT_DOUBLE_EQ(Output.Calls[0].Hz, 1193180.0 / 1988);
}

TEST_F(TonePrimitives, FrequencyIsWhatTheTimerDivisorMakes)
{
    // Below 19 Hz the quotient needs more than 16 bits and only its low 16 are used.
    const std::vector<std::pair<int32_t, double>> Cases = {
        {600, 1193180.0 / 1988},           {300, 1193180.0 / 3977},
        {4000, 1193180.0 / 298},           {50, 1193180.0 / 23863},
        {20, 1193180.0 / 59659},           {19, 1193180.0 / 62798},
        {18, 1193180.0 / (66287 - 65536)}, {1, 1193180.0 / (1193180 - 18 * 65536)},
        {65535, 1193180.0 / 18},           {1193181, 1193180.0 / 65536}, // a zero divisor counts as 65536
    };
    // The divisor is the whole part of 1193180 / frequency. For 18 that is 66287, whose low 16
    // bits are 751, so the tone comes out near 1589 Hz instead of 18. For 1193181 the quotient is
    // 0, taken as 65536, which gives about 18.2 Hz. ToneFrequency must agree with what ToneOn
    // sends, because the timelines name tones by comparing the two.
    for (const auto &[Frequency, Hz] : Cases) {
        Output.Calls.clear();
        ToneOn(Frequency);
        ASSERT_EQ(Output.Calls.size(), 1u) << Frequency;
        EXPECT_DOUBLE_EQ(Output.Calls[0].Hz, Hz) << Frequency;
        EXPECT_DOUBLE_EQ(ToneFrequency(Frequency), Hz) << Frequency;
    }
}

TEST_F(TonePrimitives, OffSilences)
{
    ToneOn(300);
    ToneOff();
    ToneOff();
    // The second ToneOff reaches the output too: the primitives do not remember whether a tone is
    // sounding. Skipping a needless silence is left to StopAlarmSignal.
    ASSERT_EQ(Output.Calls.size(), 3u);
    EXPECT_EQ(Output.Calls[1].Hz, 0);
    EXPECT_EQ(Output.Calls[2].Hz, 0);
}

TEST(TonePrimitivesWithoutOutput, DoNothing)
{
    // Does not use the fixture, so it clears the output itself and does not depend on which test
    // ran before.
    SetToneOutput(nullptr);
    ToneOn(600);
    ToneOff();
    EXPECT_EQ(ToneOutput(), nullptr);
}

} // namespace
