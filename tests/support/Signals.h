#pragma once

#include <algorithm>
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

    /** A periodic shape taken sample by sample without band-limiting, as
        simple test generators make it, so that its harmonics run up to the
        Nyquist frequency and fold back from there. The shape maps the
        position in the period, 0 up to 1, to -1..1.
    */
    template <typename Shape>
    std::vector<float> naiveShape (Shape shape, double frequencyHz, double sampleRate, int length, double amplitude,
                                   double startSample)
    {
        std::vector<float> samples ((size_t) length);

        for (int i = 0; i < length; ++i)
        {
            const double cycles = frequencyHz * ((double) i + startSample) / sampleRate;
            samples[(size_t) i] = (float) (amplitude * shape (cycles - std::floor (cycles)));
        }

        return samples;
    }

    /** A sawtooth ramping from -amplitude to amplitude once a period. */
    inline std::vector<float> sawtooth (double frequencyHz, double sampleRate, int length, double amplitude = 0.5,
                                        double startSample = 0.0)
    {
        return naiveShape ([] (double position) { return 2.0 * position - 1.0; }, frequencyHz, sampleRate, length,
                           amplitude, startSample);
    }

    /** A square wave, at -amplitude for the first half of each period and at
        amplitude for the second.
    */
    inline std::vector<float> square (double frequencyHz, double sampleRate, int length, double amplitude = 0.5,
                                      double startSample = 0.0)
    {
        return naiveShape ([] (double position) { return position < 0.5 ? -1.0 : 1.0; }, frequencyHz, sampleRate,
                           length, amplitude, startSample);
    }

    /** A triangle wave, rising from -amplitude to amplitude over the first
        half of each period and falling back over the second.
    */
    inline std::vector<float> triangle (double frequencyHz, double sampleRate, int length, double amplitude = 0.5,
                                        double startSample = 0.0)
    {
        return naiveShape ([] (double position) { return 1.0 - 4.0 * std::abs (position - 0.5); }, frequencyHz,
                           sampleRate, length, amplitude, startSample);
    }

    /** Harmonics first..last of f0 below the Nyquist frequency, the k-th
        with amplitude 1 / k and phase 0.37 k, optionally with an exponential
        decay per harmonic (higher ones dying faster) and silence before an
        onset; scaled so that its largest sample is the peak.
    */
    inline std::vector<float> harmonicTone (int length, double f0, double rate, int first, int last, double peak,
                                            double decaySeconds = 0.0, int onset = 0)
    {
        std::vector<double> sum ((size_t) length, 0.0);

        for (int k = first; k <= last && f0 * k < rate / 2.0; ++k)
        {
            const double phase = 0.37 * k;

            for (int i = onset; i < length; ++i)
            {
                const double t = (double) (i - onset) / rate;
                const double envelope = decaySeconds > 0.0 ? std::exp (-t * k / decaySeconds) : 1.0;
                sum[(size_t) i] += envelope * std::sin (twoPi * f0 * k * t + phase) / k;
            }
        }

        const double largest = std::max (1.0e-30, *std::max_element (sum.begin(), sum.end()));
        std::vector<float> samples ((size_t) length);

        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = (float) (peak * sum[i] / largest);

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
