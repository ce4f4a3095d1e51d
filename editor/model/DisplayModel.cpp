/*
 * Derives every value the tuner display needs, without drawing anything: the rectangles for an
 * editor size, the colours a reading's cents, glow and hold produce, the ball's place on the gauge
 * curve, the texts, the timer's hold step and the reference drag. Every function is free and works
 * only from its arguments. The caller keeps the Hold from one nextTick to pass into the next, and
 * builds a Frame to pass into the functions that draw from it.
 */
#include "DisplayModel.h"

#include "DisplayPalette.h"
#include "NoteMath.h"
#include "NoteNames.h"
#include "ReferencePitch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace DisplayModel
{
    namespace
    {
        // The cast drops the fraction towards zero: 3.7 gives 3 and -3.7 gives -3.
        float trunc (float v) noexcept { return (float) (int) v; }

        // A noteNumber of -1 means the reading has no note, so nothing is shown for it.
        bool showsNote (const PitchReading& reading, float holdLevel) noexcept
        {
            return isReadingLive (reading, holdLevel) && reading.noteNumber >= 0;
        }
    }

    // For a 440 x 350 editor this gives a face of (16, 16, 408, 318), a screen of (32, 58, 376,
    // 219), gaugeRightX 341 and centreX 220.
    Geometry Geometry::forSize (int width, int height) noexcept
    {
        Geometry g;

        const auto w = (float) width;
        const auto h = (float) height;

        g.bounds = { 0.0f, 0.0f, w, h };
        // The clamps keep the panel's size at zero or more for an editor smaller than its 7-pixel
        // margins.
        g.panelArea = { 7.0f, 7.0f, std::max (w - 14.0f, 0.0f), std::max (h - 14.0f, 0.0f) };
        const auto pw = g.panelArea.width;
        const auto ph = g.panelArea.height;

        // The outline is inset by half a pixel, so a 1-pixel stroke falls on whole pixels.
        g.panelOutline = { 7.5f, 7.5f, std::max (pw - 1.0f, 0.0f), std::max (ph - 1.0f, 0.0f) };
        g.faceArea = { 16.0f, 16.0f, std::max (pw - 18.0f, 0.0f), std::max (ph - 18.0f, 0.0f) };
        const auto fw = g.faceArea.width;
        const auto fh = g.faceArea.height;

        g.titleBox = { 56.0f, 25.0f, 180.0f, 26.0f };
        // Puts the box's right edge 17 pixels inside the face's truncated right edge: 227 + 180 =
        // 424 - 17 at the default size.
        g.subtitleBox = { trunc (16.0f + fw) - 197.0f, 27.0f, 180.0f, 22.0f };

        // The screen's size is deliberately left unclamped; the bezel's is not.
        g.screenArea = { 32.0f, 58.0f, fw - 32.0f, fh - 99.0f };
        const auto sh = g.screenArea.height;

        // The bezel extends 3 pixels beyond the screen on each side.
        g.bezel = { 29.0f, 55.0f, std::max (g.screenArea.width + 6.0f, 0.0f), std::max (sh + 6.0f, 0.0f) };

        using NoteMath::roundToNearestInt;
        g.clip = { roundToNearestInt (g.screenArea.x), roundToNearestInt (g.screenArea.y),
                   roundToNearestInt (g.screenArea.width), roundToNearestInt (g.screenArea.height) };

        g.gaugeRightX = fw - 67.0f;
        // centreX depends on gaugeLeftX's default of 99, so it must come after gaugeRightX is set.
        g.centreX = (g.gaugeLeftX + g.gaugeRightX) / 2.0f;

        g.minusLabelBox = { 46.0f, 162.0f, 43.0f, 22.0f };
        g.plusLabelBox = { trunc (g.gaugeRightX) + 10.0f, 162.0f, 43.0f, 22.0f };
        g.zeroLabelBox = { trunc (g.centreX) - 14.0f, 96.0f, 28.0f, 18.0f };
        // 17 is half of ballDiameter, so the circle is centred on centreX, with its centre at y
        // 135.
        g.centreCircle = { g.centreX - 17.0f, 118.0f, ballDiameter, ballDiameter };

        // The texts sit 60 pixels above the screen's bottom, but no lower than 190: 58 + 219 - 60
        // = 217 becomes 190.
        const auto textTop = trunc (std::min (58.0f + sh - 60.0f, 190.0f));
        g.noteBox = { trunc (g.centreX) - 112.0f, textTop, 88.0f, 58.0f };
        g.readoutBox = { trunc (g.centreX) - 10.0f, textTop + 16.0f, 112.0f, 30.0f };

        return g;
    }

    //==============================================================================
    bool isReadingLive (const PitchReading& reading, float holdLevel) noexcept
    {
        return reading.hasPitch && holdLevel > 0.0f;
    }

    DisplayColour tuningColour (float cents) noexcept
    {
        using namespace DisplayPalette;
        const auto a = std::abs (cents);

        if (a <= amberCents)
            return tuneGreen.interpolatedWith (tuneAmber, std::clamp (a / amberCents, 0.0f, 1.0f));

        return tuneAmber.interpolatedWith (tuneRed, std::clamp ((a - amberCents) / (redCents - amberCents), 0.0f, 1.0f));
    }

    float inTuneGlow (float cents, bool readingLive) noexcept
    {
        if (! readingLive)
            return 0.0f;

        // For example, 5 cents off gives a glow of 0.5.
        return 1.0f - std::clamp (std::abs (cents) / glowEndCents, 0.0f, 1.0f);
    }

    float inTuneGlow (const Frame& frame) noexcept
    {
        return inTuneGlow (frame.reading.cents, isReadingLive (frame.reading, frame.holdLevel));
    }

    DisplayColour glowColour (float glow, float holdLevel) noexcept
    {
        // At full glow and full hold this is alpha 0.12, which becomes byte 31.
        return DisplayPalette::tuneGreen.withAlpha (glow * glowOpacity * holdLevel);
    }

    DisplayColour gaugeLineColour (float glow, float holdLevel) noexcept
    {
        return DisplayPalette::idleLineColour.interpolatedWith (DisplayPalette::tuneGreen, holdLevel * glow);
    }

    DisplayColour ringLineColour (float glow, float holdLevel) noexcept
    {
        return DisplayPalette::ringColour.interpolatedWith (DisplayPalette::tuneGreen, glow * holdLevel);
    }

    DisplayColour readingColour (float cents, float holdLevel) noexcept
    {
        return tuningColour (cents).withMultipliedAlpha (holdLevel);
    }

    float gaugePosition (float cents) noexcept
    {
        // For example, -25 cents gives 0.25.
        return (std::clamp (cents, -50.0f, 50.0f) + 50.0f) / 100.0f;
    }

    Point ballCentre (const Geometry& g, float t) noexcept
    {
        const auto u = 1.0f - t;

        // The x coordinate moves linearly, and y follows a quadratic curve whose two ends share
        // gaugeEndY. At t 0.5, y = 0.25 * 169 + 0.5 * 101 + 0.25 * 169 = 135 and x = centreX, the
        // centre circle's middle.
        return { g.gaugeLeftX + t * (g.gaugeRightX - g.gaugeLeftX),
                 u * u * g.gaugeEndY + 2.0f * u * t * g.gaugeControlY + t * t * g.gaugeEndY };
    }

    //==============================================================================
    const char* noteText (const PitchReading& reading, float holdLevel) noexcept
    {
        if (! showsNote (reading, holdLevel))
            return "";

        return NoteNames::pitchClass (reading.noteNumber);
    }

    std::string withOneDecimal (float value)
    {
        // The C library's fixed notation, in its "C" locale, widened to double
        // first: what the standard stream that juce::String writes through
        // gives. 48 characters hold the largest float's 39 digits and more.
        char text[48];
        const auto length = std::snprintf (text, sizeof (text), "%.1f", (double) value);
        // snprintf returns the length it wanted to write, so the minimum keeps the copy within the
        // buffer, and a negative error result gives an empty string.
        return length > 0 ? std::string (text, (size_t) std::min (length, (int) sizeof (text) - 1)) : std::string();
    }

    std::string readoutText (const PitchReading& reading, float holdLevel, bool showHz)
    {
        if (! showsNote (reading, holdLevel))
            return {};

        // For example, 440 Hz reads "440.0 Hz".
        if (showHz)
            return withOneDecimal (reading.frequencyHz) + " Hz";

        // A negative zero passes "cents >= 0" but prints its own minus sign,
        // so the sign is taken from the printed number to avoid "+-0.0".
        const auto number = withOneDecimal (reading.cents);
        const auto showsPlus = reading.cents >= 0.0f && number.front() != '-';
        return (showsPlus ? "+" : "") + number + " ct";
    }

    const char* unitText (bool showHz) noexcept
    {
        return showHz ? "Hz" : "Ct";
    }

    //==============================================================================
    Hold nextTick (const Hold& held, const PitchReading& latest) noexcept
    {
        // Any pitched reading restores the hold to full at once.
        if (latest.hasPitch)
            return { latest, 1.0f };

        if (held.holdLevel > 0.0f)
        {
            // The last pitched reading stays on screen until the hold runs out.
            const auto holdLevel = std::max (held.holdLevel - holdDecayPerTick, 0.0f);
            // Once the hold is out, the unpitched latest reading replaces the held one.
            return { holdLevel == 0.0f ? latest : held.reading, holdLevel };
        }

        // With the hold already out, each unpitched reading simply passes through at hold 0.
        return { latest, held.holdLevel };
    }

    //==============================================================================
    float draggedReference (float startValueHz, float startY, float y) noexcept
    {
        // Always from the state saved at the press, so that a pointer dragged
        // past a limit and back finds the value it had at that height.
        return ReferencePitch::constrain ((startY - y) * hertzPerPixel + startValueHz);
    }

    std::string referenceText (float valueHz)
    {
        // The value is rounded before it is printed, so 440.4 reads "440 Hz".
        return std::to_string (NoteMath::roundToNearestInt (valueHz)) + " Hz";
    }
}
