/*
 * Drives QuillmarkAudioProcessor through processBlock, mostly via feed, and checks the reading it
 * publishes. The tests cover its empty start, the note and cents a steady tone settles on, what
 * silence and prepareToPlay keep, when analyses run, and that block sizes and extra channels
 * change nothing. They also cover how the smoothing blends or replaces, and that bad samples or
 * sample rates never publish nonsense. settledOn gives a processor already settled on a tone, and
 * glide gives a signal whose pitch differs at every analysis, so each analysis shows up as a
 * change in the reading.
 */
#include "NoteMath.h"
#include "support/ProcessorDriver.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
    // The processor's analysis hop, which the cadence tests below pin at 1024 samples.
    constexpr int hop = QuillmarkAudioProcessor::analysisHop;

    // Long enough for the smoothing to forget the first, zero-padded windows.
    constexpr int settleLength = 32 * hop;

    bool sameReading (const PitchReading& a, const PitchReading& b)
    {
        return a.hasPitch == b.hasPitch && a.noteNumber == b.noteNumber
               && a.cents == b.cents && a.frequencyHz == b.frequencyHz;
    }

    /** A processor that has settled on a steady tone. */
    std::unique_ptr<QuillmarkAudioProcessor> settledOn (double frequencyHz, double sampleRate = 44100.0)
    {
        auto processor = std::make_unique<QuillmarkAudioProcessor>();
        processor->prepareToPlay (sampleRate, 512);
        feed (*processor, Signals::sine (frequencyHz, sampleRate, settleLength));
        return processor;
    }

    /** A glide whose pitch changes from one analysis to the next. */
    std::vector<float> glide (int length, double sampleRate = 44100.0)
    {
        std::vector<float> samples ((size_t) length);
        double phase = 0.0;

        for (int i = 0; i < length; ++i)
        {
            // The frequency rises linearly from 300 Hz towards 500 Hz and is 400 Hz at the middle.
            // Adding up the phase sample by sample keeps the wave continuous as it rises.
            const double frequency = 300.0 + 200.0 * i / length;
            phase += Signals::twoPi * frequency / sampleRate;
            samples[(size_t) i] = (float) (0.5 * std::sin (phase));
        }

        return samples;
    }
}

//==============================================================================
TEST (ProcessorReading, StartsEmpty)
{
    QuillmarkAudioProcessor processor;
    const auto reading = processor.getReading();

    EXPECT_EQ (reading.frequencyHz, 0.0f);
    EXPECT_EQ (reading.cents, 0.0f);
    EXPECT_EQ (reading.noteNumber, -1);
    EXPECT_FALSE (reading.hasPitch);
}

struct ToneCase
{
    double frequencyHz;
    double sampleRate;
    float referenceHz;
    int noteNumber;
    float cents;
};

class SteadyToneTest : public testing::TestWithParam<ToneCase>
{};

TEST_P (SteadyToneTest, SettlesOnTheNote)
{
    const auto c = GetParam();
    QuillmarkAudioProcessor processor;
    processor.referenceHz.store (c.referenceHz);
    processor.prepareToPlay (c.sampleRate, 512);
    feed (processor, Signals::sine (c.frequencyHz, c.sampleRate, settleLength));

    // 0.05 Hz, the estimator's accuracy, is about 0.2 cents at 440 Hz.
    const auto reading = processor.getReading();
    EXPECT_TRUE (reading.hasPitch);
    EXPECT_EQ (reading.noteNumber, c.noteNumber);
    EXPECT_NEAR (reading.cents, c.cents, 0.2f);
    EXPECT_NEAR (reading.frequencyHz, c.frequencyHz, 0.05);
}

// The cents follow 1200 * log2 (f / nearest note): 445 over 440 is 19.56 cents, and 440 over 432
// is 31.77, still note 69 under a 432 reference. The name turns 261.63 Hz into 26163cHz.
INSTANTIATE_TEST_SUITE_P (Tones, SteadyToneTest, testing::Values (ToneCase { 440.0, 44100.0, 440.0f, 69, 0.0f }, ToneCase { 445.0, 44100.0, 440.0f, 69, 19.56f }, ToneCase { 432.0, 48000.0, 432.0f, 69, 0.0f }, ToneCase { 440.0, 48000.0, 432.0f, 69, 31.77f }, ToneCase { 110.0, 96000.0, 440.0f, 45, 0.0f }, ToneCase { 261.63, 192000.0, 440.0f, 60, 0.0f }),
                          [] (const auto& paramInfo) {
                              return std::to_string ((int) std::lround (paramInfo.param.frequencyHz * 100)) + "cHz_at_"
                                     + std::to_string ((int) paramInfo.param.sampleRate) + "_ref" + std::to_string ((int) paramInfo.param.referenceHz);
                          });

