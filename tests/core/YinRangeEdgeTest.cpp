#include "YinPitchEstimator.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

// Periods chosen at the ends of the candidate range: tones across and beyond
// both ends must read right or read nothing, and every tone well inside the
// range must read exactly as it did before the ends were refined.
namespace
{
    constexpr int windowLength = YinPitchEstimator::windowLength;
    using Form = YinPitchEstimator::DifferenceForm;

    const double edgeRates[] { 44100.0, 48000.0, 96000.0, 176400.0, 192000.0 };

    std::string rateName (const testing::TestParamInfo<double>& info)
    {
        return "rate" + std::to_string ((int) info.param);
    }

    /** Cents from the tone to the reading, folded to the nearest octave: the
        display names a pitch class, so a reading an octave off is harmless.
    */
    double centsOffAnyOctave (float reading, double toneHz)
    {
        const double cents = 1200.0 * std::log2 (reading / toneHz);
        return cents - 1200.0 * std::round (cents / 1200.0);
    }

    /** Windows are taken from a take of this many analysis hops, each a
        hop later than the one before, as the processor analyses a held note.
    */
    constexpr int hops = 12;
    constexpr int hopLength = 1024;
    constexpr int takeLength = windowLength + (hops - 1) * hopLength;

    /** The straightforward form, some fifty times slower, reads every
        sixth of those windows.
    */
    int hopStride (YinPitchEstimator::DifferenceForm form)
    {
        return form == YinPitchEstimator::DifferenceForm::fast ? 1 : 6;
    }

    struct Tone
    {
        const char* kind;
        std::vector<float> (*make) (double f0, double rate, double phase);

        /** False for a tone with harmonics up to the Nyquist frequency: past
            the shortest end it reads through an inner period, a few periods
            long, which is not the ends' business.
        */
        bool acrossTheShortestEnd = true;
    };

    const Tone tones[] {
        { "sine", [] (double f0, double rate, double phase) { return Signals::sine (f0, rate, takeLength, 0.5, phase); } },
        { "harmonic", [] (double f0, double rate, double) { return Signals::harmonicTone (takeLength, f0, rate, 1, 8, 0.5); } },
    };

    /** More tones for the table across the ends, with strong high harmonics. */
    const Tone brightTones[] {
        { "bright", [] (double f0, double rate, double) { return Signals::harmonicTone (takeLength, f0, rate, 1, 29, 0.5); } },
        { "sawtooth", [] (double f0, double rate, double phase) { return Signals::sawtooth (f0, rate, takeLength, 0.5, phase); },
          false },
    };

    const char* formName (YinPitchEstimator::DifferenceForm form)
    {
        return form == YinPitchEstimator::DifferenceForm::fast ? "fast" : "straightforward";
    }
}

//==============================================================================
class RangeEdgeTest : public testing::TestWithParam<double>
{};

