#include "EditorFonts.h"

namespace EditorFonts
{
#if JUCE_MAJOR_VERSION >= 8
    juce::Font bold (float height)
    {
        return juce::Font (juce::FontOptions (height).withStyle ("Bold"));
    }
    juce::Font regular (float height) { return juce::Font (juce::FontOptions (height)); }
#else
    // Before FontOptions, a height and style flags on the default typeface
    // give the same font: style "Bold" or "Regular".
    juce::Font bold (float height) { return juce::Font (height, juce::Font::bold); }
    juce::Font regular (float height) { return juce::Font (height, juce::Font::plain); }
#endif
}
