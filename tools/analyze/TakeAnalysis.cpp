#include "TakeAnalysis.h"

#include "QuillmarkAudioProcessor.h"

namespace TakeAnalysis
{
    void run (RecordingReader& recording, float referenceHz, int blockSize, const ReadingSink& sink)
    {
        constexpr int samplesPerAnalysis = QuillmarkAudioProcessor::analysisHop;

        QuillmarkAudioProcessor processor;
        processor.referenceHz.store (referenceHz);
        processor.prepareToPlay (recording.getSampleRate(), blockSize);

        juce::AudioBuffer<float> block (1, blockSize);
        juce::MidiBuffer midi;
        int samplesSinceAnalysis = 0;

        for (;;)
        {
            const auto start = recording.getSamplesRead();
            const auto count = recording.readNext (block, blockSize);

            // The processor analyses once every analysisHop samples; walk the
            // block in pieces that end on those samples so each reading can be
            // handed on.
            int offset = 0;

            while (offset < count)
            {
                const auto piece = juce::jmin (count - offset, samplesPerAnalysis - samplesSinceAnalysis);
                juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), 1, offset, piece);
                processor.processBlock (view, midi);

                offset += piece;
                samplesSinceAnalysis += piece;

                if (samplesSinceAnalysis == samplesPerAnalysis)
                {
                    samplesSinceAnalysis = 0;
                    sink (start + offset - 1, processor.getReading());
                }
            }

            if (count < blockSize)
                break;
        }
    }

    NoteSummary::Analysis forSummary (juce::int64 newestSample, double sampleRate, const PitchReading& reading) noexcept
    {
        return { (double) (newestSample + 1) / sampleRate, reading.hasPitch, reading.noteNumber, reading.cents };
    }
}
