#include "FastDifferenceFunction.h"
#include "NoteMath.h"
#include "YinPitchEstimator.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
    constexpr int windowLength = YinPitchEstimator::windowLength;
    using Form = YinPitchEstimator::DifferenceForm;

    // Both forms write lags 0..maxTau and the one just past the range.
    std::vector<float> straightforwardDifference (const std::vector<float>& window, int maxTau)
    {
        std::vector<float> d ((size_t) maxTau + 2, -1.0f);
        YinPitchEstimator::computeDifference (window.data(), maxTau, d.data());
        return d;
    }

    std::vector<float> fastDifference (const std::vector<float>& window, int maxTau)
    {
        FastDifferenceFunction function;
        std::vector<float> d ((size_t) maxTau + 2, -1.0f);
        function.compute (window.data(), maxTau, d.data());
        return d;
    }
}

//==============================================================================
TEST (FastDifference, MatchesTheStraightforwardSumAtEveryLag)
{
    const std::vector<std::pair<const char*, std::vector<float>>> windows {
        { "sine", Signals::sine (196.0, 48000.0, windowLength, 0.5, 17.0) },
        { "noise", Signals::whiteNoise (windowLength, 0.5f, 11) },
        { "offset sine", [] { auto w = Signals::sine (330.0, 44100.0, windowLength, 0.1);
                              for (auto& s : w) s += 0.7f;
                              return w; }() },
    };

    for (const auto& [name, window] : windows)
    {
        for (int maxTau : { 1, 2, 801, 1745, 2048 })
        {
            SCOPED_TRACE (testing::Message() << name << ", maxTau " << maxTau);
            const auto expected = straightforwardDifference (window, maxTau);
            const auto actual = fastDifference (window, maxTau);

            EXPECT_EQ (actual[0], 0.0f);

            // The straightforward sum rounds every square to single
            // precision, so the two agree to a few parts in ten million of
            // the largest value, not bit for bit.
            const float scale = *std::max_element (expected.begin(), expected.end());

            for (int tau = 1; tau <= maxTau + 1; ++tau)
                ASSERT_NEAR (actual[(size_t) tau], expected[(size_t) tau], 1.0e-6f * scale) << "tau " << tau;
        }
    }
}

namespace
{
    /** A square wave repeating exactly every `period` samples. */
    std::vector<float> squareWave (int period)
    {
        std::vector<float> w ((size_t) windowLength);

        for (int i = 0; i < windowLength; ++i)
            w[(size_t) i] = (i % period) < period / 2 ? 0.5f : -0.3f;

        return w;
    }

    /** Silence with a short burst in the last samples. */
    std::vector<float> burstAtTheEnd()
    {
        std::vector<float> w ((size_t) windowLength, 0.0f);

        for (int i = windowLength - 96; i < windowLength; ++i)
            w[(size_t) i] = 0.6f * (float) std::sin (0.3 * i);

        return w;
    }
}

