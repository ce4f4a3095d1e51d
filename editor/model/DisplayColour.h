#pragma once

#include <cstdint>

/** A colour as a 32-bit ARGB value, with the blends and fades the display
    uses, computed exactly as juce::Colour computes them: in 8 bits per
    channel, blending premultiplied values and rounding as JUCE rounds. It
    builds without JUCE, so that everything that draws the display (the
    editor, and a canvas fed from a WebAssembly build) gets the same bytes.
*/
struct DisplayColour
{
    std::uint32_t argb = 0;

    constexpr DisplayColour() noexcept = default;
    constexpr explicit DisplayColour (std::uint32_t argbValue) noexcept : argb (argbValue) {}

    constexpr std::uint8_t getAlpha() const noexcept { return (std::uint8_t) (argb >> 24); }
    constexpr std::uint8_t getRed() const noexcept { return (std::uint8_t) (argb >> 16); }
    constexpr std::uint8_t getGreen() const noexcept { return (std::uint8_t) (argb >> 8); }
    constexpr std::uint8_t getBlue() const noexcept { return (std::uint8_t) argb; }

    /** This colour blended towards another: a proportion of 0 or less gives
        this one, 1 or more the other, and anything between is rounded to one
        of 255 steps.
    */
    DisplayColour interpolatedWith (DisplayColour other, float proportionOfOther) const noexcept;

    /** The same colour with its alpha replaced by 0..1, rounded to 8 bits. */
    DisplayColour withAlpha (float newAlpha) const noexcept;

    /** The same colour with its alpha multiplied, rounded and capped at 255. */
    DisplayColour withMultipliedAlpha (float alphaMultiplier) const noexcept;

    /** The same colour with its saturation (as hue, saturation and
        brightness) multiplied, capped at full saturation.
    */
    DisplayColour withMultipliedSaturation (float amount) const noexcept;

    /** This colour with another drawn over it. */
    DisplayColour overlaidWith (DisplayColour src) const noexcept;

    /** This colour with black (if it is bright) or white (if dark) drawn over
        it at the given opacity: how JUCE lights a hovered or pressed button.
    */
    DisplayColour contrasting (float amount) const noexcept;

    /** 0 for black to 1 for white, by how bright each channel looks. */
    float getPerceivedBrightness() const noexcept;

    constexpr bool operator== (DisplayColour other) const noexcept { return argb == other.argb; }
    constexpr bool operator!= (DisplayColour other) const noexcept { return argb != other.argb; }
};
