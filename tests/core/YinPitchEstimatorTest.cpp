/*
 * Tests YinPitchEstimator on whole windows of generated tones, noise and broken input, and tests
 * its static steps on hand-built curves. The estimate path works like this: the sample rate sets a
 * period range, window RMS is checked against a silence gate, and a difference curve is normalised
 * to c. choosePeriod then picks a lag in minTau..maxTau, and refinement turns that lag into a
 * fractional period. A reading of 0 Hz means no pitch. Hand-built curves hold lags 0..maxTau plus
 * one lag past the range, because refinement at maxTau reads c[period + 1].
 */
#include "YinPitchEstimator.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
    constexpr int windowLength = YinPitchEstimator::windowLength;

    // Uses a fresh estimator in its default form for every window, so no reading depends on an
    // earlier one.
    float estimateWindow (const std::vector<float>& window, double sampleRate)
    {
        YinPitchEstimator estimator;
        return estimator.estimate (window.data(), sampleRate);
    }

    // Multiplies every sample by targetRms / rms. The window's RMS then lands on the target up to
    // float rounding. Only sines, whose RMS is not zero, are passed in.
    std::vector<float> scaledToRms (std::vector<float> window, float targetRms)
    {
        const float rms = YinPitchEstimator::windowRms (window.data());

        for (auto& s : window)
            s *= targetRms / rms;

        return window;
    }
}

//==============================================================================
struct RangeCase
{
    double sampleRate;
    int minTau;
    int maxTau;
};

class PeriodRangeTest : public testing::TestWithParam<RangeCase>
{};

TEST_P (PeriodRangeTest, MatchesTheRatesTable)
{
    const auto expected = GetParam();
    const auto range = YinPitchEstimator::periodRangeFor (expected.sampleRate);

    EXPECT_TRUE (range.isValid());
    EXPECT_EQ (range.minTau, expected.minTau);
    EXPECT_EQ (range.maxTau, expected.maxTau);
}

// The expected lags match the rate divided by 55 Hz (maxTau) and by 1300 Hz (minTau), rounded
// down. For example, 44100 gives 801.8 → 801 and 33.9 → 33. maxTau stops at 2048 from 55 × 2048 Hz
// upward, and at 110 Hz both ends are 2.
INSTANTIATE_TEST_SUITE_P (Rates, PeriodRangeTest, testing::Values (RangeCase { 44100.0, 33, 801 }, RangeCase { 48000.0, 36, 872 }, RangeCase { 96000.0, 73, 1745 }, RangeCase { 55.0 * 2048.0, 86, 2048 }, RangeCase { 192000.0, 147, 2048 }, RangeCase { 110.0, 2, 2 }, RangeCase { 1300.0 * 2049.0 - 1.0, 2048, 2048 }),
                          [] (const auto& paramInfo) { return "rate" + std::to_string ((long long) paramInfo.param.sampleRate); });

TEST (PeriodRange, RatesThatLeaveNoPeriodAreInvalid)
{
    // Each of these rates leaves no lag. Below 110 Hz, maxTau falls under 2. At 1300 × 2049 Hz,
    // minTau would be 2049, past the 2048 cap. Non-finite rates must also come out invalid.
    for (double rate : { 0.0, -44100.0, 50.0, 109.99, 1300.0 * 2049.0, 1.0e12,
                         std::numeric_limits<double>::infinity(),
                         -std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::quiet_NaN() })
    {
        SCOPED_TRACE (rate);
        EXPECT_FALSE (YinPitchEstimator::periodRangeFor (rate).isValid());
    }
}

TEST (YinEstimate, UnusableSampleRatesGiveNoPitch)
{
    const auto window = Signals::sine (440.0, 44100.0, windowLength);

    // The window holds a clean tone, yet every rate gives 0. This includes 100 Hz, which is just
    // under the 110 Hz needed to leave lag 2.
    for (double rate : { 0.0, -48000.0, 100.0, 1300.0 * 2049.0, 1.0e9,
                         std::numeric_limits<double>::quiet_NaN(),
                         std::numeric_limits<double>::infinity() })
    {
        SCOPED_TRACE (rate);
        EXPECT_EQ (estimateWindow (window, rate), 0.0f);
    }
}

