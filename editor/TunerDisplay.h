#pragma once

#include "DisplayModel.h"
#include "PitchReading.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

/** What the tuner display shows for a reading, in JUCE's types: the values
    of DisplayModel, which computes them, and what the editor adds for its
    repaints (the areas a frame can touch, and which of them changed).
*/
namespace TunerDisplay
{
    /** Every rectangle and coordinate of the display, in editor pixels. */
    struct Geometry
    {
        /** The same geometry in plain values, as the display's scene is built from it. */
        DisplayModel::Geometry model;

        juce::Rectangle<float> bounds;
        juce::Rectangle<float> panelArea, panelOutline, faceArea;
        juce::Rectangle<float> titleBox, subtitleBox;
        juce::Rectangle<float> screenArea, bezel;
        juce::Rectangle<int> clip;

        float gaugeLeftX = 99.0f, gaugeRightX = 0.0f, centreX = 0.0f;
        float gaugeEndY = 169.0f, gaugeControlY = 101.0f;

        juce::Rectangle<float> minusLabelBox, plusLabelBox, zeroLabelBox;
        juce::Rectangle<float> centreCircle;
        juce::Rectangle<float> noteBox, readoutBox;

        static constexpr float ballDiameter = DisplayModel::Geometry::ballDiameter;
        static constexpr float glowThickness = DisplayModel::Geometry::glowThickness;
        static constexpr float lineThickness = DisplayModel::Geometry::lineThickness;
        static constexpr float ringThickness = DisplayModel::Geometry::ringThickness;

        /** Where the glow, the lit gauge line and the lit ring can touch a
            pixel: the curve's bounds widened by the glow on every side, and
            the ring's circle with its line, inside the clip.
        */
        juce::Rectangle<int> litGaugeArea;

        /** Where the note name and the readout can touch a pixel: their boxes
            with room for glyphs that reach past their advance widths, inside
            the clip.
        */
        juce::Rectangle<int> readingTextArea;

        /** The pixels a ball centred on this point can touch. */
        juce::Rectangle<int> ballArea (juce::Point<float> centre) const noexcept;

        /** The geometry for an editor of the given size. */
        static Geometry forSize (int width, int height);
    };

    /** Cents off at which the tuning colour is pure amber, and from which it is red. */
    constexpr float amberCents = DisplayModel::amberCents;
    constexpr float redCents = DisplayModel::redCents;

    /** Cents off at which the in-tune glow, the lit line and the lit ring end. */
    constexpr float glowEndCents = DisplayModel::glowEndCents;

    /** Everything a frame of the display is drawn from. */
    struct Frame
    {
        PitchReading reading;
        float holdLevel = 0.0f;
        bool showHz = false;

        /** True when both frames draw the same pixels: equal in every field
            that is drawn, or both without a live reading, which draws nothing
            of the reading at all.
        */
        bool drawsSameAs (const Frame& other) const noexcept;

        DisplayModel::Frame toModel() const noexcept { return { reading, holdLevel, showHz }; }
    };

    /** A few rectangles of the display, held without allocating, since the
        timer asks for one on every tick.
    */
    class Area
    {
    public:
        /** Adds the part of a rectangle inside a clip, unless it adds nothing. */
        void add (juce::Rectangle<int>, juce::Rectangle<int> clip) noexcept;

        bool isEmpty() const noexcept { return count == 0; }
        const juce::Rectangle<int>* begin() const noexcept { return parts.data(); }
        const juce::Rectangle<int>* end() const noexcept { return parts.data() + count; }

    private:
        // The ball, the lit gauge and the texts, of two frames.
        std::array<juce::Rectangle<int>, 6> parts;
        size_t count = 0;
    };

    /** The parts of the display whose pixels may differ between two frames.
        Everything outside them is drawn alike in both, so a repaint of these
        areas alone turns a picture of one frame into a picture of the other.
    */
    Area changedArea (const Geometry&, const Frame& before, const Frame& after) noexcept;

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

    /** The note name shown for a reading: empty unless it is live with a note. */
    juce::String noteText (const PitchReading&, float holdLevel);

    /** The readout shown for a reading, "+0.0 ct" or "440.0 Hz": empty unless
        it is live with a note.
    */
    juce::String readoutText (const PitchReading&, float holdLevel, bool showHz);
}
