// Input no microphone delivers: NaN, infinities, denormals, values far beyond
// full scale, full-scale squares and DC. None of it may crash the processor,
// reach a reading, or keep a clean tone from being read once it has passed.

#include "ValidationSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <limits>

namespace
{
    // Quiet NaN and positive infinity, shared by the table's lambdas; the signalling NaN and the
    // largest floats are taken straight from numeric_limits where they are used.
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();

    // One kind of garbage: name goes into the failure trace, and sample is called once for each
    // index from 0 to length - 1 with the rate being tested, so a kind can depend on time.
    struct Garbage
    {
        const char* name;
        int length; // samples
        std::function<float (int index, double rate)> sample;
    };

    // Phase is index × frequency / rate, kept to [0, 1); the first half of each period gives
    // +level and the second half -level. At 100 Hz and 48000 Hz the period is 480 samples, so
    // indices 0 to 239 give +level and 240 to 479 give -level.
    float square (double frequency, int index, double rate, float level)
    {
        return std::fmod ((double) index * frequency / rate, 1.0) < 0.5 ? level : -level;
    }

    // Sixteen kinds, each played at four rates, so 64 processors are fed garbage; "NaN every 97th
    // sample" hides its NaNs inside an ordinary 200 Hz sine.
    const Garbage garbageKinds[] = {
        { "quiet NaN", 5000, [] (int, double) { return nan; } },
        { "one NaN sample", 1, [] (int, double) { return nan; } },
        { "NaN every 97th sample", 6000, [] (int i, double r) { return i % 97 == 0 ? nan : (float) std::sin (i * 2.0 * 3.14159 * 200.0 / r); } },
        { "signalling NaN", 3000, [] (int, double) { return std::numeric_limits<float>::signaling_NaN(); } },
        { "positive infinity", 5000, [] (int, double) { return inf; } },
        { "negative infinity", 5000, [] (int, double) { return -inf; } },
        { "alternating infinities", 5000, [] (int i, double) { return i % 2 == 0 ? inf : -inf; } },
        { "denormals", 9000, [] (int i, double) { return (i % 3 - 1) * 1.0e-40f; } },
        { "square of +-1e30", 9000, [] (int i, double r) { return square (100.0, i, r, 1.0e30f); } },
        { "random +-1e30", 9000, [] (int i, double) { return ((unsigned) i * 2654435761u) % 3 == 0 ? 1.0e30f : -1.0e30f; } },
        { "largest floats", 5000, [] (int i, double) { return i % 2 == 0 ? std::numeric_limits<float>::max() : std::numeric_limits<float>::lowest(); } },
        { "full-scale square 100 Hz", 9000, [] (int i, double r) { return square (100.0, i, r, 1.0f); } },
        { "full-scale square 900 Hz", 9000, [] (int i, double r) { return square (900.0, i, r, 1.0f); } },
        { "DC at full scale", 9000, [] (int, double) { return 1.0f; } },
        { "negative DC", 9000, [] (int, double) { return -0.25f; } },
        { "DC of 1e30", 9000, [] (int, double) { return 1.0e30f; } },
    };

    // frequencyOfNote gives 440 × 2^(-5/12) ≈ 329.6 Hz for this note.
    constexpr int toneNote = 64; // E4, clear of everything the garbage holds
    // Used both as the announced size in prepare and as the size of every block played.
    constexpr int blockSize = 256;
}

TEST (GarbageAudio, NeverReachesAReadingAndTheToneIsReadAgainAfterwards)
{
    // Total blocks over all 64 runs, printed at the end as a figure.
    long long blocks = 0;

    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        for (const auto& garbage : garbageKinds)
        {
            SCOPED_TRACE (testing::Message() << garbage.name << " at " << rate << " Hz");

            // A fresh processor for each kind and rate, so whatever one kind leaves behind cannot
            // carry into the next.
            QuillmarkAudioProcessor processor;
            Validation::HostSimulation host (processor);
            host.prepare (rate, blockSize);

            const auto toneFrequency = Validation::frequencyOfNote (toneNote);
            // The tone must already be read before the garbage arrives; otherwise a passing check
            // at the end would prove nothing about recovery.
            host.play (Signals::sine (toneFrequency, rate, 8 * 1024), blockSize);
            Validation::expectNote (processor, toneNote);

            // Every junk sample is made up front, so the garbage reaches play in the same
            // 256-sample blocks as the tones.
            std::vector<float> junk ((size_t) garbage.length);

            for (int i = 0; i < garbage.length; ++i)
                junk[(size_t) i] = garbage.sample (i, rate);

            host.play (junk, blockSize);
            // An ASSERT failing inside play only returns from play, so the test itself must stop
            // here; otherwise it would go on to read a state the failure already condemned.
            ASSERT_FALSE (testing::Test::HasFatalFailure());

            // The last garbage sample leaves the window 4096 samples later;
            // four analyses after that at the most, the tone must be back.
            const int clean = QuillmarkAudioProcessor::captureLength + 4 * QuillmarkAudioProcessor::analysisHop;
            host.play (Signals::sine (toneFrequency, rate, clean, 0.5, 8 * 1024 + garbage.length), blockSize);
            ASSERT_FALSE (testing::Test::HasFatalFailure());
            // The same note, read again after the garbage, shows that nothing from the garbage
            // stayed in the analysis.
            Validation::expectNote (processor, toneNote);

            blocks += host.blocksPlayed;
        }
    }

    std::cout << "[ figures  ] " << blocks << " audio blocks of " << blockSize << " samples" << std::endl;
}
