#pragma once

#include "DisplayColour.h"
#include "PitchReading.h"

#include <string>

/** What the tuner display shows, without any drawing: its geometry at an
    editor size, the tuning colour, the in-tune glow, where the ball sits, the
    two texts, the hold rule of the editor's timer and the reference
    control's drag rule. Plain C++, built without JUCE, so that the editor and
    a page drawing the same display compute the same values.
*/
namespace DisplayModel
{
    struct Point
    {
        float x = 0.0f, y = 0.0f;
    };

    /** A rectangle in editor pixels: its top-left corner and its size. */
    struct Rect
    {
        float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;

        float getRight() const noexcept { return x + width; }
        float getBottom() const noexcept { return y + height; }
    };

    struct IntRect
    {
        int x = 0, y = 0, width = 0, height = 0;
    };

    //==============================================================================
    /** Every rectangle and coordinate of the display, in editor pixels. */
    struct Geometry
    {
        Rect bounds;
        Rect panelArea, panelOutline, faceArea;
        Rect titleBox, subtitleBox;
        Rect screenArea, bezel;

        /** The screen with each of its values rounded to a whole pixel. */
        IntRect clip;

        float gaugeLeftX = 99.0f, gaugeRightX = 0.0f, centreX = 0.0f;
        float gaugeEndY = 169.0f, gaugeControlY = 101.0f;

        Rect minusLabelBox, plusLabelBox, zeroLabelBox;
        Rect centreCircle;
        Rect noteBox, readoutBox;

        static constexpr float ballDiameter = 34.0f;
        static constexpr float glowThickness = 7.0f;
        static constexpr float lineThickness = 1.7f;
        static constexpr float ringThickness = 1.3f;

        /** The geometry for an editor of the given size. */
        static Geometry forSize (int width, int height) noexcept;
    };

    /** Cents off at which the tuning colour is pure amber, and from which it is red. */
    constexpr float amberCents = 12.0f;
    constexpr float redCents = 50.0f;

    /** The most cents off at which a reading counts as in tune, for whatever
        tells the musician so without the gauge.
    */
    constexpr float inTuneCents = 3.0f;

    /** Whether a reading of `cents` off its note is in tune. */
    constexpr bool isInTune (float cents) noexcept { return cents >= -inTuneCents && cents <= inTuneCents; }

    /** Cents off at which the in-tune glow, the lit line and the lit ring end. */
    constexpr float glowEndCents = 10.0f;

    /** The glow's opacity at full glow and full hold. */
    constexpr float glowOpacity = 0.12f;

    /** Everything a frame of the display is drawn from. */
    struct Frame
    {
        PitchReading reading;
        float holdLevel = 0.0f;
        bool showHz = false;
    };

    /** True when the reading has a pitch and the hold has not run out. */
    bool isReadingLive (const PitchReading&, float holdLevel) noexcept;

    /** Green at 0 cents, amber at 12 cents off either way, red from 50 on. */
    DisplayColour tuningColour (float cents) noexcept;

    /** 1 at 0 cents falling to 0 at 10 cents off, while the reading is live;
        0 otherwise.
    */
    float inTuneGlow (float cents, bool readingLive) noexcept;

    /** The glow of a frame: inTuneGlow of its cents, if its reading is live. */
    float inTuneGlow (const Frame&) noexcept;

    /** The in-tune glow around the gauge: green, at most 12 % opaque. */
    DisplayColour glowColour (float inTuneGlow, float holdLevel) noexcept;

    /** The gauge line and the ring, lit towards green as far as the glow and the hold go. */
    DisplayColour gaugeLineColour (float inTuneGlow, float holdLevel) noexcept;
    DisplayColour ringLineColour (float inTuneGlow, float holdLevel) noexcept;

    /** The ball and the texts: the tuning colour, faded with the hold. */
    DisplayColour readingColour (float cents, float holdLevel) noexcept;

    /** The ball's parameter along the gauge: 0 at -50 cents (or below), 0.5
        in tune, 1 at +50 (or above).
    */
    float gaugePosition (float cents) noexcept;

    /** The point of the gauge curve at parameter t, the ball's centre. */
    Point ballCentre (const Geometry&, float gaugePosition) noexcept;

    /** The note name shown for a reading: empty unless it is live with a note. */
    const char* noteText (const PitchReading&, float holdLevel) noexcept;

    /** A number in fixed notation with one decimal, as juce::String (value, 1)
        writes it: "440.0", "-7.5", "-0.0".
    */
    std::string withOneDecimal (float value);

    /** The readout shown for a reading, "+0.0 ct" or "440.0 Hz": empty unless
        it is live with a note.
    */
    std::string readoutText (const PitchReading&, float holdLevel, bool showHz);

    /** The caption left of the reference control, and its bold font's height. */
    constexpr const char* referenceCaption = "REFERENCE";
    constexpr float referenceCaptionFontHeight = 11.0f;

    /** The unit button's text, which names the unit the readout shows. */
    const char* unitText (bool showHz) noexcept;

    //==============================================================================
    /** How much holdLevel falls on each tick without pitch, and the tick's period. */
    constexpr float holdDecayPerTick = 0.12f;
    constexpr int tickMilliseconds = 33;

    /** What the display holds between ticks. */
    struct Hold
    {
        PitchReading reading;
        float holdLevel = 0.0f;
    };

    /** One tick of the timer with the processor's latest reading: a pitch is
        taken at full hold; without one, the last pitched reading stays while
        the hold falls, and the new reading is taken once it has run out.
    */
    Hold nextTick (const Hold&, const PitchReading& latest) noexcept;

    //==============================================================================
    /** How far the reference moves per pixel of vertical drag. */
    constexpr float hertzPerPixel = 0.25f;

    /** The reference a drag gives with the pointer at y, from the value and
        height at the press: up raises it, clamped to 410..480 and rounded to
        whole hertz, an exact half going to the even neighbour.
    */
    float draggedReference (float startValueHz, float startY, float y) noexcept;

    /** The reference control's text for a reference, "440 Hz". */
    std::string referenceText (float valueHz);
}