//==============================================================================
TEST (YinEstimate, SineWithWholePeriodIsExact)
{
    // 100 Hz at 44100 Hz: a period of exactly 441 samples.
    EXPECT_NEAR (estimateWindow (Signals::sine (100.0, 44100.0, windowLength), 44100.0), 100.0, 0.001);
}

struct SineCase
{
    double frequencyHz;
    double sampleRate;
    double tolerance;
};

class SineAccuracyTest : public testing::TestWithParam<SineCase>
{};

TEST_P (SineAccuracyTest, FindsTheFrequency)
{
    const auto c = GetParam();
    const auto window = Signals::sine (c.frequencyHz, c.sampleRate, windowLength, 0.5, 123.25);
    EXPECT_NEAR (estimateWindow (window, c.sampleRate), c.frequencyHz, c.tolerance);
}

// The cases reach toward both ends of each range. 82.41 Hz at 44.1 kHz is a period of 535 samples,
// 1046.5 Hz at 96 kHz is 91.7 samples, and 110 Hz at 192 kHz is 1745 samples.
INSTANTIATE_TEST_SUITE_P (AcrossTheRange, SineAccuracyTest, testing::Values (SineCase { 440.0, 44100.0, 0.05 }, SineCase { 82.41, 44100.0, 0.05 }, SineCase { 196.0, 48000.0, 0.05 }, SineCase { 329.63, 48000.0, 0.05 }, SineCase { 440.0, 96000.0, 0.05 }, SineCase { 1046.5, 96000.0, 0.1 }, SineCase { 110.0, 192000.0, 0.05 }, SineCase { 880.0, 192000.0, 0.05 }),
                          [] (const auto& paramInfo) {
                              return std::to_string ((int) std::lround (paramInfo.param.frequencyHz * 100)) + "cHz_at_"
                                     + std::to_string ((int) paramInfo.param.sampleRate);
                          });

TEST (YinEstimate, PeriodJustBeyondTheLongestIsRefinedPastMaxTau)
{
    // 55 Hz is a period of 801.8 samples, just past maxTau 801: the lag
    // beyond the range puts the vertex past it.
    const float reading = estimateWindow (Signals::sine (55.0, 44100.0, windowLength), 44100.0);
    // 44100 / 801 ≈ 55.06 Hz is the frequency of a period of exactly maxTau. A reading below it
    // means the refined period lies past 801.
    EXPECT_LT (reading, 44100.0f / 801.0f);
    EXPECT_NEAR (reading, 55.0, 0.02);
}

TEST (YinEstimate, PeriodMoreThanASampleBelowTheShortestIsNoPitch)
{
    // 1400 Hz is a period of 31.5 samples, below minTau 33 by more than a
    // sample, where c[33] is already below the threshold.
    EXPECT_EQ (estimateWindow (Signals::sine (1400.0, 44100.0, windowLength), 44100.0), 0.0f);
}

TEST (YinEstimate, LongestPeriodIsCappedAtHighRates)
{
    // 90 Hz at 192 kHz would need a period of 2133 samples, far past the
    // cap; 94 Hz is a period of 2042.6, inside it.
    EXPECT_EQ (estimateWindow (Signals::sine (90.0, 192000.0, windowLength), 192000.0), 0.0f);
    EXPECT_NEAR (estimateWindow (Signals::sine (94.0, 192000.0, windowLength), 192000.0), 94.0, 0.05);
}

//==============================================================================
TEST (YinEstimate, SilenceGateSitsAt0_0012)
{
    const auto sine = Signals::sine (440.0, 44100.0, windowLength);

    const auto below = scaledToRms (sine, 0.00119f);
    const auto above = scaledToRms (sine, 0.00121f);
    // These asserts confirm that the float rescaling really landed on each side of the gate before
    // the estimate is judged.
    ASSERT_LT (YinPitchEstimator::windowRms (below.data()), YinPitchEstimator::silenceGate);
    ASSERT_GE (YinPitchEstimator::windowRms (above.data()), YinPitchEstimator::silenceGate);

    EXPECT_EQ (estimateWindow (below, 44100.0), 0.0f);
    EXPECT_NEAR (estimateWindow (above, 44100.0), 440.0, 0.05);
}