TEST (FastDifference, ExactZerosStayExactZeros)
{
    // Where every pair is equal the straightforward sum is exactly 0, and
    // the FFT leaves rounding of about 1e-16 of the energy. Left in, it
    // turns equal neighbours of the normalised curve into a slope the walk
    // follows, and flat stretches into noise.
    struct Case
    {
        const char* name;
        std::vector<float> window;
        int maxTau;
    };

    const Case cases[] {
        { "constant", std::vector<float> ((size_t) windowLength, 0.3f), 801 },
        { "square wave, period 100", squareWave (100), 801 },
        { "burst in the last samples", burstAtTheEnd(), 2048 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto expected = straightforwardDifference (c.window, c.maxTau);
        const auto actual = fastDifference (c.window, c.maxTau);
        int zeros = 0;

        for (int tau = 1; tau <= c.maxTau + 1; ++tau)
        {
            if (expected[(size_t) tau] == 0.0f)
            {
                ++zeros;
                ASSERT_EQ (actual[(size_t) tau], 0.0f) << "tau " << tau;
            }
            else
            {
                ASSERT_GT (actual[(size_t) tau], 0.0f) << "tau " << tau;
            }
        }

        EXPECT_GT (zeros, 0) << "the fixture must reach exact zeros";
    }
}

//==============================================================================
// The differential corpus: every window through both forms of the
// estimator, which must agree on whether there is a pitch, on the note, and
// on the frequency to 1e-4 Hz.
namespace
{
    struct CorpusWindow
    {
        std::string name;
        std::vector<float> samples;

        /** Whether the straightforward form is expected to find a pitch;
            guards the corpus against degenerating into windows that both
            forms simply reject.
        */
        enum class Expect
        {
            pitch,
            noPitch,
            either
        } expect;
    };

    constexpr double twoPi = Signals::twoPi;

    std::vector<float> vibrato (double f0, double rate, double depthCents, double speedHz)
    {
        std::vector<float> samples ((size_t) windowLength);
        double phase = 0.0;

        for (int i = 0; i < windowLength; ++i)
        {
            const double cents = depthCents * std::sin (twoPi * speedHz * i / rate);
            phase += twoPi * f0 * std::pow (2.0, cents / 1200.0) / rate;
            samples[(size_t) i] = (float) (0.4 * std::sin (phase));
        }

        return samples;
    }

    std::vector<float> plus (std::vector<float> a, const std::vector<float>& b)
    {
        for (size_t i = 0; i < a.size(); ++i)
            a[i] += b[i];

        return a;
    }

    std::vector<float> scaledToRms (std::vector<float> window, float targetRms)
    {
        const float rms = YinPitchEstimator::windowRms (window.data());

        for (auto& s : window)
            s *= targetRms / rms;

        return window;
    }

    std::vector<CorpusWindow> corpusFor (double rate)
    {
        using E = CorpusWindow::Expect;
        std::vector<CorpusWindow> corpus;
        const auto range = YinPitchEstimator::periodRangeFor (rate);
        const double lowest = rate / range.maxTau;
        const double highest = rate / range.minTau;

        const auto add = [&] (std::string name, std::vector<float> samples, E expect) {
            corpus.push_back ({ std::move (name), std::move (samples), expect });
        };

        // Sines across the whole range, log-spaced, each with its own phase.
        const double sweepStart = std::max (58.0, lowest * 1.05);

        for (int i = 0; i < 14; ++i)
        {
            const double f = sweepStart * std::pow (1250.0 / sweepStart, i / 13.0);
            add ("sine " + std::to_string (f), Signals::sine (f, rate, windowLength, 0.5, 31.0 * i), E::pitch);
        }

        // The range ends: past the longest period, a period of exactly
        // maxTau, one less than a sample past it (refined from the lag
        // beyond the range), a period of exactly minTau, and a pitch more
        // than a sample above the shortest period, which is none.
        add ("below the range", Signals::sine (lowest * 0.99, rate, windowLength), E::either);
        add ("at maxTau", Signals::sine (lowest, rate, windowLength), E::pitch);
        add ("just past maxTau", Signals::sine (rate / (range.maxTau + 0.6), rate, windowLength), E::pitch);
        add ("at minTau", Signals::sine (highest, rate, windowLength), E::pitch);
        add ("above the range", Signals::sine (1400.0, rate, windowLength), E::noPitch);

        // Below the lowest frequency of the range (at high rates) the result
        // is whatever the curve gives; the forms must still agree on it.
        const auto pitchIfInRange = [&] (double f0) { return f0 > lowest ? E::pitch : E::either; };

        for (double f0 : { 82.41, 110.0, 196.0, 329.63, 659.26 })
            add ("harmonic " + std::to_string (f0), Signals::harmonicTone (windowLength, f0, rate, 1, 8, 0.6), pitchIfInRange (f0));

        for (double f0 : { 98.0, 146.83, 220.0 })
            add ("missing fundamental " + std::to_string (f0), Signals::harmonicTone (windowLength, f0, rate, 2, 7, 0.6), E::either);

        for (double f0 : { 110.0, 246.94, 440.0 })
            add ("vibrato " + std::to_string (f0), vibrato (f0, rate, 35.0, 5.5), E::either);

        for (double f0 : { 82.41, 196.0, 392.0 })
        {
            add ("pluck " + std::to_string (f0), Signals::harmonicTone (windowLength, f0, rate, 1, 10, 0.8, 0.4), pitchIfInRange (f0));
            add ("pluck onset " + std::to_string (f0), Signals::harmonicTone (windowLength, f0, rate, 1, 10, 0.8, 0.2, 2500), E::either);
        }

        // A tone starting into the zeros a fresh capture ring holds.
        for (int onset : { 1024, 2048, 3072 })
            add ("after preparation " + std::to_string (onset), Signals::harmonicTone (windowLength, 220.0, rate, 1, 4, 0.5, 0.0, onset), E::either);

        for (float level : { 0.002f, 0.02f, 0.5f })
            for (unsigned seed : { 1u, 2u })
                add ("noise " + std::to_string (level), Signals::whiteNoise (windowLength, level, seed), E::noPitch);

        for (float noise : { 0.02f, 0.1f, 0.3f })
            add ("sine in noise " + std::to_string (noise),
                 plus (Signals::sine (330.0, rate, windowLength, 0.4), Signals::whiteNoise (windowLength, noise, 9)), E::either);

        // Around the silence gate, and far below it.
        const auto quietSine = Signals::sine (440.0, rate, windowLength, 0.5, 5.0);
        add ("just below the gate", scaledToRms (quietSine, 0.00119f), E::noPitch);
        add ("just above the gate", scaledToRms (quietSine, 0.00121f), E::pitch);
        add ("silence", std::vector<float> ((size_t) windowLength, 0.0f), E::noPitch);

        add ("constant", std::vector<float> ((size_t) windowLength, -0.25f), E::noPitch);
        add ("square wave", squareWave ((int) (rate / 300.0)), E::pitch);
        add ("burst in the last samples", burstAtTheEnd(), E::either);
        add (
            "offset sine", [&] { auto w = Signals::sine (261.63, rate, windowLength, 0.05);
                                  for (auto& s : w) s += 0.8f;
                                  return w; }(), E::pitch);

        // A faint tone on a large offset: the pairs differ by a few
        // millionths while each sample is near 0.5.
        add (
            "faint tone on an offset", [&] { auto w = Signals::sine (185.0, rate, windowLength, 4.0e-6);
                                              for (auto& s : w) s += 0.5f;
                                              return w; }(), E::pitch);

        return corpus;
    }

    NoteMath::NearestNote noteOf (float frequency)
    {
        return NoteMath::nearestNote (NoteMath::rawNoteFromFrequency (frequency, 440.0f));
    }
}

class DifferentialCorpusTest : public testing::TestWithParam<double>
{};

TEST_P (DifferentialCorpusTest, FastFormAgreesWithTheStraightforwardForm)
{
    const double rate = GetParam();
    const auto corpus = corpusFor (rate);
    ASSERT_GE (corpus.size(), 25u);

    YinPitchEstimator reference (Form::straightforward);
    YinPitchEstimator fast (Form::fast);
    int pitched = 0;

    for (const auto& window : corpus)
    {
        SCOPED_TRACE (window.name);
        const float expected = reference.estimate (window.samples.data(), rate);
        const float actual = fast.estimate (window.samples.data(), rate);
        const bool hasPitch = expected > 0.0f;

        if (window.expect != CorpusWindow::Expect::either)
        {
            ASSERT_EQ (hasPitch, window.expect == CorpusWindow::Expect::pitch) << "the fixture itself is off";
        }

        EXPECT_EQ (actual > 0.0f, hasPitch);

        if (hasPitch)
        {
            ++pitched;
            EXPECT_EQ (noteOf (actual).noteNumber, noteOf (expected).noteNumber);
            EXPECT_NEAR (actual, expected, 1.0e-4f);
        }
        else
        {
            EXPECT_EQ (actual, 0.0f);
        }
    }

    // Most of the corpus is meant to be pitched; both forms agreeing only on
    // "no pitch" would prove nothing.
    EXPECT_GE (pitched, 25);
}

INSTANTIATE_TEST_SUITE_P (Rates, DifferentialCorpusTest, testing::Values (44100.0, 48000.0, 96000.0, 192000.0),
                          [] (const auto& paramInfo) { return "rate" + std::to_string ((int) paramInfo.param); });
