#pragma once

#include <vector>

/** A double-precision FFT of real signals whose length is a power of two.

    Plain C++ without JUCE or platform intrinsics. The real transform of N
    samples runs as one complex transform of N / 2 points (even samples in the
    real part, odd samples in the imaginary part) followed by the split that
    separates the two halves again.

    Every table and scratch buffer is made by the constructor, so forward()
    and inverse() allocate nothing and may run on the audio thread. One
    object must not be used by two threads at once.
*/
class RealFft
{
public:
    /** Prepares transforms of `size` real samples; `size` must be a power of
        two, at least 8.
    */
    explicit RealFft (int size);

    /** The number of real samples per transform. */
    int getSize() const noexcept { return size; }

    /** The number of complex bins in a spectrum: size / 2 + 1. */
    int getNumBins() const noexcept { return half + 1; }

    /** The spectrum X[k] = sum of x[n] e^(-2 pi i k n / size), for k from 0 to
        size / 2, as separate real and imaginary parts.

        @param input  size samples
        @param real   getNumBins() values, written
        @param imag   getNumBins() values, written; imag[0] and imag[size / 2] are 0
    */
    void forward (const double* input, double* real, double* imag) noexcept;

    /** The real signal of a spectrum in the layout forward() writes, scaled
        so that inverse (forward (x)) gives back x. The imaginary parts of
        bins 0 and size / 2 are ignored.

        @param real    getNumBins() values
        @param imag    getNumBins() values
        @param output  size samples, written
    */
    void inverse (const double* real, const double* imag, double* output) noexcept;

private:
    /** The first two butterfly stages of a complex transform of half
        points, reading source[n * stride] in bit-reversed order.
    */
    void gatherFirstStages (const double* sourceRe, const double* sourceIm, int stride,
                            double* re, double* im) const noexcept;

    /** The remaining butterfly stages, in place. */
    void laterStages (double* re, double* im) const noexcept;

    int size = 0;
    int half = 0;

    // Bit-reversed index of each of the half complex points.
    std::vector<int> bitReversed;

    // Twiddles of every butterfly stage, stage after stage: the stage that
    // joins blocks of length h starts at index h - 1 and holds h factors.
    std::vector<double> stageCos, stageSin;

    // e^(-2 pi i k / size) for k from 0 to half, used by the split.
    std::vector<double> splitCos, splitSin;

    std::vector<double> workReal, workImag;

    // The inverse's complex input before its reordering.
    std::vector<double> spectrumReal, spectrumImag;
};