TEST (ProcessorReading, SilenceClearsThePitchButKeepsTheCents)
{
    // At 445 Hz the reading is about 19.56 cents sharp, so there are non-zero cents for the
    // silence to keep.
    auto processor = settledOn (445.0);
    ASSERT_GT (processor->getReading().cents, 19.0f);

    // The first windows of silence still hold some of the tone; remember the
    // cents of the last analysis that found a pitch.
    float lastPitchedCents = 0.0f;
    for (int i = 0; i < 8; ++i)
    {
        // Each feed of one hop runs one analysis, so eight analyses of silence follow the tone.
        feed (*processor, std::vector<float> (hop, 0.0f), hop);
        if (processor->getReading().hasPitch)
            lastPitchedCents = processor->getReading().cents;
    }

    const auto reading = processor->getReading();
    EXPECT_FALSE (reading.hasPitch);
    EXPECT_EQ (reading.frequencyHz, 0.0f);
    EXPECT_EQ (reading.noteNumber, -1);
    EXPECT_NE (lastPitchedCents, 0.0f);
    // Once pitch is cleared, the frequency and note are reset, but the cents keep the value of the
    // last pitched analysis exactly.
    EXPECT_EQ (reading.cents, lastPitchedCents);
}

TEST (ProcessorReading, PrepareToPlayDropsOnlyHasPitch)
{
    auto processor = settledOn (440.0);
    const auto before = processor->getReading();
    ASSERT_TRUE (before.hasPitch);

    // Preparing again at a new rate and block size clears hasPitch but leaves the note, cents and
    // frequency as they were.
    processor->prepareToPlay (48000.0, 256);

    const auto after = processor->getReading();
    EXPECT_FALSE (after.hasPitch);
    EXPECT_EQ (after.noteNumber, before.noteNumber);
    EXPECT_EQ (after.cents, before.cents);
    EXPECT_EQ (after.frequencyHz, before.frequencyHz);
}

//==============================================================================
TEST (ProcessorCadence, TheTenTwentyFourthSampleRunsTheAnalysis)
{
    // After preparing, the reading still holds the last note; the first
    // analysis, over silence, is what clears it.
    auto processor = settledOn (440.0);
    // Preparing again restarts the count of samples towards the next analysis, which the 1023 and
    // 1024 checks below depend on.
    processor->prepareToPlay (44100.0, 512);

    feed (*processor, std::vector<float> (hop - 1, 0.0f), hop - 1);
    EXPECT_EQ (processor->getReading().noteNumber, 69) << "1023 samples run no analysis";

    feed (*processor, std::vector<float> (1, 0.0f), 1);
    EXPECT_EQ (processor->getReading().noteNumber, -1) << "the 1024th runs one in the same call";
}

TEST (ProcessorCadence, ABufferWithoutChannelsChangesNothing)
{
    auto processor = settledOn (440.0);
    processor->prepareToPlay (44100.0, 512);
    feed (*processor, std::vector<float> (hop - 1, 0.0f), hop - 1);

    // If the 4096 samples of this channel-less buffer were counted, analyses would run and clear
    // the note. The single sample afterwards shows the count still stood at hop - 1.
    juce::AudioBuffer<float> empty (0, 4096);
    juce::MidiBuffer midi;
    processor->processBlock (empty, midi);
    EXPECT_EQ (processor->getReading().noteNumber, 69) << "no samples were counted";

    feed (*processor, std::vector<float> (1, 0.0f), 1);
    EXPECT_EQ (processor->getReading().noteNumber, -1);
}

