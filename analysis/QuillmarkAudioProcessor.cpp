#include "QuillmarkAudioProcessor.h"

#include "NoteMath.h"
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
    currentSampleRate = sampleRate;
    captureRing.fill (0.0f);
    captureWriteIndex = 0;
    samplesSinceAnalysis = 0;
    smoothedNote = -1.0f;
    hasPitch.store (false);
}

void QuillmarkAudioProcessor::releaseResources() {}

void QuillmarkAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    if (buffer.getNumChannels() <= 0)
        return;

    const float* input = buffer.getReadPointer (0);

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        captureRing[(size_t) captureWriteIndex] = input[i];
        captureWriteIndex = (captureWriteIndex + 1) % captureLength;

        if (++samplesSinceAnalysis >= analysisHop)
        {
            samplesSinceAnalysis = 0;
            runAnalysis();
        }
    }
}

void QuillmarkAudioProcessor::runAnalysis() noexcept
{
    const float frequency = estimatePitch();

    if (! (frequency > 0.0f))
    {
        hasPitch.store (false);
        frequencyHz.store (0.0f);
        noteNumber.store (-1);
        smoothedNote = -1.0f;
        return;
    }

    const float rawNote = NoteMath::rawNoteFromFrequency (frequency, referenceHz.load());
    smoothedNote = NoteMath::smoothNote (smoothedNote, rawNote);

    const auto nearest = NoteMath::nearestNote (smoothedNote);
    noteNumber.store (nearest.noteNumber);
    cents.store (nearest.cents);
    frequencyHz.store (NoteMath::frequencyFromNote (smoothedNote, referenceHz.load()));
    hasPitch.store (true);
}

float QuillmarkAudioProcessor::estimatePitch() noexcept
{
    // Unroll the ring so the estimator sees the oldest sample first.
    std::array<float, captureLength> window;
    const auto oldest = (size_t) captureWriteIndex;
    const auto tail = (size_t) captureLength - oldest;

    std::copy (captureRing.begin() + (std::ptrdiff_t) oldest, captureRing.end(), window.begin());
    std::copy (captureRing.begin(), captureRing.begin() + (std::ptrdiff_t) oldest, window.begin() + (std::ptrdiff_t) tail);

    return estimator.estimate (window.data(), currentSampleRate);
}

PitchReading QuillmarkAudioProcessor::getReading() const
{
    PitchReading reading;
    reading.frequencyHz = frequencyHz.load();
    reading.cents = cents.load();
    reading.noteNumber = noteNumber.load();
    reading.hasPitch = hasPitch.load();
    return reading;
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
    stream.writeFloat (referenceHz.load());
}

void QuillmarkAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // A block shorter than four bytes reads as 0.0, which the clamp turns
    // into the lowest reference.
    juce::MemoryInputStream stream (data, (size_t) juce::jmax (0, sizeInBytes), false);
    referenceHz.store (ReferencePitch::constrain (stream.readFloat()));
}

bool QuillmarkAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto input = layouts.getMainInputChannelSet();

    if (input != juce::AudioChannelSet::mono() && input != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainOutputChannelSet() == input;
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new QuillmarkAudioProcessor();
}
