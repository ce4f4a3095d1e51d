/*
 * Tests the static parts of TunerDisplay one at a time: the note and readout strings built from a
 * PitchReading and a hold level, the rectangles Geometry::forSize derives from a size, where the
 * ball sits for a cents offset, and the colours and glow chosen from cents. Each test passes plain
 * values and compares exact results, so no component is built.
 */
#include "EditorPalette.h"
#include "TunerDisplay.h"

#include <gtest/gtest.h>

namespace
{
    PitchReading pitched (int noteNumber, float cents, float frequencyHz = 440.0f)
    {
        // The field order is frequency, cents, note number, then the pitch flag. Every reading
        // built here has a pitch.
        return { frequencyHz, cents, noteNumber, true };
    }
}

//==============================================================================
TEST (TunerDisplayText, CentsAndHertzReadouts)
{
    struct Case
    {
        float cents;
        float frequencyHz;
        bool showHz;
        const char* expected;
    };
    // Cents show one decimal and always a sign, and the sign follows the input: -0.01 and -0.0
    // both give -0.0, while 0.04 gives +0.0. Hertz show one decimal with no sign and ignore the
    // cents.
    const Case cases[] { { 0.0f, 440.0f, false, "+0.0 ct" },
                         { -7.5f, 440.0f, false, "-7.5 ct" },
                         { -0.01f, 440.0f, false, "-0.0 ct" },
                         { -0.0f, 440.0f, false, "-0.0 ct" },
                         { 0.04f, 440.0f, false, "+0.0 ct" },
                         { 12.345f, 440.0f, false, "+12.3 ct" },
                         { 50.0f, 440.0f, false, "+50.0 ct" },
                         { -49.96f, 440.0f, false, "-50.0 ct" },
                         { 0.0f, 440.0f, true, "440.0 Hz" },
                         { -7.5f, 27.5f, true, "27.5 Hz" },
                         { 3.0f, 1046.52f, true, "1046.5 Hz" } };

    for (const auto& c : cases)
        EXPECT_EQ (TunerDisplay::readoutText (pitched (69, c.cents, c.frequencyHz), 1.0f, c.showHz), c.expected)
            << c.cents << " ct, " << c.frequencyHz << " Hz";
}

TEST (TunerDisplayText, NoteNamesWithoutOctave)
{
    struct Case
    {
        int noteNumber;
        const char* name;
    };
    // Names come from the note number modulo 12, with 0 as C, so 57 and 69 both give A. C# and F#
    // use sharps; Eb, Ab and Bb use flats.
    const Case cases[] { { 61, "C#" }, { 63, "Eb" }, { 69, "A" }, { 70, "Bb" }, { 57, "A" }, { 0, "C" }, { 56, "Ab" }, { 66, "F#" }, { 71, "B" }, { 127, "G" } };

    for (const auto& c : cases)
    {
        EXPECT_EQ (TunerDisplay::noteText (pitched (c.noteNumber, 0.0f), 1.0f), c.name) << c.noteNumber;

        // The unit changes the readout, never the note name.
        EXPECT_EQ (TunerDisplay::noteText (pitched (c.noteNumber, 0.0f), 0.5f), c.name) << c.noteNumber;
    }
}

TEST (TunerDisplayText, NothingUnlessLiveWithANote)
{
    struct Case
    {
        PitchReading reading;
        float holdLevel;
    };
    const Case cases[] { { pitched (-1, 0.0f), 1.0f },          // live, but no note
                         { pitched (69, 0.0f), 0.0f },          // the hold has run out
                         { { 440.0f, 0.0f, 69, false }, 1.0f }, // no pitch
                         { {}, 0.0f } };                        // a new editor's reading

    for (const auto& c : cases)
    {
        EXPECT_TRUE (TunerDisplay::noteText (c.reading, c.holdLevel).isEmpty());
        EXPECT_TRUE (TunerDisplay::readoutText (c.reading, c.holdLevel, false).isEmpty());
        EXPECT_TRUE (TunerDisplay::readoutText (c.reading, c.holdLevel, true).isEmpty());
    }

    // Liveness needs only a pitch and a hold above zero, even 0.04. The note number plays no part
    // in it, though both texts also need a note.
    EXPECT_TRUE (TunerDisplay::isReadingLive (pitched (-1, 0.0f), 0.04f));
    EXPECT_FALSE (TunerDisplay::isReadingLive (pitched (69, 0.0f), 0.0f));
}

//==============================================================================
TEST (TunerDisplayGeometry, MatchesTheLayoutAt440By350)
{
    const auto g = TunerDisplay::Geometry::forSize (440, 350);
    using R = juce::Rectangle<float>;

    EXPECT_EQ (g.panelArea, R (7, 7, 426, 336));
    // The outline sits half a pixel inside the panel, so a one-pixel stroke covers whole pixels.
    // The bezel is the screen grown by 3 on each side, and the clip is the screen in integers.
    EXPECT_EQ (g.panelOutline, R (7.5f, 7.5f, 425, 335));
    EXPECT_EQ (g.faceArea, R (16, 16, 408, 318));
    EXPECT_EQ (g.subtitleBox, R (227, 27, 180, 22));
    EXPECT_EQ (g.screenArea, R (32, 58, 376, 219));
    EXPECT_EQ (g.bezel, R (29, 55, 382, 225));
    EXPECT_EQ (g.clip, juce::Rectangle<int> (32, 58, 376, 219));
    // The gauge spans 121 px either side of the centre x of 220, so its ends are 99 and 341.
    EXPECT_EQ (g.gaugeRightX, 341.0f);
    EXPECT_EQ (g.centreX, 220.0f);
    EXPECT_EQ (g.plusLabelBox, R (351, 162, 43, 22));
    EXPECT_EQ (g.zeroLabelBox, R (206, 96, 28, 18));
    EXPECT_EQ (g.centreCircle, R (203, 118, 34, 34));
    EXPECT_EQ (g.noteBox, R (108, 190, 88, 58));
    EXPECT_EQ (g.readoutBox, R (210, 206, 112, 30));
}

