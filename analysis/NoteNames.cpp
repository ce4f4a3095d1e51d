#include "NoteNames.h"

namespace NoteNames
{
    const char* pitchClass (int noteNumber) noexcept
    {
        static const char* const names[] { "C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B" };

        if (noteNumber < 0)
            return "";

        return names[noteNumber % 12];
    }

    std::string withOctave (int noteNumber)
    {
        if (noteNumber < 0)
            return {};

        // MIDI note 0 is C-1, so octaves are counted from twelve notes below it.
        return pitchClass (noteNumber) + std::to_string (noteNumber / 12 - 1);
    }
}
