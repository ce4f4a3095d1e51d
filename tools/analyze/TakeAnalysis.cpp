#include "TakeAnalysis.h"

#include "PlainTuner.h"

namespace TakeAnalysis
{
    void run (RecordingReader& recording, float referenceHz, int blockSize, const ReadingSink& sink)
    {
        PlainTuner tuner;
        tuner.setReference (referenceHz);
        tuner.prepare (recording.getSampleRate());

        juce::AudioBuffer<float> block (1, blockSize);

        for (;;)
        {
            const auto start = recording.getSamplesRead();
            const auto count = recording.readNext (block, blockSize);

            tuner.process (block.getReadPointer (0), count,
                           [&] (int newest) { sink (start + newest, tuner.getReading()); });

            if (count < blockSize)
                break;
        }
    }

    NoteSummary::Analysis forSummary (juce::int64 newestSample, double sampleRate, const PitchReading& reading) noexcept
    {
        return { (double) (newestSample + 1) / sampleRate, reading.hasPitch, reading.noteNumber, reading.cents };
    }
}