TEST (TunerDisplayGeometry, FollowsTheBoundsAtOtherSizes)
{
    // Not a size the editor takes, but the formulas must hold: odd widths
    // truncate, short screens pull the texts up, tiny sizes clamp.
    const auto odd = TunerDisplay::Geometry::forSize (441, 250);
    // Halving 441 keeps the half pixel in centreX, while the subtitle moves by the whole extra
    // pixel (228 against 227) and the note box x stays at 108.
    EXPECT_EQ (odd.centreX, 220.5f);
    EXPECT_EQ (odd.noteBox.getX(), 108.0f);
    EXPECT_EQ (odd.subtitleBox.getX(), 228.0f);
    EXPECT_EQ (odd.screenArea.getHeight(), 119.0f);
    EXPECT_EQ (odd.noteBox.getY(), 117.0f);

    const auto tiny = TunerDisplay::Geometry::forSize (10, 10);
    EXPECT_EQ (tiny.panelArea.getWidth(), 0.0f);
    EXPECT_EQ (tiny.faceArea.getHeight(), 0.0f);
    // The screen width is left negative at -32, while the panel, face and bezel stop at 0.
    EXPECT_EQ (tiny.screenArea.getWidth(), -32.0f);
    EXPECT_EQ (tiny.bezel.getWidth(), 0.0f);
}

TEST (TunerDisplayGeometry, BallRidesTheCurve)
{
    const auto g = TunerDisplay::Geometry::forSize (440, 350);

    struct Case
    {
        float cents;
        float x, y;
    };
    // The expected points fit x = 220 + 121p and y = 135 + 34p², with p = cents / 50 clamped to
    // -1..1. At 25 ct, p is 0.5, so x = 280.5 and y = 143.5. -120 and 300 ct land on the ends.
    const Case cases[] { { -50.0f, 99.0f, 169.0f }, { -120.0f, 99.0f, 169.0f }, { 0.0f, 220.0f, 135.0f }, { 25.0f, 280.5f, 143.5f }, { -25.0f, 159.5f, 143.5f }, { 50.0f, 341.0f, 169.0f }, { 300.0f, 341.0f, 169.0f } };

    for (const auto& c : cases)
    {
        const auto centre = TunerDisplay::ballCentre (g, TunerDisplay::gaugePosition (c.cents));
        EXPECT_FLOAT_EQ (centre.x, c.x) << c.cents << " ct";
        EXPECT_FLOAT_EQ (centre.y, c.y) << c.cents << " ct";
    }
}

//==============================================================================
TEST (TunerDisplayColour, TuningColourRunsGreenAmberRed)
{
    using namespace EditorPalette;

    struct Case
    {
        float cents;
        juce::Colour expected;
    };
    // Colour follows the size of the offset. It runs green to amber over 0..12 ct, so 6 is
    // halfway. It runs amber to red over 12..50, so 25 is (25 - 12) / 38 of the way. Beyond 50 it
    // stays red.
    const Case cases[] { { 0.0f, tuneGreen }, { 12.0f, tuneAmber }, { -12.0f, tuneAmber }, { 50.0f, tuneRed }, { -50.0f, tuneRed }, { -80.0f, tuneRed }, { 6.0f, tuneGreen.interpolatedWith (tuneAmber, 0.5f) }, { 25.0f, tuneAmber.interpolatedWith (tuneRed, 13.0f / 38.0f) } };

    for (const auto& c : cases)
        EXPECT_EQ (TunerDisplay::tuningColour (c.cents), c.expected) << c.cents << " ct";

    // Between amber and red only the green channel moves.
    const auto at25 = TunerDisplay::tuningColour (25.0f);
    EXPECT_EQ (at25.getRed(), 255);
    EXPECT_GT (at25.getGreen(), tuneRed.getGreen());
    EXPECT_LT (at25.getGreen(), tuneAmber.getGreen());
}

TEST (TunerDisplayColour, GlowFadesOutWithinTenCents)
{
    struct Case
    {
        float cents;
        bool live;
        float glow;
    };
    // Glow is 1 - |cents| / 10, floored at 0, and is 0 whenever the reading is not live. So 5 ct
    // gives 0.5 and -2.5 ct gives 0.75.
    const Case cases[] { { 0.0f, true, 1.0f }, { 5.0f, true, 0.5f }, { -2.5f, true, 0.75f }, { 10.0f, true, 0.0f }, { 12.0f, true, 0.0f }, { 0.0f, false, 0.0f } };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (TunerDisplay::inTuneGlow (c.cents, c.live), c.glow) << c.cents << " ct";

    EXPECT_EQ (TunerDisplay::glowColour (1.0f, 1.0f).getAlpha(), 31);
    EXPECT_EQ (TunerDisplay::glowColour (1.0f, 1.0f).withAlpha ((juce::uint8) 255), EditorPalette::tuneGreen);
    // Halving both arguments cuts the alpha from 31 to 8, about a quarter, so it follows their
    // product.
    EXPECT_EQ (TunerDisplay::glowColour (0.5f, 0.5f).getAlpha(), 8);
}
