#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/** Where the tuner window puts its own parts in JUCE's title bar. */
namespace TitleBarLayout
{
    /** The title bar's height: JUCE's DocumentWindow default, which the window keeps. */
    inline constexpr int height = 26;

    /** The Options button, in the window's coordinates, left of the title. */
    inline juce::Rectangle<int> optionsButton()
    {
        return { 8, 6, 60, juce::jmax (0, height - 8) };
    }
} // namespace TitleBarLayout
