#include "RealFft.h"

#include "RoundedTrig.h"

#include <array>
#include <cassert>
#include <cmath>
#include <mutex>

// The butterfly and split loops read and write separate parts of the work
// arrays. GCC cannot prove that they never overlap, needs more run-time
// checks than it allows itself, and leaves the loops scalar unless told that
// the iterations are independent. Other compilers simply go without the hint.
#if defined(__GNUC__) && ! defined(__clang__)
#define ORVANTA_INDEPENDENT_ITERATIONS _Pragma ("GCC ivdep")
#else
#define ORVANTA_INDEPENDENT_ITERATIONS
#endif

namespace
{
    constexpr double twoPi = 6.283185307179586476925286766559;

    struct TwiddleTables
    {
        std::vector<double> stageCos, stageSin, splitCos, splitSin;
    };

    /** The twiddles of a transform of `size` = 2^(bits + 1) real samples,
        made once per size in a process, whichever thread asks first.

        Each factor is the correctly rounded cosine and sine of its angle
        rather than a recurrence's, so the tables carry no accumulated
        rounding, and they hold the same bits whichever maths library the
        build has. Computing them so takes a few milliseconds per size.
    */
    const TwiddleTables& tablesFor (int size, int bits)
    {
        static std::array<std::once_flag, 32> made;
        static std::array<TwiddleTables, 32> tables;

        std::call_once (made[(size_t) bits], [size, &t = tables[(size_t) bits]] {
            const int half = size / 2;
            t.stageCos.resize ((size_t) half);
            t.stageSin.resize ((size_t) half);

            for (int h = 1; h < half; h *= 2)
            {
                for (int j = 0; j < h; ++j)
                {
                    const auto factor = RoundedTrig::of (-twoPi * (double) j / (double) (2 * h));
                    t.stageCos[(size_t) (h - 1 + j)] = factor.cos;
                    t.stageSin[(size_t) (h - 1 + j)] = factor.sin;
                }
            }

            t.splitCos.resize ((size_t) half + 1);
            t.splitSin.resize ((size_t) half + 1);

            for (int k = 0; k <= half; ++k)
            {
                const auto factor = RoundedTrig::of (-twoPi * (double) k / (double) size);
                t.splitCos[(size_t) k] = factor.cos;
                t.splitSin[(size_t) k] = factor.sin;
            }
        });

        return tables[(size_t) bits];
    }
}

RealFft::RealFft (int sizeToUse)
    : size (sizeToUse),
      half (sizeToUse / 2)
{
    assert (size >= 8 && (size & (size - 1)) == 0);

    int bits = 0;

    while ((1 << bits) < half)
        ++bits;

    bitReversed.resize ((size_t) half);

    for (int i = 0; i < half; ++i)
    {
        int reversed = 0;

        for (int b = 0; b < bits; ++b)
            if ((i & (1 << b)) != 0)
                reversed |= 1 << (bits - 1 - b);

        bitReversed[(size_t) i] = reversed;
    }

    const auto& tables = tablesFor (size, bits);
    stageCos = tables.stageCos;
    stageSin = tables.stageSin;
    splitCos = tables.splitCos;
    splitSin = tables.splitSin;

    workReal.resize ((size_t) half);
    workImag.resize ((size_t) half);
    spectrumReal.resize ((size_t) half);
    spectrumImag.resize ((size_t) half);
}

