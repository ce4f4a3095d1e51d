#include "DisplayColour.h"

#include "NoteMath.h"

#include <algorithm>

namespace
{
    using NoteMath::roundToNearestInt;

    /** 0..1 to a byte: 0 at or below 0, 255 at or above 1, rounded between. */
    std::uint8_t floatToByte (float n) noexcept
    {
        return n <= 0.0f ? 0 : (n >= 1.0f ? 255 : (std::uint8_t) roundToNearestInt (n * 255.0f));
    }

    std::uint32_t withAlphaByte (std::uint32_t argb, std::uint8_t alpha) noexcept
    {
        return (argb & 0x00ffffffu) | ((std::uint32_t) alpha << 24);
    }

    /** Each colour channel scaled by the alpha, rounding as JUCE's pixels do. */
    std::uint32_t premultiplied (std::uint32_t argb) noexcept
    {
        const auto alpha = argb >> 24;

        if (alpha == 0xff)
            return argb;

        if (alpha == 0)
            return 0;

        std::uint32_t result = alpha << 24;

        for (int shift = 0; shift <= 16; shift += 8)
            result |= ((((argb >> shift) & 0xffu) * alpha + 0x7fu) >> 8) << shift;

        return result;
    }

    std::uint32_t unpremultiplied (std::uint32_t argb) noexcept
    {
        const auto alpha = argb >> 24;

        if (alpha == 0xff)
            return argb;

        if (alpha == 0)
            return 0;

        std::uint32_t result = alpha << 24;

        for (int shift = 0; shift <= 16; shift += 8)
            result |= std::min (0xffu, (((argb >> shift) & 0xffu) * 0xffu) / alpha) << shift;

        return result;
    }

    /** Moves a pixel towards another by amount/256, two channels at a time
        in 32-bit arithmetic, wrapping as JUCE's pixels do.
    */
    std::uint32_t tween (std::uint32_t from, std::uint32_t to, std::uint32_t amount) noexcept
    {
        auto evenBytes = from & 0x00ff00ffu;
        evenBytes += (((to & 0x00ff00ffu) - evenBytes) * amount) >> 8;
        evenBytes &= 0x00ff00ffu;

        auto oddBytes = (from >> 8) & 0x00ff00ffu;
        oddBytes += ((((to >> 8) & 0x00ff00ffu) - oddBytes) * amount) >> 8;
        oddBytes &= 0x00ff00ffu;

        return evenBytes | (oddBytes << 8);
    }
}

DisplayColour DisplayColour::interpolatedWith (DisplayColour other, float proportionOfOther) const noexcept
{
    if (proportionOfOther <= 0.0f)
        return *this;

    if (proportionOfOther >= 1.0f)
        return other;

    const auto amount = (std::uint32_t) roundToNearestInt (proportionOfOther * 255.0f);
    return DisplayColour (unpremultiplied (tween (premultiplied (argb), premultiplied (other.argb), amount)));
}

DisplayColour DisplayColour::withAlpha (float newAlpha) const noexcept
{
    return DisplayColour (withAlphaByte (argb, floatToByte (newAlpha)));
}

DisplayColour DisplayColour::withMultipliedAlpha (float alphaMultiplier) const noexcept
{
    const auto alpha = std::min (0xff, roundToNearestInt (alphaMultiplier * (float) getAlpha()));
    return DisplayColour (withAlphaByte (argb, (std::uint8_t) alpha));
}
