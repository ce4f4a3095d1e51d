/*
 * Colours are packed ARGB words throughout. Interpolation premultiplies both colours, moves one
 * towards the other with tween, then unpremultiplies the result. Saturation changes convert to
 * hue, saturation and brightness and back in single precision. Overlaying composes a source over
 * this colour with integer alpha arithmetic, and contrasting uses it to lay black or white over
 * the colour, chosen by perceived brightness. The helpers in the anonymous namespace keep no
 * state.
 */
#include "DisplayColour.h"

#include "NoteMath.h"

#include <algorithm>
#include <cmath>

namespace
{
    using NoteMath::roundToNearestInt;

    /** 0..1 to a byte: 0 at or below 0, 255 at or above 1, rounded between. */
    std::uint8_t floatToByte (float n) noexcept
    {
        return n <= 0.0f ? 0 : (n >= 1.0f ? 255 : (std::uint8_t) roundToNearestInt (n * 255.0f));
    }

    // Keeps the red, green and blue bits and replaces only the top byte.
    std::uint32_t withAlphaByte (std::uint32_t argb, std::uint8_t alpha) noexcept
    {
        return (argb & 0x00ffffffu) | ((std::uint32_t) alpha << 24);
    }

    /** A colour with each of its colour channels mapped with its alpha, as
        JUCE's pixels premultiply and unpremultiply: opaque colours stay as
        they are, and a clear one becomes all zeros.
    */
    template <typename ChannelMapping>
    std::uint32_t withChannelsMapped (std::uint32_t argb, ChannelMapping mapping) noexcept
    {
        const auto alpha = argb >> 24;

        // Without this early return an opaque colour would still lose a step in premultiplying: a
        // channel of 255 gives (255 * 255 + 127) >> 8 = 254.
        if (alpha == 0xff)
            return argb;

        // A clear colour collapses to all zeros, which also keeps unpremultiplied from dividing by
        // an alpha of 0.
        if (alpha == 0)
            return 0;

        std::uint32_t result = alpha << 24;

        // Shifts 0, 8 and 16 visit blue, green and red; the alpha was placed separately above.
        for (int shift = 0; shift <= 16; shift += 8)
            result |= mapping ((argb >> shift) & 0xffu, alpha) << shift;

        return result;
    }

    /** Each colour channel scaled by the alpha, rounding as JUCE's pixels do. */
    std::uint32_t premultiplied (std::uint32_t argb) noexcept
    {
        return withChannelsMapped (argb, [] (std::uint32_t c, std::uint32_t alpha) noexcept {
            // For example, a channel of 200 at alpha 128 gives (25600 + 127) >> 8 = 100.
            return (c * alpha + 0x7fu) >> 8;
        });
    }

    std::uint32_t unpremultiplied (std::uint32_t argb) noexcept
    {
        return withChannelsMapped (argb, [] (std::uint32_t c, std::uint32_t alpha) noexcept {
            // Integer division truncates, so 200 premultiplied at alpha 128 comes back as 25500 /
            // 128 = 199; the cap covers a channel larger than its alpha.
            return std::min (0xffu, (c * 0xffu) / alpha);
        });
    }

    /** Moves a pixel towards another by amount/256, two channels at a time
        in 32-bit arithmetic, wrapping as JUCE's pixels do.
    */
    std::uint32_t tween (std::uint32_t from, std::uint32_t to, std::uint32_t amount) noexcept
    {
        // Red and blue share one word and alpha and green the other, so that two channels are
        // blended per multiply.
        auto evenBytes = from & 0x00ff00ffu;
        evenBytes += (((to & 0x00ff00ffu) - evenBytes) * amount) >> 8;
        // The mask keeps each lane's low byte and drops any carry or borrow from the unsigned
        // arithmetic. For example, a lane going from 255 to 0 at amount 128 wraps to 0xffff8080 >>
        // 8, plus 255, and masks to 127.
        evenBytes &= 0x00ff00ffu;

        auto oddBytes = (from >> 8) & 0x00ff00ffu;
        oddBytes += ((((to >> 8) & 0x00ff00ffu) - oddBytes) * amount) >> 8;
        oddBytes &= 0x00ff00ffu;

        return evenBytes | (oddBytes << 8);
    }

    std::uint32_t fromChannels (std::uint8_t a, std::uint8_t r, std::uint8_t g, std::uint8_t b) noexcept
    {
        return ((std::uint32_t) a << 24) | ((std::uint32_t) r << 16) | ((std::uint32_t) g << 8) | b;
    }

    /** A colour as hue, saturation and brightness, each 0..1, in single
        precision and in the order of operations JUCE's conversion uses.
    */
    struct Hsb
    {
        explicit Hsb (DisplayColour c) noexcept
        {
            const int r = c.getRed(), g = c.getGreen(), b = c.getBlue();
            const auto hi = std::max ({ r, g, b });
            const auto lo = std::min ({ r, g, b });

            // Black stays at hue, saturation and brightness 0.
            if (hi <= 0)
                return;

            saturation = (float) (hi - lo) / (float) hi;

            if (saturation > 0.0f)
            {
                const auto invDiff = 1.0f / (float) (hi - lo);
                const auto red = (float) (hi - r) * invDiff;
                const auto green = (float) (hi - g) * invDiff;
                const auto blue = (float) (hi - b) * invDiff;

                // The sector comes from the largest channel. Pure green (0, 255, 0) gives red =
                // blue = 1 and hue 2 + 1 - 1 = 2, which becomes 1/3 after the division by 6.
                if (r == hi)
                    hue = blue - green;
                else if (g == hi)
                    hue = 2.0f + red - blue;
                else
                    hue = 4.0f + green - red;

                hue *= 1.0f / 6.0f;

                // A red-led colour with more blue than green gives a negative hue, which wraps
                // into 0..1.
                if (hue < 0.0f)
                    hue += 1.0f;
            }

            brightness = (float) hi / 255.0f;
        }

