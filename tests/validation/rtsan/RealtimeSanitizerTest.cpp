// processBlock inside RealtimeSanitizer's real-time region. The runtime
// intercepts malloc, free, locks, sleeps, file and socket calls; any of them
// made while the region is open is reported and ends the process, so a test
// that finishes has made none.

#include "QuillmarkAudioProcessor.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <mutex>

extern "C"
{
    void __rtsan_realtime_enter();
    void __rtsan_realtime_exit();
}

namespace
{
    /** Opens the real-time region for its lifetime, as a device callback would. */
    struct ScopedRealtimeRegion
    {
        ScopedRealtimeRegion() noexcept { __rtsan_realtime_enter(); }
        ~ScopedRealtimeRegion() noexcept { __rtsan_realtime_exit(); }
    };

    /** The input of one run: a tone, silence, noise and NaN bursts in turn. */
    std::vector<float> mixedInput (double rate)
    {
        auto samples = Signals::sine (220.0, rate, 8 * 1024);
        samples.insert (samples.end(), 6 * 1024, 0.0f);

        const auto noise = Signals::whiteNoise (6 * 1024, 0.5f, 4);
        samples.insert (samples.end(), noise.begin(), noise.end());

        auto burst = Signals::sine (220.0, rate, 6 * 1024);

        for (size_t i = 0; i < burst.size(); i += 300)
            burst[i] = std::numeric_limits<float>::quiet_NaN();

        samples.insert (samples.end(), burst.begin(), burst.end());

        const auto tone = Signals::sine (220.0, rate, 8 * 1024);
        samples.insert (samples.end(), tone.begin(), tone.end());
        return samples;
    }
}

// Guards the test below: a runtime that was not linked in, or a region that
// was never entered, would let anything pass.
TEST (RealtimeSanitizerDeathTest, ReportsAnAllocationInsideTheRegion)
{
    EXPECT_DEATH ({
        ScopedRealtimeRegion region;
        void* p = std::malloc (32);
        asm volatile(""
                     :
                     : "g"(p)
                     : "memory");
        std::free (p);
    },
                  "Real-time violation.*`malloc`");

    EXPECT_DEATH ({
        std::mutex m;
        ScopedRealtimeRegion region;
        m.lock();
        m.unlock();
    },
                  "Real-time violation.*`pthread_mutex_lock`");
}

TEST (RealtimeSanitizer, ProcessBlockMakesNoUnsafeCallAtAnyRate)
{
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        for (int blockSize : { 64, 512, 4096 })
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, blocks of " << blockSize);

            QuillmarkAudioProcessor processor;
            processor.prepareToPlay (rate, blockSize);

            const auto input = mixedInput (rate);
            juce::AudioBuffer<float> buffer (1, blockSize);
            juce::MidiBuffer midi;
            int blocks = 0;

            for (size_t start = 0; start + (size_t) blockSize <= input.size(); start += (size_t) blockSize)
            {
                buffer.copyFrom (0, 0, input.data() + start, blockSize);

                {
                    ScopedRealtimeRegion region;
                    processor.processBlock (buffer, midi);
                }

                ++blocks;
            }

            // The run ended on the tone, so the analysis did its full work.
            const auto reading = processor.getReading();
            EXPECT_GT (blocks, 0);
            EXPECT_TRUE (reading.hasPitch);
            EXPECT_EQ (reading.noteNumber, 57);
        }
    }
}
