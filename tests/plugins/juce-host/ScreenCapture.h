#pragma once

#include <juce_graphics/juce_graphics.h>

/** What the X server shows in an area of the screen, windows of other
    processes and other toolkits included, read back from the root window.
*/
namespace ScreenCapture
{
    /** The area as an RGB image; invalid when no display can be opened. */
    juce::Image grab (juce::Rectangle<int> screenArea);
}
