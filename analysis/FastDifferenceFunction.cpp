#include "FastDifferenceFunction.h"

#include <algorithm>
#include <cassert>

namespace
{
    /** Sums this small against the window's energy are rounding left over
        from the transforms, not signal: where the straightforward sum finds
        an exact 0 (a constant window, a lag across nothing but zeros), the
        FFT leaves about 1e-16 of the energy. Anything below this share is
        taken as 0, which keeps such windows' ties and flat curves intact.
    */
    constexpr double roundingFloor = 1.0e-12;
}

FastDifferenceFunction::FastDifferenceFunction()
    : centred ((size_t) windowLength),
      head ((size_t) fftSize, 0.0),
      correlation ((size_t) fftSize),
      squareSums ((size_t) windowLength + 1),
      headReal ((size_t) fft.getNumBins()),
      headImag ((size_t) fft.getNumBins()),
      windowReal ((size_t) fft.getNumBins()),
      windowImag ((size_t) fft.getNumBins())
{
}

void FastDifferenceFunction::compute (const float* window, int maxTau, float* d) noexcept
{
    assert (maxTau >= 1 && maxTau <= windowLength / 2);

    const int pairs = windowLength - maxTau;

    // The difference of two samples does not change when both move by the
    // same amount, so the window's mean is taken out first: energies and
    // correlation then measure only what varies, and a DC offset costs no
    // precision in the subtraction below. Any constant would do, so the sum
    // runs in four parts that do not wait on each other. Each part adds 1024
    // floats, which double precision holds exactly when they are all equal,
    // so a constant window centres to exact zeros.
    double partial[4] = {};

    for (int i = 0; i < windowLength; i += 4)
        for (int k = 0; k < 4; ++k)
            partial[k] += (double) window[i + k];

    const double mean = ((partial[0] + partial[1]) + (partial[2] + partial[3])) / windowLength;

    // Running sums of squares, in two halves that run side by side; the
    // second is then lifted by the total of the first.
    constexpr int halfLength = windowLength / 2;
    double lower = 0.0, upper = 0.0;
    squareSums[0] = 0.0;

    for (int i = 0; i < halfLength; ++i)
    {
        const double x = (double) window[i] - mean;
        const double y = (double) window[i + halfLength] - mean;
        centred[(size_t) i] = x;
        centred[(size_t) (i + halfLength)] = y;
        lower += x * x;
        upper += y * y;
        squareSums[(size_t) i + 1] = lower;
        squareSums[(size_t) (i + halfLength) + 1] = upper;
    }

    for (int i = halfLength + 1; i <= windowLength; ++i)
        squareSums[(size_t) i] += lower;

    std::copy (centred.begin(), centred.begin() + pairs, head.begin());
    std::fill (head.begin() + pairs, head.end(), 0.0);

    fft.forward (head.data(), headReal.data(), headImag.data());
    fft.forward (centred.data(), windowReal.data(), windowImag.data());

    // The spectrum of the correlation is conj (H) times X.
    for (int k = 0; k < fft.getNumBins(); ++k)
    {
        const double hr = headReal[(size_t) k];
        const double hi = headImag[(size_t) k];
        const double xr = windowReal[(size_t) k];
        const double xi = windowImag[(size_t) k];

        windowReal[(size_t) k] = hr * xr + hi * xi;
        windowImag[(size_t) k] = hr * xi - hi * xr;
    }

    fft.inverse (windowReal.data(), windowImag.data(), correlation.data());

    const double headEnergy = squareSums[(size_t) pairs];
    const double floor = roundingFloor * squareSums[(size_t) windowLength];

    d[0] = 0.0f;

    for (int tau = 1; tau <= maxTau; ++tau)
    {
        const double laggedEnergy = squareSums[(size_t) (tau + pairs)] - squareSums[(size_t) tau];
        const double value = headEnergy + laggedEnergy - 2.0 * correlation[(size_t) tau];
        d[tau] = value > floor ? (float) value : 0.0f;
    }

    // The lag past the range has room for W - 1 pairs; its circular
    // correlation holds one more, the last head sample times the window's
    // first, which comes off again. The missing last pair is taken at lag
    // maxTau.
    const int beyond = maxTau + 1;
    const int pairsBeyond = pairs - 1;
    const double headEnergyBeyond = squareSums[(size_t) pairsBeyond];
    const double laggedEnergyBeyond = squareSums[(size_t) windowLength] - squareSums[(size_t) beyond];
    const double correlationBeyond = correlation[(size_t) beyond] - centred[(size_t) pairsBeyond] * centred[0];
    const double lastDelta = centred[(size_t) pairsBeyond] - centred[(size_t) windowLength - 1];
    const double valueBeyond = headEnergyBeyond + laggedEnergyBeyond - 2.0 * correlationBeyond + lastDelta * lastDelta;
    d[beyond] = valueBeyond > floor ? (float) valueBeyond : 0.0f;
}
