#include "RealFft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
    std::vector<double> randomSignal (int size, unsigned seed)
    {
        std::mt19937 generator (seed);
        std::uniform_real_distribution<double> distribution (-1.0, 1.0);
        std::vector<double> x ((size_t) size);

        for (auto& v : x)
            v = distribution (generator);

        return x;
    }

    /** The DFT by its definition, in long double, its angles taken from a
        table of the size's own roots of unity so that its rounding stays far
        below the FFT's.
    */
    struct DirectDft
    {
        explicit DirectDft (int sizeToUse) : size (sizeToUse)
        {
            const long double twoPi = 6.283185307179586476925286766559L;

            for (int t = 0; t < size; ++t)
            {
                cosTable.push_back (std::cos (-twoPi * (long double) t / (long double) size));
                sinTable.push_back (std::sin (-twoPi * (long double) t / (long double) size));
            }
        }

        void bin (const std::vector<double>& x, int k, double& re, double& im) const
        {
            long double sumRe = 0.0L, sumIm = 0.0L;

            for (int t = 0; t < size; ++t)
            {
                const auto root = (size_t) (((long long) k * t) % size);
                sumRe += (long double) x[(size_t) t] * cosTable[root];
                sumIm += (long double) x[(size_t) t] * sinTable[root];
            }

            re = (double) sumRe;
            im = (double) sumIm;
        }

        int size;
        std::vector<long double> cosTable, sinTable;
    };
}

class RealFftSizeTest : public testing::TestWithParam<int>
{};

TEST_P (RealFftSizeTest, ForwardMatchesTheDirectDft)
{
    const int size = GetParam();
    RealFft fft (size);
    ASSERT_EQ (fft.getNumBins(), size / 2 + 1);

    const auto x = randomSignal (size, (unsigned) size);
    std::vector<double> re ((size_t) fft.getNumBins()), im ((size_t) fft.getNumBins());
    fft.forward (x.data(), re.data(), im.data());

    // Random input of unit amplitude: the bins grow like sqrt (size), and a
    // sound double-precision FFT stays within a few ulps of that.
    const double tolerance = 1.0e-14 * std::sqrt ((double) size) * std::log2 ((double) size);

    const DirectDft dft (size);

    for (int k = 0; k < fft.getNumBins(); ++k)
    {
        double expectedRe = 0.0, expectedIm = 0.0;
        dft.bin (x, k, expectedRe, expectedIm);
        ASSERT_NEAR (re[(size_t) k], expectedRe, tolerance) << "bin " << k;
        ASSERT_NEAR (im[(size_t) k], expectedIm, tolerance) << "bin " << k;
    }

    EXPECT_EQ (im[0], 0.0);
    EXPECT_EQ (im[(size_t) size / 2], 0.0);
}

TEST_P (RealFftSizeTest, InverseGivesTheSignalBack)
{
    const int size = GetParam();
    RealFft fft (size);

    const auto x = randomSignal (size, 77u + (unsigned) size);
    std::vector<double> re ((size_t) fft.getNumBins()), im ((size_t) fft.getNumBins());
    std::vector<double> back ((size_t) size, 99.0);

    fft.forward (x.data(), re.data(), im.data());

    // Whatever sits in the imaginary parts of the two real bins is ignored.
    im[0] = 5.0;
    im[(size_t) size / 2] = -3.0;

    fft.inverse (re.data(), im.data(), back.data());

    for (int n = 0; n < size; ++n)
        ASSERT_NEAR (back[(size_t) n], x[(size_t) n], 1.0e-14) << "sample " << n;
}

INSTANTIATE_TEST_SUITE_P (Sizes, RealFftSizeTest, testing::Values (8, 16, 32, 64, 128, 512, 2048, 4096),
                          [] (const auto& paramInfo) { return "n" + std::to_string (paramInfo.param); });

TEST (RealFft, InverseOfOneBinIsItsCosine)
{
    // A spectrum with one bin set must come back as exactly that wave, which
    // pins the sign convention and the scaling of the inverse.
    constexpr int size = 64;
    RealFft fft (size);
    std::vector<double> re ((size_t) fft.getNumBins(), 0.0), im ((size_t) fft.getNumBins(), 0.0);
    std::vector<double> out ((size_t) size);

    for (int bin : { 0, 1, 5, 31, 32 })
    {
        SCOPED_TRACE (bin);
        std::fill (re.begin(), re.end(), 0.0);
        std::fill (im.begin(), im.end(), 0.0);
        re[(size_t) bin] = 1.0;
        im[(size_t) bin] = bin == 0 || bin == size / 2 ? 0.0 : 0.5;

        fft.inverse (re.data(), im.data(), out.data());

        // Bins k and size - k together: (2 cos - 2 * 0.5 sin) / size, the
        // two real bins counting once.
        const double weight = bin == 0 || bin == size / 2 ? 1.0 : 2.0;

        for (int n = 0; n < size; ++n)
        {
            const double angle = 6.283185307179586 * (double) ((bin * n) % size) / size;
            const double expected = weight * (std::cos (angle) - im[(size_t) bin] * std::sin (angle)) / size;
            ASSERT_NEAR (out[(size_t) n], expected, 1.0e-15) << "sample " << n;
        }
    }
}
