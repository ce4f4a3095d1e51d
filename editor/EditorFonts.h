#pragma once

#include <juce_graphics/juce_graphics.h>

/** The editor's fonts: JUCE's default typeface at a pixel height, in its
    "Bold" or "Regular" style. This is the one place that knows which JUCE
    version builds the project, since font construction differs between them.
*/
namespace EditorFonts
{
    /** The default typeface at the given height, style "Bold". */
    juce::Font bold (float height);

    /** The default typeface at the given height, style "Regular". */
    juce::Font regular (float height);
}
