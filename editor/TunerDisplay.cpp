#include "TunerDisplay.h"

#include "EditorPalette.h"

namespace TunerDisplay
{
    namespace
    {
        float trunc (float v) noexcept    { return (float) (int) v; }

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

        return g;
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
    juce::String noteName (int noteNumber)
    {
        static const char* const names[] { "C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B" };

        if (noteNumber < 0)
            return {};

        return names[noteNumber % 12];
    }

    juce::String noteText (const PitchReading& reading, float holdLevel)
    {
        if (! showsNote (reading, holdLevel))
            return {};

        return noteName (reading.noteNumber);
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
