/*
 * Checks that NoteNames spells each note number 0 to 127 by its pitch class, note % 12, with flats
 * for Eb, Ab and Bb. It also checks that withOctave numbers octaves so that 60 is C4, and that
 * negative notes get empty names.
 */
#include "NoteNames.h"

#include <gtest/gtest.h>

#include <string>

TEST (NoteNames, PitchClassesUseTheTunersSpellingInEveryOctave)
{
    const char* const expected[] { "C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B" };

    for (int note = 0; note <= 127; ++note)
        EXPECT_STREQ (NoteNames::pitchClass (note), expected[note % 12]) << note;
}

TEST (NoteNames, OctavesFollowScientificPitchNotation)
{
    const struct
    {
        int noteNumber;
        const char* name;
    } cases[] = {
        { 0, "C-1" }, { 11, "B-1" }, { 12, "C0" }, { 59, "B3" }, { 60, "C4" }, { 69, "A4" }, { 70, "Bb4" }, { 127, "G9" }
    };

    // The octave is note / 12 - 1. For example, 127 is 10 × 12 + 7, which gives octave 9 and pitch
    // class G.
    for (const auto& c : cases)
        EXPECT_EQ (NoteNames::withOctave (c.noteNumber), c.name) << c.noteNumber;
}

TEST (NoteNames, NoNoteHasNoName)
{
    for (const auto note : { -1, -12, -1000 })
    {
        EXPECT_STREQ (NoteNames::pitchClass (note), "") << note;
        EXPECT_EQ (NoteNames::withOctave (note), "") << note;
    }
}
