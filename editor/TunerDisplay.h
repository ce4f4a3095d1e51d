#pragma once

#include "../analysis/PitchReading.h"

#include <juce_graphics/juce_graphics.h>

/** What the tuner display shows for a reading, apart from the drawing: the
    geometry at a given editor size, the tuning colour, the in-tune glow, where
    the ball sits and the two texts. The editor's paint draws with these.
*/
namespace TunerDisplay
{
    /** Every rectangle and coordinate of the display, in editor pixels. */
    struct Geometry
    {
        juce::Rectangle<float> panelArea, panelOutline, faceArea;
        juce::Rectangle<float> titleBox, subtitleBox;
        juce::Rectangle<float> screenArea, bezel;
        juce::Rectangle<int> clip;

        float gaugeLeftX = 99.0f, gaugeRightX = 0.0f, centreX = 0.0f;
        float gaugeEndY = 169.0f, gaugeControlY = 101.0f;

        juce::Rectangle<float> minusLabelBox, plusLabelBox, zeroLabelBox;
        juce::Rectangle<float> centreCircle;
        juce::Rectangle<float> noteBox, readoutBox;

        static constexpr float ballDiameter = 34.0f;

        /** The geometry for an editor of the given size. */
        static Geometry forSize (int width, int height);
    };

    /** Cents off at which the tuning colour is pure amber, and from which it is red. */
    constexpr float amberCents = 12.0f;
    constexpr float redCents = 50.0f;

    /** Cents off at which the in-tune glow, the lit line and the lit ring end. */
    constexpr float glowEndCents = 10.0f;

    /** True when the reading has a pitch and the hold has not run out. */
    bool isReadingLive (const PitchReading&, float holdLevel) noexcept;

    /** Green at 0 cents, amber at 12 cents off either way, red from 50 on. */
    juce::Colour tuningColour (float cents);

    /** 1 at 0 cents falling to 0 at 10 cents off, while the reading is live;
        0 otherwise.
    */
    float inTuneGlow (float cents, bool readingLive) noexcept;

    /** The in-tune glow around the gauge: green, at most 12 % opaque. */
    juce::Colour glowColour (float inTuneGlow, float holdLevel);

    /** The ball's parameter along the gauge: 0 at -50 cents (or below), 0.5
        in tune, 1 at +50 (or above).
    */
    float gaugePosition (float cents) noexcept;

    /** The point of the gauge curve at parameter t, the ball's centre. */
    juce::Point<float> ballCentre (const Geometry&, float gaugePosition) noexcept;

    /** The pitch class of a note number, without octave ("C#", "Eb", "A"). */
    juce::String noteName (int noteNumber);

    /** The note name shown for a reading: empty unless it is live with a note. */
    juce::String noteText (const PitchReading&, float holdLevel);

    /** The readout shown for a reading, "+0.0 ct" or "440.0 Hz": empty unless
        it is live with a note.
    */
    juce::String readoutText (const PitchReading&, float holdLevel, bool showHz);
}