//==============================================================================
void RealFft::gatherFirstStages (const double* sourceRe, const double* sourceIm, int stride,
                                 double* re, double* im) const noexcept
{
    // Decimation in time wants its input in bit-reversed order. The first
    // two stages have the factors 1 and -i only, and each block of four
    // outputs reads the points r, r + 2q, r + q and r + 3q (r the reversed
    // block start, q = half / 4), so reordering and those stages are one
    // pass over blocks of four.
    const int q = half / 4;

    for (int start = 0; start < half; start += 4)
    {
        const int base = bitReversed[(size_t) start];
        const auto at = [=] (int offset) { return (size_t) (base + offset) * (size_t) stride; };

        const double x0r = sourceRe[at (0)], x0i = sourceIm[at (0)];
        const double x1r = sourceRe[at (2 * q)], x1i = sourceIm[at (2 * q)];
        const double x2r = sourceRe[at (q)], x2i = sourceIm[at (q)];
        const double x3r = sourceRe[at (3 * q)], x3i = sourceIm[at (3 * q)];

        const double r0 = x0r + x1r, i0 = x0i + x1i;
        const double r1 = x0r - x1r, i1 = x0i - x1i;
        const double r2 = x2r + x3r, i2 = x2i + x3i;
        const double r3 = x2r - x3r, i3 = x2i - x3i;

        double* r = re + start;
        double* i = im + start;
        r[0] = r0 + r2;
        i[0] = i0 + i2;
        r[2] = r0 - r2;
        i[2] = i0 - i2;
        r[1] = r1 + i3;
        i[1] = i1 - r3; // (r3, i3) times -i is (i3, -r3)
        r[3] = r1 - i3;
        i[3] = i1 + r3;
    }
}

void RealFft::laterStages (double* re, double* im) const noexcept
{
    // Then pairs of stages as radix-4 passes: the stage joining blocks of h
    // and the one joining blocks of 2h in one sweep over the data, which
    // saves a quarter of the multiplications and half the memory traffic.
    // The inner loops run over twiddles that lie next to each other, so
    // they vectorise.
    int h = 4;

    for (; 4 * h <= half; h *= 4)
    {
        const double* w1r = stageCos.data() + (h - 1);
        const double* w1i = stageSin.data() + (h - 1);
        const double* w2r = stageCos.data() + (2 * h - 1);
        const double* w2i = stageSin.data() + (2 * h - 1);

        for (int start = 0; start < half; start += 4 * h)
        {
            double* ar = re + start;
            double* ai = im + start;
            double* br = ar + h;
            double* bi = ai + h;
            double* cr = br + h;
            double* ci = bi + h;
            double* dr = cr + h;
            double* di = ci + h;

            ORVANTA_INDEPENDENT_ITERATIONS
            for (int j = 0; j < h; ++j)
            {
                const double xar = ar[j], xai = ai[j], xbr = br[j], xbi = bi[j];
                const double xcr = cr[j], xci = ci[j], xdr = dr[j], xdi = di[j];

                // Stage h: (a, b) and (c, d), both with factor w1.
                const double bwr = w1r[j] * xbr - w1i[j] * xbi;
                const double bwi = w1r[j] * xbi + w1i[j] * xbr;
                const double dwr = w1r[j] * xdr - w1i[j] * xdi;
                const double dwi = w1r[j] * xdi + w1i[j] * xdr;

                const double a1r = xar + bwr, a1i = xai + bwi;
                const double b1r = xar - bwr, b1i = xai - bwi;
                const double c1r = xcr + dwr, c1i = xci + dwi;
                const double d1r = xcr - dwr, d1i = xci - dwi;

                // Stage 2h: (a, c) with factor w2, (b, d) with w2 times -i.
                const double cwr = w2r[j] * c1r - w2i[j] * c1i;
                const double cwi = w2r[j] * c1i + w2i[j] * c1r;
                const double dtr = w2r[j] * d1r - w2i[j] * d1i;
                const double dti = w2r[j] * d1i + w2i[j] * d1r;

                ar[j] = a1r + cwr;
                ai[j] = a1i + cwi;
                cr[j] = a1r - cwr;
                ci[j] = a1i - cwi;
                br[j] = b1r + dti;
                bi[j] = b1i - dtr;
                dr[j] = b1r - dti;
                di[j] = b1i + dtr;
            }
        }
    }

    // An odd number of stages leaves one radix-2 stage.
    for (; h < half; h *= 2)
    {
        const double* wr = stageCos.data() + (h - 1);
        const double* wi = stageSin.data() + (h - 1);

        for (int start = 0; start < half; start += 2 * h)
        {
            double* ar = re + start;
            double* ai = im + start;
            double* br = ar + h;
            double* bi = ai + h;

            ORVANTA_INDEPENDENT_ITERATIONS
            for (int j = 0; j < h; ++j)
            {
                const double tr = wr[j] * br[j] - wi[j] * bi[j];
                const double ti = wr[j] * bi[j] + wi[j] * br[j];
                br[j] = ar[j] - tr;
                bi[j] = ai[j] - ti;
                ar[j] += tr;
                ai[j] += ti;
            }
        }
    }
}

