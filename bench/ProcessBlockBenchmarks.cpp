// processBlock over about one second of a pitched input, in host-sized
// blocks: the time per second of audio is the share of one core the tuner
// takes, and the slowest call is what has to fit inside one block's deadline.

#include "QuillmarkAudioProcessor.h"
#include "support/Signals.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <string>
#include <vector>

namespace
{
    void processOneSecond (benchmark::State& state, double sampleRate, int blockSize)
    {
        // A whole number of analysis hops, so that every iteration runs its
        // analyses in the same calls.
        constexpr int hop = 1024;
        const int length = (int) (sampleRate / hop + 0.5) * hop;
        const int numBlocks = length / blockSize;

        auto input = Signals::sine (220.0, sampleRate, numBlocks * blockSize, 0.5);
        float* channel = input.data();

        QuillmarkAudioProcessor processor;
        processor.prepareToPlay (sampleRate, blockSize);
        juce::MidiBuffer midi;

        // Each call's time is kept as its minimum over all iterations: the
        // same call position carries the same analyses every time, and the
        // minimum leaves out the moments when another process had the core.
        // The plain maximum is reported too, preemption and all.
        using Clock = std::chrono::steady_clock;
        std::vector<double> fastestPerCall ((size_t) numBlocks, std::numeric_limits<double>::max());
        double slowestSeen = 0.0;

        for (auto _ : state)
        {
            for (int block = 0; block < numBlocks; ++block)
            {
                float* start = channel + block * blockSize;
                juce::AudioBuffer<float> buffer (&start, 1, blockSize);

                const auto before = Clock::now();
                processor.processBlock (buffer, midi);
                const auto micros = std::chrono::duration<double, std::micro> (Clock::now() - before).count();

                auto& fastest = fastestPerCall[(size_t) block];
                fastest = std::min (fastest, micros);
                slowestSeen = std::max (slowestSeen, micros);
            }
        }

        if (! processor.getReading().hasPitch)
            state.SkipWithError ("the tone was not analysed");

        state.counters["slowest_us"] = *std::max_element (fastestPerCall.begin(), fastestPerCall.end());
        state.counters["slowest_seen_us"] = slowestSeen;
        state.counters["deadline_us"] = 1.0e6 * blockSize / sampleRate;
        state.counters["audio_seconds"] = numBlocks * blockSize / sampleRate;
    }

    const bool registered = [] {
        for (double sampleRate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        {
            for (int blockSize : { 64, 512 }) // both divide the hop
            {
                const auto name = "processBlock/" + std::to_string ((int) sampleRate) + "/" + std::to_string (blockSize);
                benchmark::RegisterBenchmark (name.c_str(), processOneSecond, sampleRate, blockSize)
                    ->Unit (benchmark::kMicrosecond);
            }
        }

        return true;
    }();
}