TEST_P (RangeEdgeTest, TonesAcrossAndBeyondEitherEndReadRightOrNothing)
{
    const double rate = GetParam();
    const auto range = YinPitchEstimator::periodRangeFor (rate);
    ASSERT_TRUE (range.isValid());

    // From an octave below the lowest period's frequency to a tone above,
    // and from below the shortest period's to an octave above it, in steps
    // of a quarter of a semitone (with a phase of its own for each).
    const double lowest = rate / range.maxTau;
    const double highest = rate / range.minTau;
    std::vector<double> frequencies;

    for (int step = -48; step <= 8; ++step)
        frequencies.push_back (lowest * std::pow (2.0, step / 48.0));

    const size_t acrossTheLongestEnd = frequencies.size();

    for (int step = -8; step <= 48; ++step)
        frequencies.push_back (highest * std::pow (2.0, step / 48.0));

    for (const auto& tone : { tones[0], tones[1], brightTones[0], brightTones[1] })
    {
        const size_t count = tone.acrossTheShortestEnd ? frequencies.size() : acrossTheLongestEnd;

        for (size_t i = 0; i < count; ++i)
        {
            const double f0 = frequencies[i];
            const auto take = tone.make (f0, rate, 7.0 * (double) i);

            for (auto form : { Form::fast, Form::straightforward })
            {
                YinPitchEstimator estimator (form);

                for (int hop = 0; hop < hops; hop += hopStride (form))
                {
                    const float reading = estimator.estimate (take.data() + hop * hopLength, rate);

                    if (reading != 0.0f)
                    {
                        EXPECT_LE (std::abs (centsOffAnyOctave (reading, f0)), 10.0)
                            << tone.kind << " " << f0 << " Hz (" << rate / f0 << " samples), hop " << hop << ", reads "
                            << reading << " Hz, " << formName (form)
                            << " form";
                    }
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, RangeEdgeTest, testing::ValuesIn (edgeRates), rateName);

//==============================================================================
// Tones whose period is chosen at an end of the range, lying less than a
// sample past it or inside it, which must read their own note.
struct AtTheEndsCase
{
    double frequencyHz;
    double sampleRate;
};

class AtTheEndsTest : public testing::TestWithParam<AtTheEndsCase>
{};

TEST_P (AtTheEndsTest, ReadsWithinTwoCents)
{
    const auto c = GetParam();

    for (auto form : { Form::fast, Form::straightforward })
    {
        YinPitchEstimator estimator (form);

        for (const auto& tone : tones)
        {
            SCOPED_TRACE (testing::Message() << tone.kind << ", " << formName (form));
            const auto window = tone.make (c.frequencyHz, c.sampleRate, 3.5);
            const float reading = estimator.estimate (window.data(), c.sampleRate);

            ASSERT_GT (reading, 0.0f);
            EXPECT_NEAR (1200.0 * std::log2 (reading / c.frequencyHz), 0.0, 2.0) << reading << " Hz";
        }
    }
}

// A1 lies just past maxTau at 44.1, 48 and 96 kHz (801.8, 872.7 and 1745.5
// samples); E6 on minTau at 44.1 and 48 kHz (33.4 and 36.4 samples).
INSTANTIATE_TEST_SUITE_P (A1AndE6, AtTheEndsTest,
                          testing::Values (AtTheEndsCase { 55.0, 44100.0 }, AtTheEndsCase { 55.0, 48000.0 },
                                           AtTheEndsCase { 55.0, 96000.0 }, AtTheEndsCase { 1318.51, 44100.0 },
                                           AtTheEndsCase { 1318.51, 48000.0 }),
                          [] (const auto& info) {
                              return std::to_string ((int) std::lround (info.param.frequencyHz)) + "Hz_at_"
                                     + std::to_string ((int) info.param.sampleRate);
                          });

//==============================================================================
namespace
{
    /** The estimate as it was before periods at the ends of the range were
        refined: the same curve, and a period chosen at either end left whole.
        Sets choseAnEnd when the period was chosen at an end.
    */
    float estimateLeavingTheEndsWhole (const std::vector<float>& window, double rate, Form form, bool& choseAnEnd)
    {
        choseAnEnd = false;

        const float rms = YinPitchEstimator::windowRms (window.data());
        const auto range = YinPitchEstimator::periodRangeFor (rate);

        if (rms < YinPitchEstimator::silenceGate || ! (rms <= YinPitchEstimator::loudnessCeiling) || ! range.isValid())
            return 0.0f;

        std::vector<float> d ((size_t) range.maxTau + 2), c ((size_t) range.maxTau + 2);

        if (form == Form::fast)
            FastDifferenceFunction().compute (window.data(), range.maxTau, d.data());
        else
            YinPitchEstimator::computeDifference (window.data(), range.maxTau, d.data());

        YinPitchEstimator::normaliseDifference (d.data(), range.maxTau, c.data());
        const int period = YinPitchEstimator::choosePeriod (c.data(), range);

        if (period == 0)
            return 0.0f;

        choseAnEnd = period == range.minTau || period == range.maxTau;
        auto refined = (float) period;

        if (range.minTau < period && period < range.maxTau)
        {
            const float s0 = c[(size_t) period - 1];
            const float s1 = c[(size_t) period];
            const float s2 = c[(size_t) period + 1];
            const float den = (s0 - 2.0f * s1) + s2;

            if (std::abs (den) > 1.0e-6f)
                refined = (float) period + 0.5f * (s0 - s2) / den;
        }

        const float frequency = (float) rate / refined;
        return std::isfinite (frequency) && frequency > 0.0f ? frequency : 0.0f;
    }
}

class InsideTheRangeTest : public testing::TestWithParam<double>
{};

TEST_P (InsideTheRangeTest, ReadingsAreUnchangedBitForBit)
{
    const double rate = GetParam();
    const auto range = YinPitchEstimator::periodRangeFor (rate);

    // Periods from two samples inside the longest end to two inside the
    // shortest, log-spaced, and more of them across the longest quarter of
    // the range, in clean and noisy tones.
    const double lowest = rate / (range.maxTau - 2);
    const double highest = rate / (range.minTau + 2);
    constexpr int steps = 30;
    std::vector<double> frequencies;

    for (int i = 0; i <= steps; ++i)
        frequencies.push_back (lowest * std::pow (highest / lowest, (double) i / steps));

    for (int i = 1; i <= steps / 2; ++i)
        frequencies.push_back (rate / ((range.maxTau - 2) - (double) i * range.maxTau / (4 * steps)));

    struct Take
    {
        std::string name;
        std::vector<float> samples;
        bool clean;
    };

    std::vector<Take> takes;

    for (size_t i = 0; i < frequencies.size(); ++i)
    {
        const double f0 = frequencies[i];
        const auto name = std::to_string (f0) + " Hz ";
        takes.push_back ({ name + "sine", Signals::sine (f0, rate, takeLength, 0.5, 11.0 * (double) i), true });
        takes.push_back ({ name + "harmonic", Signals::harmonicTone (takeLength, f0, rate, 1, 8, 0.5), true });
        takes.push_back ({ name + "bright", Signals::harmonicTone (takeLength, f0, rate, 1, 29, 0.5), true });
        takes.push_back ({ name + "pluck", Signals::harmonicTone (takeLength, f0, rate, 1, 10, 0.8, 0.3), true });
        takes.push_back ({ name + "missing fundamental", Signals::harmonicTone (takeLength, f0, rate, 2, 7, 0.6), false });

        auto noisy = Signals::sine (f0, rate, takeLength, 0.4, 5.0 * (double) i);
        const auto noise = Signals::whiteNoise (takeLength, 0.25f, (unsigned) i + 1);

        for (size_t k = 0; k < noisy.size(); ++k)
            noisy[k] += noise[k];

        takes.push_back ({ name + "sine in noise", noisy, false });
    }

    for (auto form : { Form::fast, Form::straightforward })
    {
        YinPitchEstimator estimator (form);

        for (const auto& take : takes)
        {
            for (int hop = 0; hop < hops; hop += hopStride (form))
            {
                SCOPED_TRACE (testing::Message() << take.name << ", hop " << hop << ", " << formName (form));
                const std::vector<float> window (take.samples.begin() + hop * hopLength,
                                                 take.samples.begin() + hop * hopLength + windowLength);
                bool choseAnEnd = false;
                const float before = estimateLeavingTheEndsWhole (window, rate, form, choseAnEnd);

                if (take.clean)
                    ASSERT_GT (before, 0.0f) << "the fixture itself is off";

                // Noise can move the period of a tone two samples inside to
                // an end, where the end's refinement reads it now: the later
                // windows check only the periods chosen inside the range.
                if (hop == 0 || ! choseAnEnd)
                    EXPECT_EQ (estimator.estimate (window.data(), rate), before);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, InsideTheRangeTest, testing::ValuesIn (edgeRates), rateName);

//==============================================================================
// The notes at the ends, A1 and E6, read across their whole width: a string
// tuned up from 50 cents flat of A1 shows A1 all the way, and so does a tone
// up to 50 cents sharp of E6, in pure tones and in the bright, naive shapes
// of simple test generators. Beyond a note's width and up to an octave out,
// a tone reads nothing or reads right.
namespace
{
    constexpr double a1Hz = 55.0;
    constexpr double e6Hz = 1318.5102276514797;

    struct WidthShape
    {
        const char* kind;
        std::vector<float> (*make) (double f0, double rate, double phase);

        /** How far, in cents, a reading across the width may lie from the tone. */
        double tolerance;

        /** How far past E6 the tone is checked: a shape made sample by sample
            aliases, and from about 1000 cents up its sample pattern repeats
            over a few periods that lie inside the range (D7 at 44.1 kHz
            reads G5), which no end decides.
        */
        int checkedCentsPastE6 = 1200;
    };

    const WidthShape widthShapes[] {
        { "sine", tones[0].make, 2.0 },
        { "harmonic", tones[1].make, 2.0 },
        { "sawtooth", [] (double f0, double rate, double phase) { return Signals::sawtooth (f0, rate, takeLength, 0.5, phase); },
          4.0, 600 },
        { "square", [] (double f0, double rate, double phase) { return Signals::square (f0, rate, takeLength, 0.5, phase); },
          4.0, 600 },
        { "triangle", [] (double f0, double rate, double phase) { return Signals::triangle (f0, rate, takeLength, 0.5, phase); },
          4.0, 600 },
    };

    struct WidthTone
    {
        bool aboutE6; // else about A1
        int cents;    // from that note
        double frequencyHz;
        bool withinTheWidth;
    };

    /** Tones from A1 -50 ct to A1 and from E6 to E6 +50 ct in 5-cent steps,
        and past them from 55 cents out to an octave: in 5-cent steps over the
        first semitone, then in quarter semitones.
    */
    std::vector<WidthTone> widthTones()
    {
        std::vector<WidthTone> list;

        for (int cents = 0; cents <= 50; cents += 5)
        {
            list.push_back ({ false, -cents, a1Hz * std::pow (2.0, -cents / 1200.0), true });
            list.push_back ({ true, cents, e6Hz * std::pow (2.0, cents / 1200.0), true });
        }

        for (int cents = 55; cents <= 1200; cents += (cents < 100 ? 5 : 25))
        {
            list.push_back ({ false, -cents, a1Hz * std::pow (2.0, -cents / 1200.0), false });
            list.push_back ({ true, cents, e6Hz * std::pow (2.0, cents / 1200.0), false });
        }

        return list;
    }
}

class EndNoteWidthTest : public testing::TestWithParam<double>
{};

TEST_P (EndNoteWidthTest, A1AndE6ReadFromFiftyCentsOutAndNothingWrongBeyond)
{
    const double rate = GetParam();
    const auto list = widthTones();

    // Where the period cap sets the floor, A1 lies below it, and only E6 is
    // one of the notes at the ends.
    const bool capped = YinPitchEstimator::periodRangeFor (rate).maxTau == YinPitchEstimator::periodCap;

    for (const auto& shape : widthShapes)
    {
        for (size_t i = 0; i < list.size(); ++i)
        {
            const auto& tone = list[i];

            if ((tone.aboutE6 && tone.cents > shape.checkedCentsPastE6) || (capped && ! tone.aboutE6))
                continue;

            const auto take = shape.make (tone.frequencyHz, rate, 5.0 * (double) i);

            for (auto form : { Form::fast, Form::straightforward })
            {
                YinPitchEstimator estimator (form);

                for (int hop = 0; hop < hops; hop += hopStride (form))
                {
                    const float reading = estimator.estimate (take.data() + hop * hopLength, rate);
                    const auto where = testing::Message()
                                       << shape.kind << " " << (tone.aboutE6 ? "E6 " : "A1 ")
                                       << std::showpos << tone.cents << std::noshowpos << " ct ("
                                       << tone.frequencyHz << " Hz, " << rate / tone.frequencyHz << " samples), hop "
                                       << hop << ", reads " << reading << " Hz, " << formName (form) << " form";

                    if (tone.withinTheWidth)
                    {
                        EXPECT_GT (reading, 0.0f) << where;

                        if (reading > 0.0f)
                            EXPECT_LE (std::abs (centsOffAnyOctave (reading, tone.frequencyHz)), shape.tolerance) << where;
                    }
                    else if (reading != 0.0f)
                    {
                        EXPECT_LE (std::abs (centsOffAnyOctave (reading, tone.frequencyHz)), 10.0) << where;
                    }
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, EndNoteWidthTest, testing::ValuesIn (edgeRates), rateName);

// Below A1's width, noise puts small bumps on the falling curve past maxTau:
// a bump is not the dip's bottom, and the tone reads nothing rather than A1.
// Where the cap sets the floor, these tones lie further below it still.
TEST_P (EndNoteWidthTest, TonesBelowA1InNoiseReadNothingWrong)
{
    const double rate = GetParam();

    for (int cents : { -100, -90, -80, -70, -60 })
    {
        const double f0 = a1Hz * std::pow (2.0, cents / 1200.0);

        for (unsigned seed = 1; seed <= 4; ++seed)
        {
            // White noise 20 dB below the sine, uniform in -a..a.
            auto take = Signals::sine (f0, rate, takeLength, 0.5, 3.0 * seed);
            const float noiseAmplitude = (float) (0.5 / std::sqrt (2.0) * std::sqrt (3.0) / 10.0);
            const auto noise = Signals::whiteNoise (takeLength, noiseAmplitude, seed);

            for (size_t k = 0; k < take.size(); ++k)
                take[k] += noise[k];

            YinPitchEstimator estimator;

            for (int hop = 0; hop < hops; ++hop)
            {
                const float reading = estimator.estimate (take.data() + hop * hopLength, rate);

                if (reading != 0.0f)
                    EXPECT_LE (std::abs (centsOffAnyOctave (reading, f0)), 10.0)
                        << "A1 " << cents << " ct in noise, seed " << seed << ", hop " << hop << ", reads " << reading
                        << " Hz";
            }
        }
    }
}
