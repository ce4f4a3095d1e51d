#pragma once

#include "QuillmarkAudioProcessor.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

/** Helpers shared by the validation tests: what every published reading must
    satisfy, and a stand-in for a host's audio thread.
*/
namespace Validation
{
    /** What holds for every field of every reading, even one read while the
        audio thread is half way through publishing the next: each field is
        finite and inside its own range.
    */
    inline testing::AssertionResult readingInRange (const PitchReading& r)
    {
        if (! std::isfinite (r.frequencyHz) || r.frequencyHz < 0.0f)
            return testing::AssertionFailure() << "frequencyHz " << r.frequencyHz;

        if (! std::isfinite (r.cents) || r.cents < -50.0f || r.cents > 50.0f)
            return testing::AssertionFailure() << "cents " << r.cents;

        if (r.noteNumber < -1 || r.noteNumber > 127)
            return testing::AssertionFailure() << "noteNumber " << r.noteNumber;

        return testing::AssertionSuccess();
    }

    /** What holds once an analysis has published, read on the audio thread or
        after it: the fields agree about whether there is a pitch.
    */
    inline testing::AssertionResult readingConsistent (const PitchReading& r)
    {
        auto inRange = readingInRange (r);

        if (! inRange)
            return inRange;

        const bool noteSaysPitch = r.noteNumber >= 0;
        const bool frequencySaysPitch = r.frequencyHz > 0.0f;

        if (noteSaysPitch != r.hasPitch || frequencySaysPitch != r.hasPitch)
            return testing::AssertionFailure() << "hasPitch " << r.hasPitch << " with noteNumber "
                                               << r.noteNumber << " and frequencyHz " << r.frequencyHz;

        return testing::AssertionSuccess();
    }

    //==============================================================================
    /** Calls processBlock over and over on a thread of its own, the way a
        device callback does, until it is destroyed. The block is refilled by
        the caller's function before every call.
    */
    class AudioThread
    {
    public:
        using Fill = std::function<void (juce::AudioBuffer<float>&, long long blockIndex)>;

        AudioThread (QuillmarkAudioProcessor& p, int numChannels, int blockSize, Fill fillBlock)
            : processor (p), buffer (numChannels, blockSize), fill (std::move (fillBlock))
        {
            thread = std::thread ([this] { run(); });
        }

        ~AudioThread()
        {
            stop();
        }

        void stop()
        {
            keepRunning.store (false);

            if (thread.joinable())
                thread.join();
        }

        long long getBlocksProcessed() const noexcept { return blocksProcessed.load(); }

        /** Readings taken on the audio thread that broke readingInRange. */
        long long getBadReadings() const noexcept { return badReadings.load(); }

        /** Blocks that left processBlock changed. */
        long long getAlteredBlocks() const noexcept { return alteredBlocks.load(); }

        /** Waits (politely) until the thread has processed at least this many more blocks. */
        void waitForBlocks (long long count) const
        {
            const auto target = blocksProcessed.load() + count;

            while (blocksProcessed.load() < target && keepRunning.load())
                std::this_thread::yield();
        }

    private:
        void run()
        {
            juce::MidiBuffer midi;
            juce::AudioBuffer<float> expected (buffer.getNumChannels(), buffer.getNumSamples());

            for (long long index = 0; keepRunning.load(); ++index)
            {
                fill (buffer, index);
                expected.makeCopyOf (buffer, true);
                processor.processBlock (buffer, midi);

                if (! sameSamples (buffer, expected))
                    alteredBlocks.fetch_add (1);

                if (! readingInRange (processor.getReading()))
                    badReadings.fetch_add (1);

                blocksProcessed.fetch_add (1);
            }
        }

