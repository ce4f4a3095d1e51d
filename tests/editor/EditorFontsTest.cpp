/*
 * Checks that a default typeface is installed, and that EditorFonts gives the asked height, the
 * named style and the default sans-serif face, with bold measuring wider than regular.
 */
#include "EditorTestSupport.h"

TEST (EditorFonts, ADefaultTypefaceIsInstalled)
{
    ASSERT_TRUE (EditorTestSupport::fontIsInstalled()) << EditorTestSupport::noFontMessage;
}

TEST (EditorFonts, HeightAndStyle)
{
    struct Case
    {
        juce::Font font;
        float height;
        const char* style;
    };
    // Each case sets a height and the style name the font must report.
    const Case cases[] { { EditorFonts::bold (17.0f), 17.0f, "Bold" },
                         { EditorFonts::bold (52.0f), 52.0f, "Bold" },
                         { EditorFonts::regular (13.0f), 13.0f, "Regular" } };

    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ (c.font.getHeight(), c.height);
        EXPECT_EQ (c.font.getTypefaceStyle(), c.style);
        EXPECT_EQ (c.font.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
    }

    // Bold really is drawn heavier, not just named so.
    EXPECT_GT (EditorFonts::bold (13.0f).getStringWidthFloat ("REFERENCE"),
               EditorFonts::regular (13.0f).getStringWidthFloat ("REFERENCE"));
}