void RealFft::forward (const double* input, double* real, double* imag) noexcept
{
    double* zr = workReal.data();
    double* zi = workImag.data();

    gatherFirstStages (input, input + 1, 2, zr, zi);
    laterStages (zr, zi);

    // Z holds E + iO, E and O being the spectra of the even and odd samples:
    // E[k] = (Z[k] + conj Z[half - k]) / 2, O[k] = (Z[k] - conj Z[half - k]) / 2i,
    // and X[k] = E[k] + e^(-2 pi i k / size) O[k].
    // Bins 0 and half are the sum and difference of Z[0]'s two parts.
    real[0] = zr[0] + zi[0];
    real[half] = zr[0] - zi[0];

    ORVANTA_INDEPENDENT_ITERATIONS
    for (int k = 1; k < half; ++k)
    {
        const int m = half - k;

        const double evenRe = 0.5 * (zr[k] + zr[m]);
        const double evenIm = 0.5 * (zi[k] - zi[m]);
        const double oddRe = 0.5 * (zi[k] + zi[m]);
        const double oddIm = 0.5 * (zr[m] - zr[k]);

        const double c = splitCos[(size_t) k];
        const double s = splitSin[(size_t) k];

        real[k] = evenRe + (c * oddRe - s * oddIm);
        imag[k] = evenIm + (c * oddIm + s * oddRe);
    }

    imag[0] = 0.0;
    imag[half] = 0.0;
}

void RealFft::inverse (const double* real, const double* imag, double* output) noexcept
{
    double* zr = workReal.data();
    double* zi = workImag.data();

    // The split run backwards: E[k] = (X[k] + conj X[half - k]) / 2 and
    // O[k] = (X[k] - conj X[half - k]) / 2 times e^(2 pi i k / size); then
    // Z = E + iO goes through the inverse transform. The imaginary parts of
    // the two real bins are never read.
    // Bin 0 pairs with bin half; both are real.
    spectrumReal[0] = 0.5 * (real[0] - real[half]);
    spectrumImag[0] = 0.5 * (real[0] + real[half]);

    ORVANTA_INDEPENDENT_ITERATIONS
    for (int k = 1; k < half; ++k)
    {
        const int m = half - k;

        const double evenRe = 0.5 * (real[k] + real[m]);
        const double evenIm = 0.5 * (imag[k] - imag[m]);
        const double diffRe = 0.5 * (real[k] - real[m]);
        const double diffIm = 0.5 * (imag[k] + imag[m]);

        const double c = splitCos[(size_t) k];
        const double s = -splitSin[(size_t) k];
        const double oddRe = c * diffRe - s * diffIm;
        const double oddIm = c * diffIm + s * diffRe;

        // The inverse transform is the forward one with real and imaginary
        // parts exchanged on the way in and out, so Z is stored exchanged.
        spectrumReal[(size_t) k] = evenIm + oddRe;
        spectrumImag[(size_t) k] = evenRe - oddIm;
    }

    gatherFirstStages (spectrumReal.data(), spectrumImag.data(), 1, zr, zi);
    laterStages (zr, zi);

    const double scale = 1.0 / (double) half;

    for (int n = 0; n < half; ++n)
    {
        output[2 * n] = zi[n] * scale;
        output[2 * n + 1] = zr[n] * scale;
    }
}
