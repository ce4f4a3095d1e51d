#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

/** Note arithmetic of the tuner, in plain C++ so that it can be tested and
    benchmarked without JUCE. Everything is single precision.
*/
namespace NoteMath
{
    /** MIDI note number of A4, the note the reference pitch names. */
    constexpr int referenceNote = 69;

    /** A new raw note further than this from the smoothed one (in semitones)
        replaces it instead of being blended in.
    */
    constexpr float smoothingJump = 1.5f;

    /** Weights of the smoothed note and of a new raw note in the blend. */
    constexpr float smoothingKeep = 0.72f;
    constexpr float smoothingWeight = 0.28f;

    /** Rounds to the nearest integer exactly as juce::roundToInt does: the
        value is widened to double, 1.5 * 2^52 is added, and the low 32 bits of
        the sum are the result, so an exact half goes to the even neighbour.
    */
    inline int roundToNearestInt (float value) noexcept
    {
        const double shifted = (double) value + 6755399441055744.0;
        std::uint64_t bits;
        std::memcpy (&bits, &shifted, sizeof (bits));
        return (int) (std::int32_t) (std::uint32_t) (bits & 0xffffffffu);
    }

    /** The nearest equal-tempered note of a fractional note, and the distance
        to it in cents, -50..+50.
    */
    struct NearestNote
    {
        int noteNumber = -1;
        float cents = 0.0f;
    };

    inline NearestNote nearestNote (float note) noexcept
    {
        NearestNote nearest;
        nearest.noteNumber = roundToNearestInt (note);
        nearest.cents = (note - (float) nearest.noteNumber) * 100.0f;
        return nearest;
    }

    /** Fractional MIDI note of a frequency, relative to the reference of A4. */
    inline float rawNoteFromFrequency (float frequencyHz, float referenceHz) noexcept
    {
        return 12.0f * log2f (frequencyHz / referenceHz) + (float) referenceNote;
    }

    /** Frequency of a fractional MIDI note, relative to the reference of A4. */
    inline float frequencyFromNote (float note, float referenceHz) noexcept
    {
        return powf (2.0f, (note - (float) referenceNote) / 12.0f) * referenceHz;
    }

    /** One smoothing step. A negative previous value means there is no
        history, and the raw note is taken as it is; so is one that jumped
        more than 1.5 semitones. Anything closer is blended in.
    */
    inline float smoothNote (float previous, float rawNote) noexcept
    {
        if (previous < 0.0f || std::abs (rawNote - previous) > smoothingJump)
            return rawNote;

        return previous * smoothingKeep + rawNote * smoothingWeight;
    }
}
