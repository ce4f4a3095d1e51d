/*
 * Unit tests for the pure display model: how a held reading fades after the pitch stops, how a
 * dragged reference frequency is derived from pointer movement, how readout and note texts are
 * formatted, and which colours the palette functions give at their ends. Each test feeds plain
 * values into free functions such as nextTick, draggedReference, readoutText and readingColour and
 * checks the exact results, so a change to a constant or a rounding rule shows up here.
 */
#include "DisplayModel.h"
#include "DisplayPalette.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace DisplayModel;

namespace
{
    // Builds a live reading; by default it is exactly on A at 440 Hz, note 69.
    PitchReading pitched (float cents, int noteNumber = 69, float frequencyHz = 440.0f)
    {
        return { frequencyHz, cents, noteNumber, true };
    }

    // Silence keeps stale cents of 3.0 with no note, so the tests can tell whether the model shows
    // the processor's values or its own held ones.
    const PitchReading silence { 0.0f, 3.0f, -1, false };
}

//==============================================================================
TEST (DisplayHold, FadesOverEightTicksThenTakesTheSilence)
{
    // The ball's and the texts' alpha on each tick after the last pitched one.
    const int alphaBytes[] { 224, 194, 163, 133, 102, 71, 41, 10 };

    const auto lastPitch = pitched (4.0f, 64, 331.0f);
    // Starting from a default-constructed state, one pitched reading sets the hold to full.
    auto held = nextTick ({}, lastPitch);
    ASSERT_EQ (held.holdLevel, 1.0f);

    // Eight silent ticks each lower the hold but keep it above zero, and the held reading is shown
    // at a falling alpha.
    for (const auto alpha : alphaBytes)
    {
        held = nextTick (held, silence);
        EXPECT_GT (held.holdLevel, 0.0f);
        EXPECT_TRUE (held.reading.hasPitch) << "the last pitched reading stays while it fades";
        EXPECT_EQ (held.reading.cents, lastPitch.cents);
        EXPECT_EQ (readingColour (held.reading.cents, held.holdLevel).getAlpha(), alpha) << held.holdLevel;
    }

    // The ninth silent tick ends the fade: the hold reaches zero and the silent reading replaces
    // the held one.
    held = nextTick (held, silence);
    EXPECT_EQ (held.holdLevel, 0.0f);
    EXPECT_FALSE (held.reading.hasPitch);
    EXPECT_EQ (held.reading.noteNumber, -1);
    EXPECT_FALSE (isReadingLive (held.reading, held.holdLevel));

    // Idle: every tick takes the processor's values.
    const PitchReading otherSilence { 0.0f, -8.0f, -1, false };
    // Once idle, nothing is held, so the new silence's cents show through at once.
    held = nextTick (held, otherSilence);
    EXPECT_EQ (held.reading.cents, -8.0f);
    EXPECT_EQ (held.holdLevel, 0.0f);
}

TEST (DisplayHold, APitchMidFadeRestoresFullHold)
{
    auto held = nextTick ({}, pitched (0.0f));
    held = nextTick (held, silence);
    held = nextTick (held, silence);
    ASSERT_LT (held.holdLevel, 1.0f);

    const auto fresh = pitched (-20.0f, 70, 460.0f);
    // Any pitched tick during the fade resets the hold to 1 and shows the new reading, not the
    // faded one.
    held = nextTick (held, fresh);
    EXPECT_EQ (held.holdLevel, 1.0f);
    EXPECT_EQ (held.reading.noteNumber, 70);
    EXPECT_EQ (held.reading.cents, -20.0f);
}

//==============================================================================
TEST (DisplayReferenceDrag, FromThePressRoundingHalfToEven)
{
    struct Case
    {
        float startHz, startY, y, expected;
    };
    // From the cases, 40 px up adds 10 Hz, so each pixel is 0.25 Hz; the result stays within 410
    // to 480 Hz. For example, 6 px up gives 441.5, which rounds to the even 442.
    const Case cases[] {
        { 440.0f, 100.0f, 60.0f, 450.0f },   // 40 px up
        { 440.0f, 100.0f, -300.0f, 480.0f }, // 400 px up: clamped
        { 440.0f, 100.0f, 500.0f, 410.0f },  // 400 px down: clamped
        { 440.0f, 100.0f, 100.0f, 440.0f },  // back at the press
        { 440.0f, 100.0f, 98.0f, 440.0f },   // 440.5: the even neighbour
        { 440.0f, 100.0f, 94.0f, 442.0f },   // 441.5: the even neighbour
        { 440.0f, 100.0f, 97.0f, 441.0f },   // 440.75
        { 440.0f, 100.0f, 102.0f, 440.0f },  // 439.5: the even neighbour
        { 440.0f, 10.5f, 8.25f, 441.0f },    // fractional pointer positions
        { 480.0f, 0.0f, -40.0f, 480.0f },    // past the top stays at the top
        { 410.0f, 0.0f, 3.0f, 410.0f },
    };

    for (const auto& c : cases)
        EXPECT_EQ (draggedReference (c.startHz, c.startY, c.y), c.expected)
            << "from " << c.startHz << " at " << c.startY << " to " << c.y;

    // A NaN pointer position leaves the start frequency unchanged.
    EXPECT_EQ (draggedReference (440.0f, 0.0f, std::nanf ("")), 440.0f) << "no position, no change from the default";
}

