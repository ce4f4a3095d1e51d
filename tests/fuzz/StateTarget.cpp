// A host's state block, whatever it holds.

#include "FuzzChecks.h"
#include "FuzzTargets.h"

#include "QuillmarkAudioProcessor.h"

#include <cmath>

namespace
{
    constexpr double sampleRate = 48000.0;

    juce::MemoryBlock stateOf (QuillmarkAudioProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    }

    /** A 440 Hz tone of one whole window, so that the block ends on an
        analysis with pitch.
    */
    juce::AudioBuffer<float> toneBlock()
    {
        juce::AudioBuffer<float> tone (1, QuillmarkAudioProcessor::captureLength);

        for (int i = 0; i < tone.getNumSamples(); ++i)
            tone.setSample (0, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / sampleRate));

        return tone;
    }
}

std::string FuzzTargets::state (const uint8_t* data, size_t size)
{
    QuillmarkAudioProcessor processor;
    processor.prepareToPlay (sampleRate, QuillmarkAudioProcessor::captureLength);
    processor.setStateInformation (data, (int) juce::jmin (size, (size_t) std::numeric_limits<int>::max()));

    const auto state = stateOf (processor);

    if (const auto bad = FuzzChecks::describeBadStateBlock (state); ! bad.empty())
        return bad;

    const auto referenceHz = processor.referenceHz.load();

    auto audio = toneBlock();
    juce::MidiBuffer midi;
    processor.processBlock (audio, midi);

    if (const auto bad = FuzzChecks::describeBadReading (processor.getReading(), referenceHz); ! bad.empty())
        return "after the state: " + bad;

    if (! processor.getReading().hasPitch)
        return "no pitch in a 440 Hz tone at a reference of " + std::to_string (referenceHz) + " Hz";

    if (stateOf (processor) != state)
        return "processBlock changed the state";

    // What a host saves, it restores: into this instance and into a fresh one.
    processor.setStateInformation (state.getData(), (int) state.getSize());

    if (stateOf (processor) != state)
        return "the state did not restore itself";

    // One instance that lives on from input to input, as in a running host
    // (and since making a processor costs more than all the rest here).
    static QuillmarkAudioProcessor running;
    running.setStateInformation (state.getData(), (int) state.getSize());

    if (stateOf (running) != state)
        return "the state did not restore into another instance";

    return {};
}
