#include "TunerDisplay.h"

#include "EditorPalette.h"
#include "NoteNames.h"

namespace TunerDisplay
{
    namespace
    {
        float trunc (float v) noexcept { return (float) (int) v; }

        bool showsNote (const PitchReading& reading, float holdLevel) noexcept
        {
            return isReadingLive (reading, holdLevel) && reading.noteNumber >= 0;
        }
    }

    Geometry Geometry::forSize (int width, int height)
    {
        Geometry g;

        const auto w = (float) width;
        const auto h = (float) height;

        g.bounds = { 0.0f, 0.0f, w, h };
        g.panelArea = { 7.0f, 7.0f, juce::jmax (w - 14.0f, 0.0f), juce::jmax (h - 14.0f, 0.0f) };
        const auto pw = g.panelArea.getWidth();
        const auto ph = g.panelArea.getHeight();

        g.panelOutline = { 7.5f, 7.5f, juce::jmax (pw - 1.0f, 0.0f), juce::jmax (ph - 1.0f, 0.0f) };
        g.faceArea = { 16.0f, 16.0f, juce::jmax (pw - 18.0f, 0.0f), juce::jmax (ph - 18.0f, 0.0f) };
        const auto fw = g.faceArea.getWidth();
        const auto fh = g.faceArea.getHeight();

        g.titleBox = { 56.0f, 25.0f, 180.0f, 26.0f };
        g.subtitleBox = { trunc (16.0f + fw) - 197.0f, 27.0f, 180.0f, 22.0f };

        // The screen's size is deliberately left unclamped; the bezel's is not.
        g.screenArea = { 32.0f, 58.0f, fw - 32.0f, fh - 99.0f };
        const auto sh = g.screenArea.getHeight();

        g.bezel = { 29.0f, 55.0f,
                    juce::jmax (g.screenArea.getWidth() + 6.0f, 0.0f),
                    juce::jmax (sh + 6.0f, 0.0f) };
        g.clip = g.screenArea.toNearestInt();

        g.gaugeRightX = fw - 67.0f;
        g.centreX = (g.gaugeLeftX + g.gaugeRightX) / 2.0f;

        g.minusLabelBox = { 46.0f, 162.0f, 43.0f, 22.0f };
        g.plusLabelBox = { trunc (g.gaugeRightX) + 10.0f, 162.0f, 43.0f, 22.0f };
        g.zeroLabelBox = { trunc (g.centreX) - 14.0f, 96.0f, 28.0f, 18.0f };
        g.centreCircle = { g.centreX - 17.0f, 118.0f, ballDiameter, ballDiameter };

        const auto textTop = trunc (juce::jmin (58.0f + sh - 60.0f, 190.0f));
        g.noteBox = { trunc (g.centreX) - 112.0f, textTop, 88.0f, 58.0f };
        g.readoutBox = { trunc (g.centreX) - 10.0f, textTop + 16.0f, 112.0f, 30.0f };

        // A quadratic curve lies inside the triangle of its end and control
        // points, but the apex is only halfway to the control point; the
        // glow's full thickness on every side also covers its butt ends.
        const auto apexY = (g.gaugeEndY + g.gaugeControlY) / 2.0f;
        const auto curve = juce::Rectangle<float>::leftTopRightBottom (g.gaugeLeftX, apexY, g.gaugeRightX, g.gaugeEndY);
        g.litGaugeArea = curve.expanded (glowThickness)
                             .getUnion (g.centreCircle.expanded (ringThickness + 1.0f))
                             .getSmallestIntegerContainer()
                             .getIntersection (g.clip);

        // Glyph outlines and their antialiasing may reach a little past the
        // advance widths and the font's height that the texts are laid out by.
        constexpr float glyphOverhang = 6.0f;
        g.readingTextArea = g.noteBox.getUnion (g.readoutBox).expanded (glyphOverhang).getSmallestIntegerContainer().getIntersection (g.clip);

        return g;
    }

    juce::Rectangle<int> Geometry::ballArea (juce::Point<float> centre) const noexcept
    {
        // One pixel more than the circle for its antialiased edge.
        const auto radius = ballDiameter / 2.0f + 1.0f;
        return juce::Rectangle<float> (centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius)
            .getSmallestIntegerContainer();
    }

