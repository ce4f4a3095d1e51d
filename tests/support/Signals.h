#pragma once

#include <cmath>
#include <random>
#include <vector>

/** Small generators of test input. */
namespace Signals
{
    constexpr double twoPi = 6.283185307179586476925286766559;

    /** A sine of the given frequency, amplitude and starting phase. */
    inline std::vector<float> sine (double frequencyHz, double sampleRate, int length,
                                    double amplitude = 0.5, double startSample = 0.0)
    {
        std::vector<float> samples ((size_t) length);

        for (int i = 0; i < length; ++i)
            samples[(size_t) i] = (float) (amplitude * std::sin (twoPi * frequencyHz * ((double) i + startSample) / sampleRate));

        return samples;
    }

    /** Uniform white noise in -amplitude..amplitude, the same for a given seed. */
    inline std::vector<float> whiteNoise (int length, float amplitude = 0.5f, unsigned seed = 1)
    {
        std::mt19937 generator (seed);
        std::uniform_real_distribution<float> distribution (-amplitude, amplitude);
        std::vector<float> samples ((size_t) length);

        for (auto& s : samples)
            s = distribution (generator);

        return samples;
    }
}
