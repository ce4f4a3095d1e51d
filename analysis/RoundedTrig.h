#pragma once

/** Cosine and sine of a double-precision angle, correctly rounded to double.

    Computed with double-double arithmetic from the four basic operations
    alone, which IEEE 754 rounds the same way on every machine, so the result
    does not depend on the maths library: glibc, emscripten's libc and any
    other give the same bits. The FFT takes its tables from here.

    Needs a build that does not contract multiplies and adds into fused
    ones (-ffp-contract=off), as the error-free products rely on separate
    roundings.
*/
namespace RoundedTrig
{
    struct CosSin
    {
        double cos = 1.0;
        double sin = 0.0;
    };

    /** cos and sin of `angle`, for |angle| no larger than about 3.2 (pi and a
        little more); what it gives outside that range is unspecified.
    */
    CosSin of (double angle) noexcept;
}
