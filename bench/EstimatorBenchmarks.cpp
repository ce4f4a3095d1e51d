#include "../analysis/YinPitchEstimator.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
    void estimateSine (benchmark::State& state)
    {
        const double sampleRate = (double) state.range (0);
        std::vector<float> window (YinPitchEstimator::windowLength);

        for (size_t i = 0; i < window.size(); ++i)
            window[i] = 0.5f * (float) std::sin (6.283185307179586 * 440.0 * (double) i / sampleRate);

        YinPitchEstimator estimator;

        for (auto _ : state)
            benchmark::DoNotOptimize (estimator.estimate (window.data(), sampleRate));
    }
}

BENCHMARK (estimateSine)->Arg (44100)->Arg (48000)->Arg (96000)->Arg (192000)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
