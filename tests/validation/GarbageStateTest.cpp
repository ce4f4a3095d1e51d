// Random bytes handed to setStateInformation, a million times over: whatever
// arrives, the reference afterwards is the one the reference rule gives, and
// always a whole number of hertz from 410 to 480.

#include "QuillmarkAudioProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstring>
#include <iostream>
#include <limits>
#include <random>

namespace
{
    /** The reference a block must restore, worked out independently of the
        processor: too short reads as 0, NaN gives the default, anything else
        is clamped and rounded with ties to even (the default rounding mode).
    */
    float expectedReference (const juce::uint8* bytes, int size)
    {
        if (size < 4)
            return 410.0f;

        const juce::uint32 bits = (juce::uint32) bytes[0] | ((juce::uint32) bytes[1] << 8)
                                  | ((juce::uint32) bytes[2] << 16) | ((juce::uint32) bytes[3] << 24);
        float value;
        std::memcpy (&value, &bits, sizeof (value));

        if (std::isnan (value))
            return 440.0f;

        return std::nearbyint (std::clamp (value, 410.0f, 480.0f));
    }

    /** Four bytes of a float that a random byte generator would hardly ever
        produce: NaNs with random payloads, infinities, denormals, the edges
        of the range and exact halves inside it.
    */
    juce::uint32 specialPattern (std::mt19937& random)
    {
        std::uniform_int_distribution<juce::uint32> any;
        const auto sign = any (random) & 0x80000000u;

        switch (any (random) % 8)
        {
            case 0: return sign | 0x7f800000u | std::max (1u, any (random) & 0x007fffffu); // NaN, any payload
            case 1: return sign | 0x7f800000u;                                             // infinity
            case 2: return sign | (any (random) & 0x007fffffu);                            // denormal or zero
            case 3: return sign | 0x7f7fffffu;                                             // largest finite
            case 4:
            {
                const float f = 410.0f + (float) (any (random) % 71) + 0.5f;
                juce::uint32 b;
                std::memcpy (&b, &f, 4);
                return b;
            }
            case 5:
            {
                const float f = std::nextafter (410.0f + (float) (any (random) % 71), 0.0f);
                juce::uint32 b;
                std::memcpy (&b, &f, 4);
                return b;
            }
            case 6:
            {
                const float f = (float) (any (random) % 1000);
                juce::uint32 b;
                std::memcpy (&b, &f, 4);
                return b;
            }
            default: return 0x43dc0000u; // 440.0
        }
    }
}

TEST (GarbageState, AMillionRandomBlocksAlwaysLeaveAWholeReferenceInRange)
{
    ASSERT_EQ (std::fegetround(), FE_TONEAREST);

    constexpr int blocksToTry = 1000000;
    std::mt19937 random (20261215);
    std::uniform_int_distribution<int> length (0, 16);
    std::uniform_int_distribution<int> byte (0, 255);

    QuillmarkAudioProcessor processor;
    juce::uint8 bytes[16];
    int outOfRange = 0, notTheRule = 0, badRoundTrips = 0, withNaN = 0, withInfinity = 0, shortBlocks = 0;

    for (int i = 0; i < blocksToTry; ++i)
    {
        const int size = length (random);

        for (auto& b : bytes)
            b = (juce::uint8) byte (random);

        // Every third block starts with one of the rare patterns.
        if (size >= 4 && i % 3 == 0)
        {
            const auto pattern = specialPattern (random);

            for (int k = 0; k < 4; ++k)
                bytes[k] = (juce::uint8) (pattern >> (8 * k));
        }

        float leading = 0.0f;
        std::memcpy (&leading, bytes, 4);
        withNaN += size >= 4 && std::isnan (leading) ? 1 : 0;
        withInfinity += size >= 4 && std::isinf (leading) ? 1 : 0;
        shortBlocks += size < 4 ? 1 : 0;

        processor.setStateInformation (bytes, size);
        const float reference = processor.referenceHz.load();

        if (! (reference >= 410.0f && reference <= 480.0f && reference == std::floor (reference)))
        {
            if (++outOfRange <= 5)
                ADD_FAILURE() << "block " << i << " of " << size << " bytes left the reference at " << reference;
        }
        else if (reference != expectedReference (bytes, size))
        {
            if (++notTheRule <= 5)
                ADD_FAILURE() << "block " << i << " restored " << reference << " instead of " << expectedReference (bytes, size);
        }

        // Now and then the restored value must also survive a save and restore.
        if (i % 997 == 0)
        {
            juce::MemoryBlock saved;
            processor.getStateInformation (saved);
            QuillmarkAudioProcessor other;
            other.setStateInformation (saved.getData(), (int) saved.getSize());
            badRoundTrips += other.referenceHz.load() == reference && saved.getSize() == 4 ? 0 : 1;
        }
    }

    EXPECT_EQ (outOfRange, 0);
    EXPECT_EQ (notTheRule, 0);
    EXPECT_EQ (badRoundTrips, 0);

    // The generator really did produce the kinds of block the test is about.
    EXPECT_GT (withNaN, 10000);
    EXPECT_GT (withInfinity, 10000);
    EXPECT_GT (shortBlocks, 100000);

    std::cout << "[ figures  ] " << blocksToTry << " state blocks, " << withNaN << " starting with a NaN, "
              << withInfinity << " with an infinity, " << shortBlocks << " shorter than four bytes" << std::endl;
}
