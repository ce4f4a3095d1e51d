/*
 * Proves that processBlock neither allocates nor frees heap memory. A first test checks that
 * ScopedAllocationCounter really sees malloc, new and a JUCE HeapBlock. The main test then drives
 * fresh processors at several sample rates and block sizes with a tone, noise and silence.
 * countWhileProcessing keeps the counter alive only around each processBlock call, so building and
 * copying buffers is never counted.
 */
#include "support/AllocationCounter.h"
#include "support/ProcessorDriver.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

namespace
{
    // Totals summed over every processBlock call in one run.
    struct Counts
    {
        size_t allocations = 0;
        size_t frees = 0;
    };

    /** Runs blocks through processBlock, counting only inside the calls. */
    Counts countWhileProcessing (QuillmarkAudioProcessor& processor, const std::vector<float>& input, int blockSize)
    {
        // Two channels, each given the same mono input below, so the processor sees a stereo
        // block.
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        Counts counts;

        // Only whole blocks run; a trailing part shorter than blockSize is dropped, so 12288
        // samples in blocks of 4096 make three calls.
        for (size_t start = 0; start + (size_t) blockSize <= input.size(); start += (size_t) blockSize)
        {
            buffer.copyFrom (0, 0, input.data() + start, blockSize);
            buffer.copyFrom (1, 0, input.data() + start, blockSize);

            // Made inside the loop so that only the processBlock call below falls in its count.
            ScopedAllocationCounter counter;
            processor.processBlock (buffer, midi);
            counts.allocations += counter.getAllocations();
            counts.frees += counter.getFrees();
        }

        return counts;
    }
}

TEST (RealtimeSafety, TheCounterSeesMallocAndNew)
{
    // Guards the test itself: a counter that never counts would pass anything.
    // The empty asm statements keep the compiler from eliding the pairs.
    size_t allocations = 0, frees = 0;
    {
        ScopedAllocationCounter counter;
        void* p = std::malloc (64);
        asm volatile(""
                     :
                     : "g"(p)
                     : "memory");
        auto* q = new int (3);
        asm volatile(""
                     :
                     : "g"(q)
                     : "memory");
        delete q;
        std::free (p);
        juce::HeapBlock<float> block (128);
        asm volatile(""
                     :
                     : "g"(block.get())
                     : "memory");
        // Read while the HeapBlock is still alive, so its free is not yet counted: three
        // allocations against two frees.
        allocations = counter.getAllocations();
        frees = counter.getFrees();
    }

    EXPECT_EQ (allocations, 3u);
    EXPECT_EQ (frees, 2u);
}

TEST (RealtimeSafety, ProcessBlockNeverAllocates)
{
    // Four rates times three block sizes gives twelve runs, each with its own prepared processor.
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        for (int blockSize : { 64, 512, 4096 })
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, blocks of " << blockSize);

            QuillmarkAudioProcessor processor;
            processor.prepareToPlay (rate, blockSize);

            const auto tone = Signals::sine (220.0, rate, 12 * 1024);
            const auto noise = Signals::whiteNoise (8 * 1024, 0.5f, 3);
            const std::vector<float> silence (8 * 1024, 0.0f);

            const auto pitched = countWhileProcessing (processor, tone, blockSize);
            // Without a detected pitch the analysis path might never have run, and a zero count
            // would prove nothing.
            ASSERT_TRUE (processor.getReading().hasPitch) << "the tone must have been analysed";
            // The same processor goes on from tone to noise to silence, so moving from pitch to no
            // pitch is covered too.
            const auto noisy = countWhileProcessing (processor, noise, blockSize);
            const auto quiet = countWhileProcessing (processor, silence, blockSize);

            EXPECT_EQ (pitched.allocations + pitched.frees, 0u);
            EXPECT_EQ (noisy.allocations + noisy.frees, 0u);
            EXPECT_EQ (quiet.allocations + quiet.frees, 0u);
        }
    }
}
