// The plain tuner and the processor run one analysis over their own fields;
// these checks feed both the same input and compare every reading.

#include "PlainTuner.h"
#include "support/ProcessorDriver.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
    // The plain tuner's analysis hop; the parts of the take are measured in hops.
    constexpr int hop = PlainTuner::analysisHop;

    /** A take: a glide, silence, a tone, noise and a tone again, so that
        readings with and without pitch, jumps and blends all occur.
    */
    std::vector<float> take (double sampleRate)
    {
        std::vector<float> samples;
        const auto append = [&samples] (const std::vector<float>& part) { samples.insert (samples.end(), part.begin(), part.end()); };

        append (Signals::sine (440.0, sampleRate, 20 * hop));
        append (std::vector<float> ((size_t) (9 * hop), 0.0f));
        // The extra 301 samples move everything after this tone off the hop grid, so the noise and
        // the later tones do not start on a hop boundary.
        append (Signals::sine (445.0, sampleRate, 17 * hop + 301));
        append (Signals::whiteNoise (6 * hop));
        append (Signals::sine (97.5, sampleRate, 23 * hop, 0.01));
        append (Signals::sine (1250.0, sampleRate, 11 * hop));
        return samples;
    }

    bool identical (const PitchReading& a, const PitchReading& b)
    {
        // Floats are compared by their bits with memcmp, which is stricter than ==: +0 and -0
        // differ, and a NaN matches only a NaN with the same bits.
        return a.hasPitch == b.hasPitch && a.noteNumber == b.noteNumber
               && std::memcmp (&a.cents, &b.cents, sizeof (float)) == 0
               && std::memcmp (&a.frequencyHz, &b.frequencyHz, sizeof (float)) == 0;
    }
}

struct PlainTunerCase
{
    double sampleRate;
    int blockSize;
    float referenceHz;
};

class PlainTunerAgainstProcessor : public ::testing::TestWithParam<PlainTunerCase>
{
};

TEST_P (PlainTunerAgainstProcessor, GivesTheProcessorsReadingAfterEveryAnalysisAtItsSample)
{
    const auto param = GetParam();
    const auto samples = take (param.sampleRate);

    QuillmarkAudioProcessor processor;
    // The processor's field is written directly, so the value is constrained here, while the plain
    // tuner gets the raw value and applies the rule itself in setReference.
    processor.referenceHz.store (ReferencePitch::constrain (param.referenceHz));
    processor.prepareToPlay (param.sampleRate, param.blockSize);

    auto tuner = std::make_unique<PlainTuner>();
    tuner->setReference (param.referenceHz);
    tuner->prepare (param.sampleRate);

    // The processor is fed up to and including each analysis's sample, the
    // plain tuner in the case's blocks; both must agree at every analysis.
    size_t fedToProcessor = 0;
    int analyses = 0;
    int withPitch = 0;

    for (size_t start = 0; start < samples.size(); start += (size_t) param.blockSize)
    {
        const auto count = (int) std::min ((size_t) param.blockSize, samples.size() - start);

        // The callback gets the index of the newest sample within the current block; adding start
        // turns it into an index into the whole take.
        tuner->process (samples.data() + start, count, [&] (int newest) {
            const auto sample = start + (size_t) newest;
            // Every analysis must end on a multiple of hop. A failed ASSERT here returns only from
            // the lambda, so the loop carries on.
            ASSERT_EQ ((sample + 1) % hop, 0u) << "analysis after sample " << sample;

            // The processor is fed from where the last feed stopped up to exactly the same sample,
            // so both have seen identical input when their readings are compared.
            feed (processor, std::vector<float> (samples.begin() + (std::ptrdiff_t) fedToProcessor, samples.begin() + (std::ptrdiff_t) sample + 1), 333);
            fedToProcessor = sample + 1;

            const auto expected = processor.getReading();
            EXPECT_TRUE (identical (tuner->getReading(), expected)) << "analysis after sample " << sample;
            ++analyses;
            withPitch += expected.hasPitch ? 1 : 0;
        });
    }

    // A partial hop at the end of the take runs no analysis, hence the whole-number division.
    EXPECT_EQ (analyses, (int) (samples.size() / hop));
    // The take must have exercised both kinds of reading.
    EXPECT_GT (withPitch, analyses / 2);
    EXPECT_LT (withPitch, analyses);
}

INSTANTIATE_TEST_SUITE_P (RatesBlocksAndReferences, PlainTunerAgainstProcessor,
                          ::testing::Values (PlainTunerCase { 44100.0, 128, 440.0f },
                                             PlainTunerCase { 48000.0, 128, 440.0f },
                                             PlainTunerCase { 44100.0, 1, 432.0f },
                                             PlainTunerCase { 48000.0, 1024, 480.4f },
                                             PlainTunerCase { 96000.0, 5000, 409.0f },
                                             PlainTunerCase { 22050.0, 4096, 440.5f }),
                          [] (const ::testing::TestParamInfo<PlainTunerCase>& caseInfo) {
                              // This gives names such as 22050Hz_blocks4096_reference4405dHz.
                              // Giving the reference in tenths of a hertz keeps 440.5 apart from
                              // 440.
                              return std::to_string ((int) caseInfo.param.sampleRate) + "Hz_blocks"
                                     + std::to_string (caseInfo.param.blockSize) + "_reference"
                                     + std::to_string ((int) (caseInfo.param.referenceHz * 10.0f)) + "dHz";
                          });

TEST (PlainTuner, KeepsTheReferenceByTheReferenceRule)
{
    struct Case
    {
        float offered, kept;
    };

    // The cases spell out the rule: round to whole hertz with halves going to the even number
    // (440.5 to 440, 441.5 to 442), clamp to 410 and 480, and use 440 for NaN.
    for (const auto c : { Case { 440.5f, 440.0f }, Case { 441.5f, 442.0f }, Case { 300.0f, 410.0f },
                          Case { 1.0e9f, 480.0f }, Case { std::nanf (""), 440.0f } })
    {
        PlainTuner tuner;
        tuner.setReference (c.offered);
        EXPECT_EQ (tuner.getReference(), c.kept) << c.offered;
    }
}
