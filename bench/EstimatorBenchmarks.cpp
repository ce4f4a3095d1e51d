// One analysis of a 4096-sample window, for both forms of the difference
// function, at the four common rates.

#include "YinPitchEstimator.h"
#include "support/Signals.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
    using Form = YinPitchEstimator::DifferenceForm;
    constexpr int windowLength = YinPitchEstimator::windowLength;

    /** A tone with eight harmonics falling off as 1 / k. */
    std::vector<float> harmonicTone (double f0, double sampleRate)
    {
        // Starts at zero so the partials can be summed into it.
        std::vector<float> window ((size_t) windowLength, 0.0f);

        for (int k = 1; k <= 8; ++k)
        {
            // For f0 = 196 the partials lie at 196, 392, … 1568 Hz.
            const auto partial = Signals::sine (f0 * k, sampleRate, windowLength, 0.3 / k, 0.37 * k);

            for (size_t i = 0; i < window.size(); ++i)
                window[i] += partial[i];
        }

        return window;
    }

    struct NamedWindow
    {
        const char* name;
        std::vector<float> samples;
    };

    std::vector<NamedWindow> windowsFor (double sampleRate)
    {
        // The windows are built again for each rate, so a name means the same tone at every rate;
        // the noise takes no rate and seed 7 gives it the same samples each time.
        return {
            { "sine110", Signals::sine (110.0, sampleRate, windowLength, 0.5, 12.5) },
            { "sine440", Signals::sine (440.0, sampleRate, windowLength, 0.5, 12.5) },
            { "harmonic196", harmonicTone (196.0, sampleRate) },
            // A1 in tune and 30 cents flat: at 44.1, 48 and 96 kHz their
            // periods lie past the longest end, where the dip is followed.
            { "harmonic55", harmonicTone (55.0, sampleRate) },
            { "harmonic55flat30", harmonicTone (55.0 * std::exp2 (-30.0 / 1200.0), sampleRate) },
            { "noise", Signals::whiteNoise (windowLength, 0.5f, 7) },
        };
    }

    void estimateWindow (benchmark::State& state, Form form, std::vector<float> window, double sampleRate)
    {
        YinPitchEstimator estimator (form);
        float frequency = 0.0f;

        // DoNotOptimize and ClobberMemory keep the unused estimate and the analysis from being
        // dropped or hoisted out of the loop.
        for (auto _ : state)
        {
            frequency = estimator.estimate (window.data(), sampleRate);
            benchmark::DoNotOptimize (frequency);
            benchmark::ClobberMemory();
        }

        // Reports the last estimate, which stays 0 if the loop never ran.
        state.counters["frequency_hz"] = frequency;
    }

    // Runs at static initialisation, before main calls Initialize; the bool exists only so that
    // the lambda runs. 4 rates × 6 windows × 2 forms register 48 benchmarks.
    const bool registered = [] {
        for (double sampleRate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        {
            for (const auto& window : windowsFor (sampleRate))
            {
                for (auto [form, formName] : { std::pair { Form::straightforward, "straightforward" },
                                               std::pair { Form::fast, "fast" } })
                {
                    // e.g. "estimatePitch/fast/sine440/48000", the four-part shape the estimator
                    // table parses.
                    const auto name = std::string ("estimatePitch/") + formName + "/" + window.name
                                      + "/" + std::to_string ((int) sampleRate);

                    benchmark::RegisterBenchmark (name.c_str(), estimateWindow, form, window.samples, sampleRate)
                        ->Unit (benchmark::kMicrosecond);
                }
            }
        }

        return true;
    }();
}