TEST (ProcessorCadence, BlockSizesDoNotChangeTheReadings)
{
    // Fed one sample at a time, the reading after every sample shows exactly
    // where the analyses fall; a 4096-sample block, wherever the hop count
    // stood, must end on the fourth analysis inside it.
    const auto samples = glide (10 * hop);

    // Leads of 0, 1, 500 and hop - 1 leave the hop count at different places when the body starts.
    // Since 4096 is four hops, the body always holds exactly four analyses.
    for (int lead : { 0, 1, 500, hop - 1 })
    {
        SCOPED_TRACE (lead);
        const auto split = samples.begin() + 4096 + lead;
        std::vector<float> head (samples.begin(), split);
        std::vector<float> body (split, split + 4096);

        QuillmarkAudioProcessor bySample;
        bySample.prepareToPlay (44100.0, 1);
        // With one sample per block, the reading is checked after every sample, so each change
        // marks exactly one analysis.
        feed (bySample, head, 1);

        int changes = 0;
        auto last = bySample.getReading();
        for (float s : body)
        {
            feed (bySample, { s }, 1);
            const auto now = bySample.getReading();
            changes += sameReading (now, last) ? 0 : 1;
            last = now;
        }

        QuillmarkAudioProcessor byBlock;
        byBlock.prepareToPlay (44100.0, 4096);
        // The head goes in as one block of 4096 + lead and the body as one block of 4096; the
        // final reading must match the sample-by-sample one.
        feed (byBlock, head, 4096 + lead);
        feed (byBlock, body, 4096);

        EXPECT_EQ (changes, 4) << "the glide changes the reading at every analysis";
        EXPECT_TRUE (sameReading (byBlock.getReading(), bySample.getReading()));
    }
}

TEST (ProcessorCadence, EveryChannelPassesThroughUnchanged)
{
    QuillmarkAudioProcessor processor;
    processor.prepareToPlay (44100.0, 1500);

    for (int channels : { 1, 2 })
    {
        juce::AudioBuffer<float> buffer (channels, 1500);
        for (int ch = 0; ch < channels; ++ch)
        {
            // Seeds 7 and 8 give the two channels different noise.
            const auto noise = Signals::whiteNoise (1500, 0.8f, (unsigned) ch + 7);
            buffer.copyFrom (ch, 0, noise.data(), 1500);
        }

        juce::AudioBuffer<float> original (buffer);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 3);

        processor.processBlock (buffer, midi);

        for (int ch = 0; ch < channels; ++ch)
            EXPECT_EQ (std::memcmp (buffer.getReadPointer (ch), original.getReadPointer (ch), 1500 * sizeof (float)), 0)
                << "channel " << ch;
        // Besides the audio matching bit for bit, the MIDI event must still be in the buffer after
        // the call.
        EXPECT_EQ (midi.getNumEvents(), 1);
    }
}

TEST (ProcessorCadence, OnlyChannelZeroIsAnalysed)
{
    QuillmarkAudioProcessor processor;
    processor.prepareToPlay (44100.0, 512);

    const auto tone = Signals::sine (440.0, 44100.0, 8 * hop);
    juce::AudioBuffer<float> buffer (2, (int) tone.size());
    buffer.clear();
    // The tone goes only into channel 1 and channel 0 stays cleared, so any pitch found would have
    // come from the wrong channel.
    buffer.copyFrom (1, 0, tone.data(), (int) tone.size());
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    EXPECT_FALSE (processor.getReading().hasPitch);
}

//==============================================================================
TEST (ProcessorSmoothing, ASmallReferenceChangeBlendsAndALargeOneReplaces)
{
    const auto tone = Signals::sine (440.0, 44100.0, hop, 0.5, settleLength);

    const struct
    {
        float newReference;
        bool blended;
    } cases[] = {
        { 441.0f, true },
        { 480.0f, false }, // 12 * log2 (480 / 440) is a little more than 1.5
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.newReference);
        auto processor = settledOn (440.0);
        const auto settled = processor->getReading();
        ASSERT_EQ (settled.noteNumber, 69);
        // The settled reading as a fractional note; for example, note 69 at +2 cents is 69.02.
        const float settledNote = (float) settled.noteNumber + settled.cents / 100.0f;

        processor->referenceHz.store (c.newReference);
        feed (*processor, tone, hop);

        // The raw note is the settled frequency read again against the new reference.
        const float raw = NoteMath::rawNoteFromFrequency (settled.frequencyHz, c.newReference);
        // A blend keeps 72 % of the old note and takes 28 % of the new one. At 441 Hz the raw note
        // moves by about 3.93 cents, so the blend lands some 2.8 cents away from the raw value.
        const float expectedNote = c.blended ? settledNote * 0.72f + raw * 0.28f : raw;
        const auto expected = NoteMath::nearestNote (expectedNote);
        const auto reading = processor->getReading();

        // The blend and the replacement differ by 3 cents for 441 Hz and by
        // some 90 cents for 480 Hz.
        EXPECT_EQ (reading.noteNumber, expected.noteNumber);
        EXPECT_NEAR (reading.cents, expected.cents, 0.3f);
    }
}

