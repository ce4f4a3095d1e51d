#include "RoundedTrig.h"

#include <cmath>

namespace
{
    /** An unevaluated sum hi + lo with |lo| at most half an ulp of hi: about
        106 bits of precision.
    */
    struct DoubleDouble
    {
        double hi = 0.0;
        double lo = 0.0;
    };

    DoubleDouble twoSum (double a, double b) noexcept
    {
        const double s = a + b;
        const double bb = s - a;
        const double err = (a - (s - bb)) + (b - bb);
        return { s, err };
    }

    DoubleDouble quickTwoSum (double a, double b) noexcept
    {
        const double s = a + b;
        return { s, b - (s - a) };
    }

    // Dekker's split of a double into two halves of 26 bits each.
    void split (double a, double& high, double& low) noexcept
    {
        const double t = 134217729.0 * a; // 2^27 + 1
        high = t - (t - a);
        low = a - high;
    }

    DoubleDouble twoProduct (double a, double b) noexcept
    {
        const double p = a * b;
        double ah, al, bh, bl;
        split (a, ah, al);
        split (b, bh, bl);
        const double err = ((ah * bh - p) + ah * bl + al * bh) + al * bl;
        return { p, err };
    }

    DoubleDouble add (DoubleDouble a, DoubleDouble b) noexcept
    {
        const auto s = twoSum (a.hi, b.hi);
        const auto t = twoSum (a.lo, b.lo);
        auto r = quickTwoSum (s.hi, s.lo + t.hi);
        return quickTwoSum (r.hi, r.lo + t.lo);
    }

    DoubleDouble multiply (DoubleDouble a, DoubleDouble b) noexcept
    {
        const auto p = twoProduct (a.hi, b.hi);
        return quickTwoSum (p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
    }

    DoubleDouble divide (DoubleDouble a, double b) noexcept
    {
        const double q1 = a.hi / b;
        const auto p = twoProduct (q1, b);
        const auto r = twoSum (a.hi, -p.hi);
        const double q2 = (r.hi + (r.lo - p.lo + a.lo)) / b;
        return quickTwoSum (q1, q2);
    }

    DoubleDouble negate (DoubleDouble a) noexcept { return { -a.hi, -a.lo }; }

    // pi / 2 as three doubles, each the rounding of what the ones before leave.
    constexpr double halfPi1 = 1.5707963267948966;
    constexpr double halfPi2 = 6.123233995736766e-17;
    constexpr double halfPi3 = -1.4973849048591698e-33;

    /** The Taylor series of sin and cos, for |x| up to pi / 4: with 30 terms
        each, the first term left out is below 1e-40.
    */
    void series (DoubleDouble x, DoubleDouble& sinX, DoubleDouble& cosX) noexcept
    {
        const auto x2 = multiply (x, x);

        DoubleDouble sinTerm = x;
        DoubleDouble cosTerm { 1.0, 0.0 };
        sinX = sinTerm;
        cosX = cosTerm;

        for (int n = 1; n <= 30; ++n)
        {
            // The next terms: -x^2 / ((2n)(2n + 1)) times the sine's last,
            // -x^2 / ((2n - 1)(2n)) times the cosine's.
            sinTerm = negate (divide (multiply (sinTerm, x2), (double) (2 * n) * (double) (2 * n + 1)));
            cosTerm = negate (divide (multiply (cosTerm, x2), (double) (2 * n - 1) * (double) (2 * n)));
            sinX = add (sinX, sinTerm);
            cosX = add (cosX, cosTerm);
        }
    }
}

RoundedTrig::CosSin RoundedTrig::of (double angle) noexcept
{
    // Zero keeps its sign in the sine, as the maths libraries do.
    if (angle == 0.0)
        return { 1.0, angle };

    // The nearest multiple q of pi / 2, and the rest r = angle - q pi / 2,
    // exact to far below an ulp of the smallest result: q is -2..2, so q times
    // each part of pi / 2 is exact.
    const double q = std::nearbyint (angle / halfPi1);
    auto r = twoSum (angle, -q * halfPi1);
    r = add (r, { -q * halfPi2, 0.0 });
    r = add (r, { -q * halfPi3, 0.0 });

    DoubleDouble s, c;
    series (r, s, c);

    // Rounding the double-double to double is its high part.
    switch (((int) q % 4 + 4) % 4)
    {
        case 1: return { -s.hi, c.hi };
        case 2: return { -c.hi, -s.hi };
        case 3: return { s.hi, -c.hi };
        default: return { c.hi, s.hi };
    }
}
