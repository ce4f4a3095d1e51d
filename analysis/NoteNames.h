#pragma once

#include <string>

/** The names the tuner gives to notes, in plain C++ so that the editor and
    the command-line analyser share them without either depending on the other.
*/
namespace NoteNames
{
    /** The pitch class of a MIDI note number, without octave ("C#", "Eb",
        "A"), or an empty string for a negative number, which means no note.
    */
    const char* pitchClass (int noteNumber) noexcept;

    /** The pitch class with its octave in scientific pitch notation, where
        note 69 is "A4" and note 60 "C4"; empty for a negative number.
    */
    std::string withOctave (int noteNumber);
}
