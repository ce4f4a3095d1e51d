#pragma once

#include "PitchReading.h"

#include <juce_core/juce_core.h>

#include <string>

/** Checks that more than one fuzz target makes. Each returns an empty
    string when all is well, or else what is wrong.
*/
namespace FuzzChecks
{
    /** A published reading: finite, cents from -50 to +50, and either a pitch
        (a MIDI note and a frequency that agree with it) or none (frequency 0,
        note -1).
    */
    std::string describeBadReading (const PitchReading&, float referenceHz);

    /** A state block as getStateInformation writes it: four bytes holding a
        float that is a whole number from 410 to 480.
    */
    std::string describeBadStateBlock (const juce::MemoryBlock&);
}
