// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/KsCommon.h"
#include "core/SquareWave.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <gmock/gmock.h>
#include <vector>

namespace {

constexpr int Rate = 48000;
constexpr size_t Buffer = 512;
// The level as a 16-bit amplitude, left unrounded; comparisons with real samples therefore allow a
// difference of 1.
const double Peak = TSquareWave::Level * 32767.0;

// Fills Count samples in device-sized buffers.
std::vector<int16_t> Play(TSquareWave &Wave, size_t Count)
{
    std::vector<int16_t> Out(Count);
    // The last buffer may be short: 4000 samples are seven of 512 and one of 416. The wave carries
    // its phase from one Fill to the next, so the joins must not show.
    for (size_t At = 0; At < Count; At += Buffer)
        Wave.Fill(Out.data() + At, std::min(Buffer, Count - At));
    return Out;
}

// Moments (in samples) where the wave crosses zero, by linear interpolation; Rising picks
// one direction, otherwise both.
std::vector<double> Crossings(const std::vector<int16_t> &S, bool RisingOnly)
{
    std::vector<double> At;
    for (size_t I = 1; I < S.size(); ++I) {
        const double A = S[I - 1], B = S[I];
        // The earlier sample must be non-zero while the later one may be zero. A crossing that
        // lands on a zero sample is counted once, and a tone starting out of silence adds none.
        const bool Rising = A < 0 && B >= 0;
        const bool Falling = A > 0 && B <= 0;
        // From -100 to 300 the fraction is -100 / -400, a quarter of the way to the later sample.
        // The signs differ or B is zero, so A - B is never zero.
        if (Rising || (!RisingOnly && Falling))
            At.push_back(double(I - 1) + A / (A - B));
    }
    return At;
}

// N rising edges enclose N - 1 periods: edges at 10, 90 and 170 give 2 * 48000 / 160 = 600 Hz.
// Fewer than two edges enclose no period and give 0. It assumes Rate, so waves made at another
// rate need their own sum.
double MeasuredHz(const std::vector<int16_t> &S)
{
    const std::vector<double> Rising = Crossings(S, true);
    if (Rising.size() < 2)
        return 0;
    return double(Rising.size() - 1) * Rate / (Rising.back() - Rising.front());
}

// Longest run of samples too quiet to be part of a square wave at full level.
int LongestQuietRun(const std::vector<int16_t> &S)
{
    int Run = 0, Longest = 0;
    for (int16_t V : S) {
        Run = std::abs(V) < Peak / 2 ? Run + 1 : 0;
        Longest = std::max(Longest, Run);
    }
    return Longest;
}

class SquareWaveFrequency : public testing::TestWithParam<int32_t>
{
};

TEST_P(SquareWaveFrequency, MatchesTheSpeakerTimer)
{
    const double Hz = ToneFrequency(GetParam());
    TSquareWave Wave(Rate);
    Wave.SetFrequency(Hz);
    const std::vector<int16_t> S = Play(Wave, Rate);
    EXPECT_NEAR(MeasuredHz(S), Hz, Hz * 0.001);
    const auto [Lo, Hi] = std::minmax_element(S.begin(), S.end());
    EXPECT_NEAR(*Hi, Peak, 1.0);
    EXPECT_NEAR(*Lo, -Peak, 1.0);
    // One quiet sample is allowed, as an edge may pass through a value near zero; two in a row
    // would be a gap.
    EXPECT_LE(LongestQuietRun(S), 1);
}

INSTANTIATE_TEST_SUITE_P(Tones, SquareWaveFrequency, testing::Values(50, 300, 600, 4000, 20));

TEST(SquareWave, RetuneKeepsThePhaseWithoutGapOrExtraEdge)
{
    const double High = ToneFrequency(600), Low = ToneFrequency(300);
    // Half-cycles in samples: 40 for exactly 600 Hz and 80 for 300 Hz.
    const double HighHalf = Rate / High / 2, LowHalf = Rate / Low / 2;
    // Retune at every point of a high half-cycle and beyond.
    for (size_t Before = 1000; Before < 1000 + 90; Before += 3) {
        TSquareWave Wave(Rate);
        Wave.SetFrequency(High);
        std::vector<int16_t> S = Play(Wave, Before);
        Wave.SetFrequency(Low);
        const std::vector<int16_t> After = Play(Wave, 4000);
        S.insert(S.end(), After.begin(), After.end());

        EXPECT_LE(LongestQuietRun(S), 1) << Before;
        const std::vector<double> Edges = Crossings(S, false);
        ASSERT_GT(Edges.size(), 10u);
        for (size_t I = 1; I < Edges.size(); ++I) {
            // The half-cycle in which the retune falls is a mix of both lengths. Halfway through
            // one of 40 samples, 20 are spent and half of 80 remains, making 60, which lies within
            // both limits.
            const double Gap = Edges[I] - Edges[I - 1];
            EXPECT_GE(Gap, HighHalf - 1) << Before << " edge " << I; // no doubled edge
            EXPECT_LE(Gap, LowHalf + 1) << Before << " edge " << I;  // no stretched or missing one
        }
        // The last half-cycle must have the new length alone, or the retune never took hold.
        EXPECT_NEAR(Edges.back() - Edges[Edges.size() - 2], LowHalf, 1);
    }
}

TEST(SquareWave, StartAndStopStepAtMostHalfAnEdge)
{
    // An edge inside the tone swings by twice Peak, while going between zero and either level
    // takes Peak; the 1 covers rounding.
    const double Half = Peak + 1;
    for (size_t Length = 1; Length < 120; Length += 7) {
        TSquareWave Wave(Rate);
        std::vector<int16_t> S = Play(Wave, 10);
        Wave.SetFrequency(ToneFrequency(600));
        const std::vector<int16_t> Tone = Play(Wave, Length);
        Wave.SetFrequency(0);
        const std::vector<int16_t> After = Play(Wave, Buffer);
        S.insert(S.end(), Tone.begin(), Tone.end());
        S.insert(S.end(), After.begin(), After.end());
        for (size_t I = 1; I < S.size(); ++I) {
            // Inside the tone an edge is a full swing; at the ends only half of one.
            const bool AtAnEnd = I <= 11 || I >= 10 + Length;
            // The tone occupies indexes 10 to 9 + Length. With Length 8, steps up to 11 and from
            // 18 on are checked, and those between may be full edges.
            if (AtAnEnd) {
                EXPECT_LE(std::abs(S[I] - S[I - 1]), Half) << Length << " at " << I;
            }
        }
        EXPECT_TRUE(std::all_of(After.begin(), After.end(), [](int16_t V) { return V == 0; }));
        EXPECT_EQ(Wave.Frequency(), 0);
    }
}

TEST(SquareWave, StopSilencesFromTheNextSample)
{
    TSquareWave Wave(Rate);
    Wave.SetFrequency(ToneFrequency(300));
    Play(Wave, 777);
    Wave.SetFrequency(0);
    float Out[Buffer];
    // Filled with ones so that the check passes only if Fill writes the silence itself.
    std::fill(std::begin(Out), std::end(Out), 1.0f);
    Wave.Fill(Out, Buffer);
    EXPECT_TRUE(std::all_of(std::begin(Out), std::end(Out), [](float V) { return V == 0.0f; }));
}

TEST(SquareWave, FloatAndIntegerBuffersCarryTheSameWave)
{
    // Two generators, because each Fill moves the phase on; a single one would put different
    // stretches of the wave into the two buffers.
    TSquareWave A(Rate), B(Rate);
    A.SetFrequency(ToneFrequency(4000));
    B.SetFrequency(ToneFrequency(4000));
    std::vector<float> F(2000);
    std::vector<int16_t> I(2000);
    A.Fill(F.data(), F.size());
    B.Fill(I.data(), I.size());
    for (size_t K = 0; K < F.size(); ++K) {
        ASSERT_LE(std::abs(F[K]), TSquareWave::Level + 1e-6f);
        // The match is exact, with halves rounded away from zero: 0.5 becomes 16383.5 and then
        // 16384.
        ASSERT_EQ(I[K], std::lround(F[K] * 32767.0f)) << K;
    }
}

TEST(SquareWave, ToneTooHighToReproduceIsSilent)
{
    // 65535 Hz in the settings file makes a 66 kHz tone: unheard, so no aliases either.
    TSquareWave Wave(Rate);
    Wave.SetFrequency(ToneFrequency(65535));
    // The tone lies above half the sample rate, 24000 Hz, the highest frequency these samples can
    // represent.
    const std::vector<int16_t> S = Play(Wave, 4800);
    EXPECT_TRUE(std::all_of(S.begin(), S.end(), [](int16_t V) { return V == 0; }));
    // A retune back down starts sounding at once.
    Wave.SetFrequency(ToneFrequency(600));
    EXPECT_NEAR(MeasuredHz(Play(Wave, Rate)), ToneFrequency(600), 0.6);
}

TEST(SquareWave, OtherSampleRatesKeepTheFrequency)
{
    for (int R : {44100, 22050, 96000}) {
        TSquareWave Wave(R);
        Wave.SetFrequency(ToneFrequency(600));
        // One second at the rate under test, filled in a single call instead of device-sized
        // buffers.
        std::vector<int16_t> S(static_cast<size_t>(R));
        Wave.Fill(S.data(), S.size());
        const std::vector<double> Rising = Crossings(S, true);
        const double Hz = double(Rising.size() - 1) * R / (Rising.back() - Rising.front());
        EXPECT_NEAR(Hz, ToneFrequency(600), 0.6) << R;
    }
}

} // namespace
