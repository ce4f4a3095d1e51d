#pragma once

#include "QuillmarkAudioProcessor.h"

#include <vector>

/** Feeds samples to a processor the way a host does: in blocks of a chosen
    size, channel 0 carrying the input.
*/
inline void feed (QuillmarkAudioProcessor& processor, const std::vector<float>& samples,
                  int blockSize = 512, int numChannels = 1)
{
    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    juce::MidiBuffer midi;

    for (size_t start = 0; start < samples.size(); start += (size_t) blockSize)
    {
        const auto count = (int) std::min ((size_t) blockSize, samples.size() - start);
        buffer.setSize (numChannels, count, false, false, true);
        buffer.clear();
        buffer.copyFrom (0, 0, samples.data() + start, count);
        processor.processBlock (buffer, midi);
    }
}
