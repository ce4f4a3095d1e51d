#pragma once

#include "EditorPalette.h"
#include "TunerDisplay.h"

#include <array>

/** Points of the tuner display at which the pixel tests, here and on a real
    screen, look, all taken from the display's geometry.
*/
namespace DisplayProbes
{
    /** The pixel at the ball's centre for a reading of the given cents. */
    inline juce::Point<int> ballCentre (const TunerDisplay::Geometry& g, float cents)
    {
        return TunerDisplay::ballCentre (g, TunerDisplay::gaugePosition (cents)).toInt();
    }

    /** Window background, outside the panel's top-left corner. */
    inline juce::Point<int> background (const TunerDisplay::Geometry& g)
    {
        return g.panelArea.getTopLeft().toInt() - juce::Point<int> (5, 5);
    }

    /** The panel's face, left of the screen's bezel at half its height. */
    inline juce::Point<int> face (const TunerDisplay::Geometry& g)
    {
        return { (int) g.faceArea.getX() + 4, (int) g.screenArea.getCentreY() };
    }

    /** The screen, above the "-50" label and clear of the gauge. */
    inline juce::Point<int> screen (const TunerDisplay::Geometry& g)
    {
        return g.screenArea.getTopLeft().toInt() + juce::Point<int> (28, 32);
    }

    /** The screen's gradient colour at a point of the screen. */
    inline juce::Colour screenColourAt (const TunerDisplay::Geometry& g, juce::Point<int> p)
    {
        const auto s = g.screenArea;
        return juce::ColourGradient (EditorPalette::screenTopColour, s.getX(), s.getY(),
                                     EditorPalette::screenBottomColour, s.getX(), s.getBottom(), false)
            .getColourAtPosition (((double) p.y + 0.5 - s.getY()) / s.getHeight());
    }

    /** On the gauge line a quarter of the way along, far from any ball. */
    inline juce::Point<int> gaugeLine (const TunerDisplay::Geometry& g)
    {
        return TunerDisplay::ballCentre (g, 0.25f).toInt();
    }

    /** On the gauge line along its length, far from any ball: near both
        ends, and a quarter of the way in from each.
    */
    inline std::array<juce::Point<int>, 4> gaugeLineAlong (const TunerDisplay::Geometry& g)
    {
        return { TunerDisplay::ballCentre (g, 0.08f).roundToInt(), TunerDisplay::ballCentre (g, 0.25f).roundToInt(),
                 TunerDisplay::ballCentre (g, 0.75f).roundToInt(), TunerDisplay::ballCentre (g, 0.92f).roundToInt() };
    }

    /** Just above the gauge line an eighth of the way along: inside the 7 px
        glow but clear of the 1.7 px line.
    */
    inline juce::Point<int> glow (const TunerDisplay::Geometry& g)
    {
        return (TunerDisplay::ballCentre (g, 0.125f) - juce::Point<float> (0.0f, 3.0f)).toInt();
    }

    /** The top of the centre ring, clear of a ball a few cents off. */
    inline juce::Point<int> ringTop (const TunerDisplay::Geometry& g)
    {
        return { (int) g.centreX, (int) g.centreCircle.getY() - 1 };
    }
}
