#pragma once

#include "PitchReading.h"
#include "ReferencePitch.h"
#include "TunerAnalysis.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

//==============================================================================
/** The tuner's audio processor: it passes its input through untouched,
    captures channel 0, runs the YIN estimator every 1024 samples over the
    latest 4096 and publishes a smoothed PitchReading for the editor.

    Everything it needs lives inside the object, so the audio thread never
    allocates, locks or waits.
*/
class QuillmarkAudioProcessor : public juce::AudioProcessor
{
public:
    static constexpr int captureLength = TunerAnalysis<QuillmarkAudioProcessor>::captureLength;
    static constexpr int analysisHop = TunerAnalysis<QuillmarkAudioProcessor>::analysisHop;

    QuillmarkAudioProcessor();
    ~QuillmarkAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int) override;
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout&) const override;

    //==============================================================================
    /** The latest published reading, one atomic load per field. Safe to call
        from any thread while audio runs.
    */
    PitchReading getReading() const;

private:
    //==============================================================================
    // The capture, the estimate over the ring and the publication.
    friend struct TunerAnalysis<QuillmarkAudioProcessor>;

    std::array<float, captureLength> captureRing {};
    int captureWriteIndex = 0; // slot of the next sample, and so of the oldest
    int samplesSinceAnalysis = 0;
    double currentSampleRate = 44100.0;

    std::atomic<float> frequencyHz { 0.0f };
    std::atomic<float> cents { 0.0f };

public:
    /** The frequency of A4 in hertz. Only ever stores a value that went
        through ReferencePitch::constrain, so every reader sees a whole number
        from 410 to 480.
    */
    std::atomic<float> referenceHz { ReferencePitch::defaultHz };

private:
    std::atomic<int> noteNumber { -1 };
    std::atomic<bool> hasPitch { false };
    float smoothedNote = -1.0f; // fractional MIDI note; below 0 means no history

    YinPitchEstimator estimator;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuillmarkAudioProcessor)
};