TEST (YinEstimate, UnpitchedWindowsGiveNoPitch)
{
    // The all-zero window falls under the gate. The constant window has an RMS of 0.3, well above
    // the gate, and must still give no pitch.
    EXPECT_EQ (estimateWindow (std::vector<float> (windowLength, 0.0f), 44100.0), 0.0f);
    EXPECT_EQ (estimateWindow (std::vector<float> (windowLength, 0.3f), 44100.0), 0.0f) << "constant input";

    for (unsigned seed : { 1u, 2u, 3u })
        EXPECT_EQ (estimateWindow (Signals::whiteNoise (windowLength, 0.5f, seed), 48000.0), 0.0f) << "seed " << seed;
}

TEST (YinEstimate, WindowsWithNonFiniteOrHugeSamplesGiveNoPitch)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    // A single bad sample at index 2000 of a clean 440 Hz window must be enough to give 0. Both
    // finite values overflow float when squared: (1.0e20)² is 1.0e40, past float's largest value
    // of about 3.4e38.
    for (float bad : { nan, inf, -inf, 1.0e30f, -1.0e20f })
    {
        SCOPED_TRACE (bad);
        auto window = Signals::sine (440.0, 44100.0, windowLength);
        window[2000] = bad;
        EXPECT_EQ (estimateWindow (window, 44100.0), 0.0f);
    }

    // Samples small enough to square, but whose sums would overflow single
    // precision in the difference function.
    EXPECT_EQ (estimateWindow (Signals::sine (440.0, 44100.0, windowLength, 1.0e18), 44100.0), 0.0f);

    // Loud, but far inside what single precision can sum.
    EXPECT_NEAR (estimateWindow (Signals::sine (440.0, 44100.0, windowLength, 1.0e12), 44100.0), 440.0f, 0.05f);
}

//==============================================================================
// The tie rules, on hand-made normalised curves.
namespace
{
    // minTau is 2 and maxTau is 10. The curves also carry lag 11, one past maxTau.
    constexpr YinPitchEstimator::PeriodRange smallRange { 2, 10 };

    /** Lags 0..maxTau and the one past the range. */
    std::vector<float> flatCurve (float value)
    {
        return std::vector<float> (12, value);
    }
}

TEST (YinChoosePeriod, ThresholdIsStrict)
{
    auto c = flatCurve (0.5f);
    c[4] = 0.14f; // equal to the threshold: no walk starts here
    c[7] = 0.139f;
    c[8] = 0.12f;
    c[9] = 0.12f; // equal neighbour ends the walk

    // Lag 4 equals the threshold and is skipped. The walk starts at 7 (0.139) and steps down to 8
    // (0.12). It does not step to 9, whose value is equal, so the result is 8.
    EXPECT_EQ (YinPitchEstimator::choosePeriod (c.data(), smallRange), 8);
}

TEST (YinChoosePeriod, WalkGoesDownToTheLocalMinimum)
{
    auto c = flatCurve (0.5f);
    c[3] = 0.13f;
    c[4] = 0.05f;
    c[5] = 0.01f;
    c[6] = 0.02f;
    c[7] = 0.001f; // a deeper dip past the local minimum is not reached

    // The walk starts at 3, the first lag below 0.14. It steps down through 4 to 5, then stops at
    // 6 because 0.02 > 0.01.
    EXPECT_EQ (YinPitchEstimator::choosePeriod (c.data(), smallRange), 5);
}

TEST (YinChoosePeriod, WalkStopsAtMaxTau)
{
    auto c = flatCurve (0.5f);
    c[9] = 0.1f;
    c[10] = 0.05f;

    EXPECT_EQ (YinPitchEstimator::choosePeriod (c.data(), smallRange), 10);
}

