// In a sanitizer build, proof that the sanitizer is really watching JUCE's
// own code, which the shared library compiles: a sanitizer that only saw the
// test files would pass the whole run without looking at most of it.

#include "support/SanitizerDetection.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <thread>

#if ORVANTA_ADDRESS_SANITIZER
TEST (SanitizerGuardDeathTest, AddressSanitizerSeesAnOverflowInsideJuce)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    EXPECT_DEATH ({
        juce::HeapBlock<float> block (64, true);
        // One float past the end, stored by JUCE's own loop (a copy would
        // go through memcpy, which the runtime checks even uninstrumented).
        juce::FloatVectorOperations::fill (block.get(), 1.0f, 65);
    },
                  "heap-buffer-overflow");
}
#endif

#if ORVANTA_THREAD_SANITIZER
TEST (SanitizerGuardDeathTest, ThreadSanitizerSeesARaceInsideJuce)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    EXPECT_DEATH ({
        juce::HeapBlock<float> shared (256, true);
        auto fill = [&] (float value) {
            for (int i = 0; i < 200; ++i)
                juce::FloatVectorOperations::fill (shared.get(), value, 256);
        };

        std::thread other (fill, 1.0f);
        fill (2.0f);
        other.join();
    },
                  "data race");
}
#endif
