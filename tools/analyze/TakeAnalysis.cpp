/*
 * Runs a recording through one freshly prepared PlainTuner in blocks of a fixed size, and passes
 * each analysis on with its sample index in the whole recording. It also turns such an index into
 * the seconds at which the note summary times that reading.
 */
#include "TakeAnalysis.h"

#include "PlainTuner.h"

#include <vector>

namespace TakeAnalysis
{
    void run (RecordingReader& recording, float referenceHz, int blockSize, const ReadingSink& sink)
    {
        PlainTuner tuner;
        tuner.setReference (referenceHz);
        tuner.prepare (recording.getSampleRate());

        std::vector<float> block ((size_t) blockSize);

        for (;;)
        {
            // The number of samples read before this block is the recording index of its first
            // sample, so adding the block-relative newest index places the analysis in the whole
            // take.
            const auto start = recording.getSamplesRead();
            const auto count = recording.readNext (block.data(), blockSize);

            tuner.process (block.data(), count,
                           [&] (int newest) { sink (start + newest, tuner.getReading()); });

            // A short block, even an empty one, means readNext hit the end. It is still processed
            // above first, so the last samples are analysed.
            if (count < blockSize)
                break;
        }
    }

    NoteSummary::Analysis forSummary (std::int64_t newestSample, double sampleRate, const PitchReading& reading) noexcept
    {
        return { (double) (newestSample + 1) / sampleRate, reading.hasPitch, reading.noteNumber, reading.cents };
    }
}