TEST (DisplayReferenceDrag, TextIsTheWholeNumberOfHertz)
{
    EXPECT_EQ (referenceText (440.0f), "440 Hz");
    EXPECT_EQ (referenceText (410.0f), "410 Hz");
    // A fractional reference such as 432.5 shows as 432, not 433.
    EXPECT_EQ (referenceText (432.5f), "432 Hz");
}

//==============================================================================
TEST (DisplayText, OneDecimalInFixedNotation)
{
    struct Case
    {
        float value;
        const char* expected;
    };
    // The results follow the float's exact binary value: 0.25 is exactly representable and rounds
    // to the even 0.2. A negative value that rounds to zero keeps its minus sign. Even the largest
    // float is printed in full, without an exponent.
    const Case cases[] { { 0.0f, "0.0" }, { -0.0f, "-0.0" }, { -0.04f, "-0.0" }, { 0.05f, "0.1" }, { 0.25f, "0.2" }, { 0.35f, "0.3" }, { -7.5f, "-7.5" }, { 440.0f, "440.0" }, { 1046.52f, "1046.5" }, { 1.0e7f, "10000000.0" }, { 3.4028235e38f, "340282346638528859811704183484516925440.0" } };

    for (const auto& c : cases)
        EXPECT_EQ (withOneDecimal (c.value), c.expected) << c.value;
}

TEST (DisplayText, ReadoutAndNoteOnlyWhileLive)
{
    // In cents the sign is always shown, so zero reads as +0.0 and a negative zero as -0.0.
    EXPECT_EQ (readoutText (pitched (0.0f), 1.0f, false), "+0.0 ct");
    EXPECT_EQ (readoutText (pitched (-0.01f), 1.0f, false), "-0.0 ct");
    EXPECT_EQ (readoutText (pitched (-0.0f), 1.0f, false), "-0.0 ct");
    // In hertz mode the frequency is shown instead of the cents, even at a partial hold.
    EXPECT_EQ (readoutText (pitched (19.6f, 69, 445.0f), 0.5f, true), "445.0 Hz");
    EXPECT_STREQ (noteText (pitched (0.0f, 70), 0.04f), "Bb");

    // With no hold, or with no note in hertz mode, the readout is empty.
    EXPECT_EQ (readoutText (pitched (0.0f), 0.0f, false), "");
    EXPECT_EQ (readoutText (pitched (0.0f, -1), 1.0f, true), "");
    EXPECT_STREQ (noteText (silence, 1.0f), "");
}

//==============================================================================
TEST (DisplayColours, FadeAndGlowAtTheirEnds)
{
    using namespace DisplayPalette;

    EXPECT_EQ (glowColour (1.0f, 1.0f), DisplayColour (0x1f56e56a)) << "full glow is alpha 31";
    EXPECT_EQ (gaugeLineColour (1.0f, 1.0f), tuneGreen);
    EXPECT_EQ (gaugeLineColour (0.0f, 1.0f), idleLineColour);
    EXPECT_EQ (ringLineColour (1.0f, 1.0f), tuneGreen);
    EXPECT_EQ (ringLineColour (1.0f, 0.0f), ringColour);
    // Twelve cents off is amber and fifty flat is red, while zero is green.
    EXPECT_EQ (tuningColour (12.0f), tuneAmber);
    EXPECT_EQ (tuningColour (-50.0f), tuneRed);
    EXPECT_EQ (readingColour (0.0f, 1.0f), tuneGreen);
    // At zero hold the reading colour is fully transparent.
    EXPECT_EQ (readingColour (0.0f, 0.0f).getAlpha(), 0);
}
