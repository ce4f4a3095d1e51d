#include "RoundedTrig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    struct Expected
    {
        double angle, cos, sin;
    };

    // cos and sin rounded to nearest from 400-bit evaluations. The first four
    // angles are FFT factors that glibc 2.36 rounds the wrong way (its cos
    // lies one ulp off there), the rest the ends and ordinary points.
    constexpr Expected correctlyRounded[] = {
        { -0x1.5c853b3a89695p+1, -0x1.d3c1ae79f2b4dp-1, -0x1.a067145664d5ap-2 },
        { -0x1.f57a0acd6053cp+0, -0x1.838290bb359c7p-2, -0x1.d9ec48c26b1f4p-1 },
        { -0x1.687f6d00b1e6dp+0, 0x1.4b8b17f79fa8bp-3, -0x1.f93f14f85ac07p-1 },
        { -0x1.64f6a5a8d8508p+0, 0x1.676987f7216b7p-3, -0x1.f80dd27ed8204p-1 },
        { -0x1.534ac0f19860cp-3, 0x1.f8fd5ffae41dbp-1, -0x1.51bdf8597c5f1p-3 },
        { -0x1.921fb54442d18p-10, 0x1.ffffd88586ee6p-1, -0x1.921faaee6472dp-10 },
        { -0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54, -0x1.0000000000000p+0 },
        { -0x1.921fb54442d18p+1, -0x1.0000000000000p+0, -0x1.1a62633145c07p-53 },
        { -0x1.2d97c7f3321d2p+1, -0x1.6a09e667f3bccp-1, -0x1.6a09e667f3bcdp-1 },
        { 0x1.0000000000000p-1, 0x1.c1528065b7d50p-1, 0x1.eaee8744b05f0p-2 },
        { -0x1.999999999999ap+1, -0x1.ff207e2b9cbb6p-1, 0x1.de33739e82d32p-5 },
        { 0x1.999999999999ap+1, -0x1.ff207e2b9cbb6p-1, -0x1.de33739e82d32p-5 },
        { 0x1.56e1fc2f8f359p-997, 0x1.0000000000000p+0, 0x1.56e1fc2f8f359p-997 },
    };
}

TEST (RoundedTrig, GivesTheCorrectlyRoundedValuesWhereTheMathsLibraryDoesNot)
{
    for (const auto& e : correctlyRounded)
    {
        const auto result = RoundedTrig::of (e.angle);
        EXPECT_EQ (result.cos, e.cos) << std::hexfloat << e.angle;
        EXPECT_EQ (result.sin, e.sin) << std::hexfloat << e.angle;
    }
}

TEST (RoundedTrig, KeepsTheSignOfZero)
{
    EXPECT_TRUE (std::signbit (RoundedTrig::of (-0.0).sin));
    EXPECT_FALSE (std::signbit (RoundedTrig::of (0.0).sin));
    EXPECT_EQ (RoundedTrig::of (-0.0).cos, 1.0);
}

TEST (RoundedTrig, LiesWithinHalfAnUlpAndALittleOfExtendedPrecisionOverTheWholeRange)
{
    // long double's cos and sin carry 64 bits; the double nearest them is the
    // correctly rounded one except within 2^-11 ulp of a midpoint, so the
    // result may be the other neighbour only there.
    for (int i = -50000; i <= 50000; ++i)
    {
        const double angle = 3.2 * (double) i / 50000.0;
        const auto result = RoundedTrig::of (angle);

        for (const auto& [value, reference] : { std::pair { result.cos, std::cos ((long double) angle) },
                                                std::pair { result.sin, std::sin ((long double) angle) } })
        {
            const long double ulp = std::nextafter (value, INFINITY) - value;
            ASSERT_LE (std::fabs ((long double) value - reference), ulp * (0.5L + 1.0L / 1024.0L)) << std::hexfloat << angle;
        }
    }
}