    //==============================================================================
    bool isReadingLive (const PitchReading& reading, float holdLevel) noexcept
    {
        return reading.hasPitch && holdLevel > 0.0f;
    }

    juce::Colour tuningColour (float cents)
    {
        const auto a = std::abs (cents);

        if (a <= amberCents)
            return EditorPalette::tuneGreen.interpolatedWith (EditorPalette::tuneAmber,
                                                              juce::jlimit (0.0f, 1.0f, a / amberCents));

        return EditorPalette::tuneAmber.interpolatedWith (EditorPalette::tuneRed,
                                                          juce::jlimit (0.0f, 1.0f, (a - amberCents) / (redCents - amberCents)));
    }

    float inTuneGlow (float cents, bool readingLive) noexcept
    {
        if (! readingLive)
            return 0.0f;

        return 1.0f - juce::jlimit (0.0f, 1.0f, std::abs (cents) / glowEndCents);
    }

    juce::Colour glowColour (float glow, float holdLevel)
    {
        return EditorPalette::tuneGreen.withAlpha (glow * 0.12f * holdLevel);
    }

    float gaugePosition (float cents) noexcept
    {
        return (juce::jlimit (-50.0f, 50.0f, cents) + 50.0f) / 100.0f;
    }

    juce::Point<float> ballCentre (const Geometry& g, float t) noexcept
    {
        const auto u = 1.0f - t;

        return { g.gaugeLeftX + t * (g.gaugeRightX - g.gaugeLeftX),
                 u * u * g.gaugeEndY + 2.0f * u * t * g.gaugeControlY + t * t * g.gaugeEndY };
    }

    //==============================================================================
    bool Frame::drawsSameAs (const Frame& other) const noexcept
    {
        const auto live = isReadingLive (reading, holdLevel);

        if (live != isReadingLive (other.reading, other.holdLevel))
            return false;

        if (! live)
            return true;

        return reading.frequencyHz == other.reading.frequencyHz
               && reading.cents == other.reading.cents
               && reading.noteNumber == other.reading.noteNumber
               && holdLevel == other.holdLevel
               && showHz == other.showHz;
    }

    void Area::add (juce::Rectangle<int> r, juce::Rectangle<int> clip) noexcept
    {
        r = r.getIntersection (clip);

        if (r.isEmpty())
            return;

        for (size_t i = 0; i < count; ++i)
            if (parts[i].contains (r))
                return;

        jassert (count < parts.size());

        if (count < parts.size())
            parts[count++] = r;
    }

    Area changedArea (const Geometry& geometry, const Frame& before, const Frame& after) noexcept
    {
        Area area;

        if (before.drawsSameAs (after))
            return area;

        // Whatever differs between the two frames is something that one of
        // them draws over the idle picture, inside the screen.
        for (const auto* frame : { &before, &after })
        {
            if (! isReadingLive (frame->reading, frame->holdLevel))
                continue;

            const auto cents = frame->reading.cents;
            area.add (geometry.ballArea (ballCentre (geometry, gaugePosition (cents))), geometry.clip);

            if (inTuneGlow (cents, true) > 0.0f)
                area.add (geometry.litGaugeArea, geometry.clip);

            if (frame->reading.noteNumber >= 0)
                area.add (geometry.readingTextArea, geometry.clip);
        }

        return area;
    }

    //==============================================================================
    juce::String noteText (const PitchReading& reading, float holdLevel)
    {
        if (! showsNote (reading, holdLevel))
            return {};

        return NoteNames::pitchClass (reading.noteNumber);
    }

    juce::String readoutText (const PitchReading& reading, float holdLevel, bool showHz)
    {
        if (! showsNote (reading, holdLevel))
            return {};

        if (showHz)
            return juce::String (reading.frequencyHz, 1) + " Hz";

        // A negative zero passes "cents >= 0" but prints its own minus sign,
        // so the sign is taken from the printed number to avoid "+-0.0".
        const juce::String number (reading.cents, 1);
        const auto showsPlus = reading.cents >= 0.0f && ! number.startsWithChar ('-');
        return (showsPlus ? "+" : "") + number + " ct";
    }
}
