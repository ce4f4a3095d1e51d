#pragma once

#include "NoteSummary.h"
#include "PitchReading.h"
#include "RecordingReader.h"

#include <cstdint>
#include <functional>

/** How orvanta-analyze runs a recording through the tuner's own analysis:
    block by block as a host would, one reading for each analysis.
*/
namespace TakeAnalysis
{
    /** Receives each analysis with the index of the newest sample it saw. */
    using ReadingSink = std::function<void (std::int64_t newestSample, const PitchReading&)>;

    /** Reads the recording to its end through a fresh processor at the given
        reference, in blocks of `blockSize` samples, handing on every reading.
    */
    void run (RecordingReader&, float referenceHz, int blockSize, const ReadingSink&);

    /** A reading as the note summary takes it, timed at the end of the
        newest sample it saw.
    */
    NoteSummary::Analysis forSummary (std::int64_t newestSample, double sampleRate, const PitchReading&) noexcept;
}
