/*
 * Runs the tuner as a pass-through plug-in: prepareToPlay restarts capture and smoothing through
 * TunerAnalysis, each processBlock hands channel 0 to TunerAnalysis::capture, and getReading
 * returns what that analysis last published. The audio is read and never written, so the input
 * reaches the output unchanged. The only saved state is the reference pitch, stored as one float.
 */
#include "QuillmarkAudioProcessor.h"

#include "ReferencePitch.h"

//==============================================================================
QuillmarkAudioProcessor::QuillmarkAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::mono(), true)
                          .withOutput ("Output", juce::AudioChannelSet::mono(), true))
{
}

QuillmarkAudioProcessor::~QuillmarkAudioProcessor() = default;

//==============================================================================
const juce::String QuillmarkAudioProcessor::getName() const { return "Orvanta"; }

void QuillmarkAudioProcessor::prepareToPlay (double sampleRate, int)
{
    TunerAnalysis<QuillmarkAudioProcessor>::prepare (*this, sampleRate);
}

void QuillmarkAudioProcessor::releaseResources() {}

void QuillmarkAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Flushes denormals for the duration of the block, keeping the estimator's arithmetic fast
    // when the input decays towards silence.
    juce::ScopedNoDenormals noDenormals;

    // With no channels there is nothing to capture, and the empty buffer is left alone.
    if (buffer.getNumChannels() <= 0)
        return;

    // Only channel 0 is analysed, so the second channel of a stereo layout is never heard. The
    // callback does nothing because the host has no per-analysis step.
    TunerAnalysis<QuillmarkAudioProcessor>::capture (*this, buffer.getReadPointer (0), buffer.getNumSamples(), [] (int) {});
}

PitchReading QuillmarkAudioProcessor::getReading() const
{
    return TunerAnalysis<QuillmarkAudioProcessor>::reading (*this);
}

//==============================================================================
double QuillmarkAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool QuillmarkAudioProcessor::acceptsMidi() const { return false; }
bool QuillmarkAudioProcessor::producesMidi() const { return false; }

// createEditor is defined on the editor's side, in editor/CreateEditor.cpp.

bool QuillmarkAudioProcessor::hasEditor() const { return true; }

int QuillmarkAudioProcessor::getNumPrograms() { return 1; }
int QuillmarkAudioProcessor::getCurrentProgram() { return 0; }
void QuillmarkAudioProcessor::setCurrentProgram (int) {}
const juce::String QuillmarkAudioProcessor::getProgramName (int) { return {}; }
void QuillmarkAudioProcessor::changeProgramName (int, const juce::String&) {}

//==============================================================================
void QuillmarkAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::MemoryOutputStream stream (destData, true);
    // The whole state is these four bytes.
    stream.writeFloat (referenceHz.load());
}

void QuillmarkAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // A block shorter than four bytes reads as 0.0, which the clamp turns
    // into the lowest reference.
    juce::MemoryInputStream stream (data, (size_t) juce::jmax (0, sizeInBytes), false);
    // Constraining here also keeps any out-of-range value a host restores out of referenceHz.
    referenceHz.store (ReferencePitch::constrain (stream.readFloat()));
}

bool QuillmarkAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto input = layouts.getMainInputChannelSet();

    if (input != juce::AudioChannelSet::mono() && input != juce::AudioChannelSet::stereo())
        return false;

    // The output must match the input, so that each channel passes straight through.
    return layouts.getMainOutputChannelSet() == input;
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new QuillmarkAudioProcessor();
}
