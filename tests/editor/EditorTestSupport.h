#pragma once

#include "EditorFonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

/** Helpers shared by the editor's component tests. */
namespace EditorTestSupport
{
    /** A left-button mouse event on a component, as JUCE would deliver it. */
    inline juce::MouseEvent mouseEvent (juce::Component& target, juce::Point<float> position,
                                        juce::Point<float> downPosition, int numberOfClicks = 1)
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), position,
                 juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                 juce::MouseInputSource::defaultTiltY, &target, &target, now, downPosition, now,
                 numberOfClicks, position != downPosition };
    }

    /** The component as JUCE paints it, children included, at a scale (1 unless given). */
    inline juce::Image render (juce::Component& c, float scale = 1.0f)
    {
        return c.createComponentSnapshot (c.getLocalBounds(), true, scale);
    }

    /** Where rendered images are written for a person to look at. */
    inline juce::File outputFolder (const juce::String& subfolder)
    {
        auto folder = juce::File (ORVANTA_TEST_OUTPUT_DIR).getChildFile (subfolder);
        folder.createDirectory();
        return folder;
    }

    inline bool writePng (const juce::Image& image, const juce::File& file)
    {
        file.deleteFile();
        juce::FileOutputStream stream (file);
        return stream.openedOk() && juce::PNGImageFormat().writeImageToStream (image, stream);
    }

    /** True when the default typeface can draw text; without a font on the
        machine every text is silently blank.
    */
    inline bool fontIsInstalled()
    {
        return ! juce::Font::findAllTypefaceNames().isEmpty()
               && EditorFonts::bold (17.0f).getStringWidthFloat ("ORVANTA") > 0.0f;
    }

    constexpr const char* noFontMessage =
        "No font found on this machine, so no text can be drawn: install one "
        "(tools/install-deps.sh installs fonts-dejavu-core).";

    /** Channel distance of two colours, the largest of the four differences. */
    inline int colourDistance (juce::Colour a, juce::Colour b)
    {
        return juce::jmax (std::abs ((int) a.getRed() - (int) b.getRed()),
                           std::abs ((int) a.getGreen() - (int) b.getGreen()),
                           std::abs ((int) a.getBlue() - (int) b.getBlue()),
                           std::abs ((int) a.getAlpha() - (int) b.getAlpha()));
    }
}

#define ORVANTA_REQUIRE_FONT() \
    ASSERT_TRUE (EditorTestSupport::fontIsInstalled()) << EditorTestSupport::noFontMessage