        std::uint32_t toArgb (std::uint8_t alpha) const noexcept
        {
            const auto byte = [] (float v) noexcept { return (std::uint8_t) roundToNearestInt (v); };

            const auto v = std::clamp (brightness * 255.0f, 0.0f, 255.0f);
            const auto intV = byte (v);

            if (saturation <= 0.0f)
                return fromChannels (alpha, intV, intV, intV);

            const auto s = std::min (1.0f, saturation);
            // The hue's fraction is scaled to 0..6, one unit per 60-degree sector, with f as the
            // position inside the sector.
            const auto h = ((hue - std::floor (hue)) * 360.0f) / 60.0f;
            const auto f = h - std::floor (h);
            // x is the smallest channel, which every sector uses.
            const auto x = byte (v * (1.0f - s));

            if (h < 1.0f)
                return fromChannels (alpha, intV, byte (v * (1.0f - (s * (1.0f - f)))), x);
            if (h < 2.0f)
                return fromChannels (alpha, byte (v * (1.0f - s * f)), intV, x);
            if (h < 3.0f)
                return fromChannels (alpha, x, intV, byte (v * (1.0f - (s * (1.0f - f)))));
            if (h < 4.0f)
                return fromChannels (alpha, x, byte (v * (1.0f - s * f)), intV);
            if (h < 5.0f)
                return fromChannels (alpha, byte (v * (1.0f - (s * (1.0f - f)))), x, intV);
            return fromChannels (alpha, intV, x, byte (v * (1.0f - s * f)));
        }

        float hue = 0.0f, saturation = 0.0f, brightness = 0.0f;
    };
}

DisplayColour DisplayColour::interpolatedWith (DisplayColour other, float proportionOfOther) const noexcept
{
    if (proportionOfOther <= 0.0f)
        return *this;

    if (proportionOfOther >= 1.0f)
        return other;

    // For example, a proportion of 0.2 gives 51 of 255 steps.
    const auto amount = (std::uint32_t) roundToNearestInt (proportionOfOther * 255.0f);
    return DisplayColour (unpremultiplied (tween (premultiplied (argb), premultiplied (other.argb), amount)));
}

DisplayColour DisplayColour::withAlpha (float newAlpha) const noexcept
{
    return DisplayColour (withAlphaByte (argb, floatToByte (newAlpha)));
}

DisplayColour DisplayColour::withMultipliedAlpha (float alphaMultiplier) const noexcept
{
    // For example, a multiplier of 0.5 on alpha 200 gives 100; the cap only matters for
    // multipliers above 1.
    const auto alpha = std::min (0xff, roundToNearestInt (alphaMultiplier * (float) getAlpha()));
    return DisplayColour (withAlphaByte (argb, (std::uint8_t) alpha));
}

DisplayColour DisplayColour::withMultipliedSaturation (float amount) const noexcept
{
    Hsb hsb (*this);
    hsb.saturation = std::min (1.0f, hsb.saturation * amount);
    // Only the saturation is changed; the alpha is carried over as it was.
    return DisplayColour (hsb.toArgb (getAlpha()));
}

DisplayColour DisplayColour::overlaidWith (DisplayColour src) const noexcept
{
    const int destAlpha = getAlpha();

    // Over a fully clear colour the source is returned untouched, alpha included.
    if (destAlpha <= 0)
        return src;

    const auto invA = 0xff - (int) src.getAlpha();
    // For example, an opaque destination gives 255 - (0 * invA >> 8) = 255 whatever the source's
    // alpha.
    const auto resA = 0xff - (((0xff - destAlpha) * invA) >> 8);

    if (resA <= 0)
        return *this;

    // da is the destination's weight in 256ths. For example, black at alpha 128 over opaque white
    // gives invA 127, resA 255, da 127, and each channel 0 + (255 * 127 >> 8) = 126.
    const auto da = (invA * destAlpha) / resA;
    const auto channel = [da] (int dest, int source) noexcept {
        return (std::uint8_t) (source + (((dest - source) * da) >> 8));
    };

    return DisplayColour (fromChannels ((std::uint8_t) resA, channel (getRed(), src.getRed()),
                                        channel (getGreen(), src.getGreen()), channel (getBlue(), src.getBlue())));
}

DisplayColour DisplayColour::contrasting (float amount) const noexcept
{
    // Bright colours get black laid over them, and dark ones white.
    const auto over = getPerceivedBrightness() >= 0.5f ? DisplayColour (0xff000000) : DisplayColour (0xffffffff);
    return overlaidWith (over.withAlpha (amount));
}

float DisplayColour::getPerceivedBrightness() const noexcept
{
    const auto square = [] (float v) noexcept { return v * v; };
    // The weights sum to 1, so white gives sqrt(1.0) = 1 and black 0.
    return std::sqrt (0.241f * square ((float) getRed() / 255.0f) + 0.691f * square ((float) getGreen() / 255.0f)
                      + 0.068f * square ((float) getBlue() / 255.0f));
}
