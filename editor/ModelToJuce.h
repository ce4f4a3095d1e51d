/*
 * Turns the display model's colour and rectangles into JUCE types field by field, with no scaling
 * or rounding.
 */
#pragma once

#include "DisplayModel.h"

#include <juce_graphics/juce_graphics.h>

/** The display model's plain values as JUCE's types. */
namespace ModelToJuce
{
    inline juce::Colour toJuce (DisplayColour c) noexcept { return juce::Colour (c.argb); }
    inline juce::Rectangle<float> toJuce (DisplayModel::Rect r) noexcept { return { r.x, r.y, r.width, r.height }; }
    inline juce::Rectangle<int> toJuce (DisplayModel::IntRect r) noexcept { return { r.x, r.y, r.width, r.height }; }
}
