/*
 * Checks the note arithmetic. Ties in rounding go to the even integer, and `nearestNote` splits a
 * fractional note into a note number and cents. `smoothNote` blends with the history unless the
 * new note is more than 1.5 semitones away. Frequency and note convert into each other against a
 * reference pitch. `ReferencePitch::constrain` clamps to 410–480 Hz, rounds ties to even, and maps
 * every NaN to 440.
 */
#include "NoteMath.h"
#include "ReferencePitch.h"

#include <gtest/gtest.h>

#include <limits>

TEST (NoteMath, RoundingGoesHalfToEven)
{
    // Ties go to even for negatives too: -0.5 gives 0 and -1.5 gives -2.
    const struct
    {
        float value;
        int expected;
    } cases[] = {
        { 60.5f, 60 }, { 61.5f, 62 }, { 440.5f, 440 }, { 441.5f, 442 }, { 69.49f, 69 }, { 69.51f, 70 }, { -0.5f, 0 }, { -1.5f, -2 }, { 0.0f, 0 }, { 127.4f, 127 }
    };

    for (const auto& c : cases)
        EXPECT_EQ (NoteMath::roundToNearestInt (c.value), c.expected) << c.value;
}

TEST (NoteMath, NearestNoteAtExactHalves)
{
    // 60.5 rounds down to 60, leaving +50 cents. 61.5 rounds up to 62, giving -50 cents.
    const auto down = NoteMath::nearestNote (60.5f);
    EXPECT_EQ (down.noteNumber, 60);
    EXPECT_FLOAT_EQ (down.cents, 50.0f);

    const auto up = NoteMath::nearestNote (61.5f);
    EXPECT_EQ (up.noteNumber, 62);
    EXPECT_FLOAT_EQ (up.cents, -50.0f);
}

TEST (NoteMath, Smoothing)
{
    EXPECT_EQ (NoteMath::smoothNote (-1.0f, 64.3f), 64.3f) << "no history takes the raw note";
    // History weighs 0.72 and the new note 0.28, so 69 and 69.5 give 69.14.
    EXPECT_EQ (NoteMath::smoothNote (69.0f, 69.5f), 69.0f * 0.72f + 69.5f * 0.28f);
    EXPECT_EQ (NoteMath::smoothNote (69.0f, 70.5f), 69.0f * 0.72f + 70.5f * 0.28f) << "exactly 1.5 still blends";
    EXPECT_EQ (NoteMath::smoothNote (69.0f, 67.5f), 69.0f * 0.72f + 67.5f * 0.28f);
    EXPECT_EQ (NoteMath::smoothNote (69.0f, 70.6f), 70.6f) << "a jump replaces the history";
    EXPECT_EQ (NoteMath::smoothNote (69.0f, 67.4f), 67.4f);
}

TEST (NoteMath, FrequencyAndNoteRoundTrip)
{
    EXPECT_FLOAT_EQ (NoteMath::rawNoteFromFrequency (440.0f, 440.0f), 69.0f);
    EXPECT_FLOAT_EQ (NoteMath::rawNoteFromFrequency (880.0f, 440.0f), 81.0f);
    // 445 Hz lies 12·log2(445/440) ≈ 0.1956 semitone above note 69.
    EXPECT_NEAR (NoteMath::rawNoteFromFrequency (445.0f, 440.0f), 69.1956f, 1.0e-4f);
    // Note 57 is an octave below 69, so against 432 Hz it comes to half of 432, which is 216 Hz.
    EXPECT_NEAR (NoteMath::frequencyFromNote (57.0f, 432.0f), 216.0f, 1.0e-3f);
}

TEST (ReferencePitch, ClampsRoundsAndRejectsNaN)
{
    const float inf = std::numeric_limits<float>::infinity();
    // Infinities clamp to the nearer end, and NaN of either sign, quiet or signalling, falls back
    // to 440. Clamping also reaches 409.6 up to 410 and 480.4 down to 480.
    const struct
    {
        float offered;
        float expected;
    } cases[] = {
        { 440.0f, 440.0f }, { 432.0f, 432.0f }, { 500.0f, 480.0f }, { 0.0f, 410.0f }, { 409.6f, 410.0f }, { 480.4f, 480.0f }, { 440.5f, 440.0f }, { 441.5f, 442.0f }, { 440.4f, 440.0f }, { inf, 480.0f }, { -inf, 410.0f }, { std::numeric_limits<float>::quiet_NaN(), 440.0f }, { -std::numeric_limits<float>::quiet_NaN(), 440.0f }, { std::numeric_limits<float>::signaling_NaN(), 440.0f }
    };

    for (const auto& c : cases)
        EXPECT_EQ (ReferencePitch::constrain (c.offered), c.expected) << c.offered;
}