        static bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
        {
            for (int ch = 0; ch < a.getNumChannels(); ++ch)
                if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t) a.getNumSamples()) != 0)
                    return false;

            return true;
        }

        QuillmarkAudioProcessor& processor;
        juce::AudioBuffer<float> buffer;
        Fill fill;
        std::atomic<bool> keepRunning { true };
        std::atomic<long long> blocksProcessed { 0 }, badReadings { 0 }, alteredBlocks { 0 };
        std::thread thread;

        JUCE_DECLARE_NON_COPYABLE (AudioThread)
    };

    /** A tone on the equal-tempered grid at the default reference. */
    inline double frequencyOfNote (int note)
    {
        return 440.0 * std::pow (2.0, (note - 69) / 12.0);
    }

    /** A fill for AudioThread that plays the samples in a loop, block after block. */
    inline AudioThread::Fill looped (std::vector<float> samples)
    {
        return [samples = std::move (samples)] (juce::AudioBuffer<float>& b, long long index) {
            const auto blockSize = b.getNumSamples();
            const auto offset = (size_t) ((index * blockSize) % (long long) (samples.size() - (size_t) blockSize));
            b.copyFrom (0, 0, samples.data() + offset, blockSize);
        };
    }

    //==============================================================================
    /** Plays a signal through a processor the way a host does and checks every
        block on the way: every channel leaves exactly as it came, and every
        reading is in range, and consistent once an analysis has published.
        Channel 0 carries the signal; the others carry noise of their own, so a
        processor that copied channel 0 across would be caught.
    */
    class HostSimulation
    {
    public:
        explicit HostSimulation (QuillmarkAudioProcessor& p) : processor (p) {}

        void prepare (double rate, int announcedBlockSize)
        {
            processor.setRateAndBufferSizeDetails (rate, announcedBlockSize);
            processor.prepareToPlay (rate, announcedBlockSize);
            samplesSincePrepare = 0;
        }

        void play (const std::vector<float>& channel0, int blockSize)
        {
            const int numChannels = juce::jmax (1, processor.getTotalNumInputChannels());
            juce::AudioBuffer<float> buffer (numChannels, blockSize), expected (numChannels, blockSize);
            juce::MidiBuffer midi;
            const auto others = Signals::whiteNoise ((int) channel0.size(), 0.3f, 11);

            for (size_t start = 0; start < channel0.size(); start += (size_t) blockSize)
            {
                const auto count = (int) std::min ((size_t) blockSize, channel0.size() - start);
                buffer.setSize (numChannels, count, false, false, true);
                buffer.copyFrom (0, 0, channel0.data() + start, count);

                for (int ch = 1; ch < numChannels; ++ch)
                    for (int i = 0; i < count; ++i)
                        buffer.setSample (ch, i, others[start + (size_t) i] * (float) ch);

                expected.makeCopyOf (buffer, true);
                processor.processBlock (buffer, midi);
                samplesSincePrepare += count;
                ++blocksPlayed;

                for (int ch = 0; ch < numChannels; ++ch)
                    ASSERT_EQ (std::memcmp (buffer.getReadPointer (ch), expected.getReadPointer (ch), sizeof (float) * (size_t) count), 0)
                        << "channel " << ch << " of the block at sample " << start << " was changed";

                const auto reading = processor.getReading();

                if (samplesSincePrepare >= QuillmarkAudioProcessor::analysisHop)
                    ASSERT_TRUE (Validation::readingConsistent (reading)) << "after the block at sample " << start;
                else
                    ASSERT_TRUE (Validation::readingInRange (reading)) << "after the block at sample " << start;
            }
        }

        long long blocksPlayed = 0;

    private:
        QuillmarkAudioProcessor& processor;
        long long samplesSincePrepare = 0;
    };

    /** The reading settled on a note of the equal-tempered grid at 440 Hz,
        its cents and its frequency within the tolerance of it. Five cents
        leave room for the estimator's own bias at high rates and for the
        smoothing still catching up after a change.
    */
    inline void expectNote (const QuillmarkAudioProcessor& processor, int note, float centsTolerance = 5.0f)
    {
        const auto reading = processor.getReading();
        ASSERT_TRUE (reading.hasPitch);
        EXPECT_EQ (reading.noteNumber, note);
        EXPECT_NEAR (reading.cents, 0.0f, centsTolerance);

        const auto exact = frequencyOfNote (note);
        EXPECT_NEAR (reading.frequencyHz, exact, exact * (std::pow (2.0, centsTolerance / 1200.0) - 1.0));
    }
}
