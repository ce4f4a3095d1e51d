#pragma once

#include "RealFft.h"

#include <vector>

/** The YIN difference function of one 4096-sample window through the FFT.

    For every lag tau from 1 to maxTau, with W = 4096 - maxTau,

        d[tau] = sum over j < W of (x[j] - x[j + tau])^2
               = e(0) + e(tau) - 2 r(tau),

    e(t) being the energy of the W samples from t on, taken from running sums
    of squares, and r the cross-correlation of the first W samples with the
    whole window, taken for every lag at once from two forward real FFTs and
    one inverse. That is some 3 × 2048 × log2 (2048) butterflies instead of
    maxTau × W squared differences.
    Everything is computed in double precision and stored as float, like the
    straightforward sum. The lag just past the range, maxTau + 1, sums the
    W - 1 pairs that fit in the window and takes its last pair, which would
    need the sample after the window, at lag maxTau.

    The buffers are made by the constructor, so compute() allocates nothing.
*/
class FastDifferenceFunction
{
public:
    static constexpr int windowLength = 4096;

    FastDifferenceFunction();

    /** Fills d[0..maxTau] with the difference function of the window, and
        d[maxTau + 1] with the lag just past it; d[0] is set to 0.

        @param window      windowLength samples, the oldest first
        @param maxTau      the longest lag, from 1 to windowLength / 2
        @param difference  maxTau + 2 values, written
    */
    void compute (const float* window, int maxTau, float* difference) noexcept;

private:
    // No aliasing: the first W samples correlated with the window reach at
    // most index W - 1 + maxTau = 4095, inside one 4096-point period. Only
    // the lag past the range wraps, by its last pair, which compute() takes
    // out again.
    static constexpr int fftSize = windowLength;

    RealFft fft { fftSize };

    std::vector<double> centred, head, correlation, squareSums;
    std::vector<double> headReal, headImag, windowReal, windowImag;
};