TEST (ProcessorSmoothing, AJumpOfAnOctaveIsTakenAtOnce)
{
    auto processor = settledOn (220.0);
    ASSERT_EQ (processor->getReading().noteNumber, 57);

    // Three analyses after the change the window still holds some of the old
    // tone; the fourth sees only the new one and the reading follows at once.
    feed (*processor, Signals::sine (440.0, 44100.0, 4 * hop));
    const auto reading = processor->getReading();
    EXPECT_EQ (reading.noteNumber, 69);
    EXPECT_NEAR (reading.cents, 0.0f, 0.5f);
}

//==============================================================================
TEST (ProcessorRobustness, GarbageInputNeverPublishesNonsenseAndRecovers)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    for (float bad : { nan, inf, -inf, 1.0e30f, -3.0e18f })
    {
        SCOPED_TRACE (bad);
        auto processor = settledOn (440.0);

        auto input = Signals::sine (440.0, 44100.0, 2 * hop);
        // Every third sample is replaced, so each 256-sample block carries many bad values.
        for (size_t i = 0; i < input.size(); i += 3)
            input[i] = bad;

        for (size_t start = 0; start < input.size(); start += 256)
        {
            feed (*processor, std::vector<float> (input.begin() + (std::ptrdiff_t) start, input.begin() + (std::ptrdiff_t) start + 256), 256);
            const auto r = processor->getReading();
            // After every block the frequency must be finite and not negative, the cents finite
            // and within ±50, and the note in 0 to 127 with pitch or exactly -1 without.
            EXPECT_TRUE (std::isfinite (r.frequencyHz) && r.frequencyHz >= 0.0f);
            EXPECT_TRUE (std::isfinite (r.cents) && std::abs (r.cents) <= 50.0f);
            EXPECT_TRUE (r.hasPitch ? (r.noteNumber >= 0 && r.noteNumber <= 127) : r.noteNumber == -1);
        }

        // The garbage drops the smoothing history, so the fourth analysis
        // after it, whose window holds only clean tone, reads it at once.
        feed (*processor, Signals::sine (440.0, 44100.0, 4 * hop));
        const auto reading = processor->getReading();
        EXPECT_TRUE (reading.hasPitch);
        EXPECT_EQ (reading.noteNumber, 69);
        EXPECT_NEAR (reading.frequencyHz, 440.0f, 0.05f);
    }
}

TEST (ProcessorRobustness, DenormalInputIsSilence)
{
    auto processor = settledOn (440.0);
    // Seven times the smallest denormal, alternating in sign, which the processor must treat as
    // silence.
    const float denormal = std::numeric_limits<float>::denorm_min() * 7.0f;

    std::vector<float> input (8 * hop);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = (i % 2 == 0) ? denormal : -denormal;

    feed (*processor, input);
    EXPECT_FALSE (processor->getReading().hasPitch);
}

TEST (ProcessorRobustness, UnusableSampleRatesGiveNoPitch)
{
    // The rates are zero, negative, far too low, far too high and NaN. The tone is always
    // generated at 44100 Hz, so the input is an ordinary tone and only the prepared rate changes.
    for (double rate : { 0.0, -44100.0, 50.0, 3.0e6, std::numeric_limits<double>::quiet_NaN() })
    {
        SCOPED_TRACE (rate);
        QuillmarkAudioProcessor processor;
        processor.prepareToPlay (rate, 512);
        feed (processor, Signals::sine (440.0, 44100.0, 8 * hop));
        EXPECT_FALSE (processor.getReading().hasPitch);
        EXPECT_EQ (processor.getReading().noteNumber, -1);
    }
}