TEST (YinChoosePeriod, FallbackTakesTheFirstMinimumAndRejectsAbove0_26)
{
    auto c = flatCurve (0.5f);
    c[4] = 0.26f;
    c[8] = 0.26f;
    // No lag is below 0.14, so the smallest value in range is taken. Of two equal minima, the
    // earlier one (4) wins, and it is accepted when it is at most 0.26.
    EXPECT_EQ (YinPitchEstimator::choosePeriod (c.data(), smallRange), 4) << "exactly 0.26 is accepted";

    c[4] = 0.2600001f;
    c[8] = 0.2600001f;
    EXPECT_EQ (YinPitchEstimator::choosePeriod (c.data(), smallRange), 0) << "0.2600001 is rejected";

    auto belowRange = flatCurve (0.5f);
    belowRange[1] = 0.0f; // lags below minTau are never chosen
    // Lag 1's zero lies outside 2..10, and every lag inside holds 0.5, above 0.26.
    EXPECT_EQ (YinPitchEstimator::choosePeriod (belowRange.data(), smallRange), 0);
}

TEST (YinRefinePeriod, ParabolaInsideTheRangeAndUpToASampleBeyondItsEnds)
{
    struct Case
    {
        const char* name;
        int period;
        float before, at, after; // c[period - 1], c[period], c[period + 1]
        float expected;
    };

    const auto vertex = [] (int period, float s0, float s1, float s2) {
        // Gives the vertex of the parabola through the lags around the period. For example, 0.3,
        // 0.1, 0.2 at lag 5 gives 5 + 0.05 / 0.3 ≈ 5.167.
        return (float) period + 0.5f * (s0 - s2) / ((s0 - 2.0f * s1) + s2);
    };

    // At maxTau, 0.3, 0.1, 0.05 gives 10 + 0.125 / 0.15 ≈ 10.83, which is kept. 0.3, 0.1, 0.0
    // gives 11.5, more than a sample past, so it gives 0. A curve still falling with zero or
    // negative curvature also gives 0. At minTau, 0.0, 0.1, 0.3 puts the vertex at 0.5, giving 0.
    // Flat curvature leaves the period whole.
    const Case cases[] {
        { "inside", 5, 0.3f, 0.1f, 0.2f, vertex (5, 0.3f, 0.1f, 0.2f) },
        { "inside, flat curvature", 5, 0.1f, 0.1f, 0.1f, 5.0f },
        { "at maxTau, vertex inside", 10, 0.3f, 0.1f, 0.2f, vertex (10, 0.3f, 0.1f, 0.2f) },
        { "at maxTau, vertex less than a sample past", 10, 0.3f, 0.1f, 0.05f, vertex (10, 0.3f, 0.1f, 0.05f) },
        { "at maxTau, vertex more than a sample past", 10, 0.3f, 0.1f, 0.0f, 0.0f },
        { "at maxTau, still falling in a straight line", 10, 0.3f, 0.2f, 0.1f, 0.0f },
        { "at maxTau, bending down", 10, 0.3f, 0.25f, 0.1f, 0.0f },
        { "at minTau, vertex less than a sample below", 2, 0.05f, 0.1f, 0.3f, vertex (2, 0.05f, 0.1f, 0.3f) },
        { "at minTau, vertex more than a sample below", 2, 0.0f, 0.1f, 0.3f, 0.0f },
        { "at minTau, flat curvature", 2, 0.5f, 0.5f, 0.5f, 2.0f },
    };

    for (const auto& c : cases)
    {
        auto curve = flatCurve (0.5f);
        curve[(size_t) c.period - 1] = c.before;
        curve[(size_t) c.period] = c.at;
        curve[(size_t) c.period + 1] = c.after;
        EXPECT_FLOAT_EQ (YinPitchEstimator::refinePeriod (curve.data(), c.period, smallRange), c.expected) << c.name;
    }
}

