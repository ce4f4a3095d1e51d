/*
 * Checks the values the fuzz targets observe: a published PitchReading and a saved state block.
 * Each check returns an empty string when every rule holds, or else a message naming the first
 * rule that broke. Bad readings are printed whole through show. The rules run in order, so later
 * ones can rely on earlier ones, as the expected frequency does on finite cents.
 */
#include "FuzzChecks.h"

#include "NoteMath.h"
#include "ReferencePitch.h"

#include <cmath>

namespace FuzzChecks
{
    // std::to_string prints the bool as 1 or 0 and each float with six decimals.
    static std::string show (const PitchReading& r)
    {
        return "reading { hasPitch " + std::to_string (r.hasPitch) + ", note " + std::to_string (r.noteNumber)
               + ", cents " + std::to_string (r.cents) + ", " + std::to_string (r.frequencyHz) + " Hz }";
    }

    std::string describeBadReading (const PitchReading& r, float referenceHz)
    {
        // This applies to readings with and without a pitch; the negated isfinite also catches
        // NaN, which would slip past both comparisons.
        if (! std::isfinite (r.cents) || r.cents < -50.0f || r.cents > 50.0f)
            return "cents out of range: " + show (r);

        if (! r.hasPitch)
        {
            // With no pitch, the frequency must be exactly 0 and the note exactly -1.
            if (r.frequencyHz != 0.0f || r.noteNumber != -1)
                return "no pitch, yet a frequency or note: " + show (r);

            return {};
        }

        if (r.noteNumber < 0 || r.noteNumber > 127)
            return "note outside MIDI's range: " + show (r);

        // The estimator's periods reach from about 55 Hz to 1300 Hz at every
        // rate; these bounds only catch what no instrument plays.
        if (! std::isfinite (r.frequencyHz) || r.frequencyHz < 20.0f || r.frequencyHz > 5000.0f)
            return "frequency out of range: " + show (r);

        // The note and cents are the smoothed frequency's own.
        const auto expected = NoteMath::frequencyFromNote ((float) r.noteNumber + r.cents / 100.0f, referenceHz);

        // The tolerance is relative, 0.1% of the reading's frequency: at 440 Hz the two may differ
        // by up to 0.44 Hz.
        if (std::abs (expected - r.frequencyHz) > 1.0e-3f * r.frequencyHz)
            return "frequency " + std::to_string (r.frequencyHz) + " Hz disagrees with its note and cents ("
                   + std::to_string (expected) + " Hz): " + show (r);

        return {};
    }

    std::string describeBadStateBlock (const juce::MemoryBlock& block)
    {
        // The size is checked first, so readFloat never reads past the block.
        if (block.getSize() != sizeof (float))
            return "state block of " + std::to_string (block.getSize()) + " bytes";

        juce::MemoryInputStream in (block, false);
        const auto hz = in.readFloat();

        // The range is written as a negation so that NaN fails it, and the floor comparison
        // rejects fractions such as 432.5.
        if (! (hz >= ReferencePitch::minimumHz && hz <= ReferencePitch::maximumHz) || hz != std::floor (hz))
            return "state holds a reference of " + std::to_string (hz) + " Hz";

        return {};
    }
}
