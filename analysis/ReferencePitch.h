#pragma once

#include "NoteMath.h"

#include <algorithm>
#include <cmath>

/** The reference pitch of A4: a whole number of hertz from 410 to 480. */
namespace ReferencePitch
{
    constexpr float minimumHz = 410.0f;
    constexpr float maximumHz = 480.0f;
    constexpr float defaultHz = 440.0f;

    /** The only value a reference may take for an offered one: clamped to
        410..480, then rounded to whole hertz (an exact half to the even
        neighbour). Something that is not a number has no sensible nearest
        value, so it gives the default.
    */
    inline float constrain (float offeredHz) noexcept
    {
        if (std::isnan (offeredHz))
            return defaultHz;

        return (float) NoteMath::roundToNearestInt (std::clamp (offeredHz, minimumHz, maximumHz));
    }
}