//==============================================================================
// How far past either end a dip's bottom may lie: the whole lags about the
// periods of A1 -50 ct and E6 +50 ct, never past the cap.
TEST (YinFurthestBottom, LagsAboutTheEndNotesWidths)
{
    struct Case
    {
        double sampleRate;
        int pastTheLongestEnd, pastTheShortestEnd;
    };

    // A1 -50 ct is 825.31, 898.30, 1796.60 and 2058.60 samples, E6 +50 ct
    // 32.49, 35.37, 70.74 and 81.05 samples; at 2600 Hz minTau is 2.
    const Case cases[] {
        { 44100.0, 826, 32 },
        { 48000.0, 899, 35 },
        { 96000.0, 1797, 70 },
        { 110000.0, 2048, 81 },
        { 2600.0, 49, 2 },
    };

    // Past the longest end, the lag is A1 -50 ct's period rounded up (825.31 → 826). At 110 kHz
    // that period would be 2058.60, so the lag stops at 2048. Past the shortest end, the lag is E6
    // +50 ct's period rounded down (35.37 → 35), but never below minTau. At 2600 Hz that period is
    // about 1.92 samples, so the lag is 2.
    for (const auto& c : cases)
    {
        const auto range = YinPitchEstimator::periodRangeFor (c.sampleRate);
        EXPECT_EQ (YinPitchEstimator::furthestBottomPastTheLongestEnd (c.sampleRate), c.pastTheLongestEnd)
            << c.sampleRate;
        EXPECT_EQ (YinPitchEstimator::furthestBottomPastTheShortestEnd (c.sampleRate, range), c.pastTheShortestEnd)
            << c.sampleRate;
    }
}

// A dip chosen at minTau (36 at 48 kHz) and followed below it, on hand-made
// curves: a V and a parabola with their vertex between the lags are both
// found where they are.
TEST (YinRefineAtTheShortestEnd, FollowsTheDipToItsBottom)
{
    constexpr double rate = 48000.0;
    const auto range = YinPitchEstimator::periodRangeFor (rate);
    ASSERT_EQ (range.minTau, 36);

    struct Case
    {
        const char* name;
        float (*shape) (float lag);
        float expected;
    };

    const Case cases[] {
        { "a V below minTau", [] (float lag) { return 0.02f + 0.1f * std::abs (lag - 35.3f); }, 35.3f },
        { "a parabola below minTau", [] (float lag) { return 0.02f + 0.1f * (lag - 35.3f) * (lag - 35.3f); }, 35.3f },
        { "a V at minTau", [] (float lag) { return 0.02f + 0.1f * std::abs (lag - 36.2f); }, 36.2f },
        { "a parabola at minTau", [] (float lag) { return 0.02f + 0.1f * (lag - 36.2f) * (lag - 36.2f); }, 36.2f },
        { "still falling at the furthest bottom", [] (float lag) { return 0.02f + 0.1f * std::abs (lag - 33.0f); },
          0.0f },
    };

    // Lags 30..42 follow each shape, and every other lag stays at 0.9. Bottoms at 35.3 lie within
    // lag 35, the furthest bottom at 48 kHz, and are found to within 1e-4. The V bottoming at 33
    // is still falling at lag 35, so it gives 0.
    for (const auto& c : cases)
    {
        std::vector<float> curve ((size_t) range.maxTau + 2, 0.9f);

        for (int lag = 30; lag <= 42; ++lag)
            curve[(size_t) lag] = c.shape ((float) lag);

        EXPECT_NEAR (YinPitchEstimator::refineAtTheShortestEnd (curve.data(), range, rate), c.expected, 1.0e-4f)
            << c.name;
    }
}

TEST (YinNormalise, ZeroDifferencesGiveOne)
{
    std::vector<float> d (11, 0.0f);
    std::vector<float> c (11, 0.0f);
    // Every lag's normalised value would be 0 / 0 here. All 11 lags, lag 0 included, must instead
    // be 1, which is above both 0.14 and 0.26.
    YinPitchEstimator::normaliseDifference (d.data(), 10, c.data());

    for (float value : c)
        EXPECT_EQ (value, 1.0f);
}
