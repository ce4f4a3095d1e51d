#pragma once

#include "ReferencePitch.h"
#include "TunerAnalysis.h"

/** The tuner's analysis without JUCE, for a single thread: the processor's
    capture and published fields as plain values, run by the same
    TunerAnalysis. The command-line analyser and the WebAssembly module use
    it; the tuner in a host is QuillmarkAudioProcessor.
*/
class PlainTuner
{
public:
    static constexpr int captureLength = TunerAnalysis<PlainTuner>::captureLength;
    static constexpr int analysisHop = TunerAnalysis<PlainTuner>::analysisHop;

    /** Restarts capture and smoothing at a rate, as a host's prepareToPlay. */
    void prepare (double sampleRate) noexcept { TunerAnalysis<PlainTuner>::prepare (*this, sampleRate); }

    /** Captures samples; `afterAnalysis (i)` is called after each analysis
        with the index of the sample that completed it.
    */
    template <typename AfterAnalysis>
    void process (const float* input, int numSamples, AfterAnalysis&& afterAnalysis) noexcept
    {
        TunerAnalysis<PlainTuner>::capture (*this, input, numSamples, afterAnalysis);
    }

    /** Stores an offered reference by the reference rule. */
    void setReference (float offeredHz) noexcept { referenceHz = ReferencePitch::constrain (offeredHz); }

    float getReference() const noexcept { return referenceHz; }

    PitchReading getReading() const noexcept { return TunerAnalysis<PlainTuner>::reading (*this); }

private:
    friend struct TunerAnalysis<PlainTuner>;

    std::array<float, captureLength> captureRing {};
    int captureWriteIndex = 0;
    int samplesSinceAnalysis = 0;
    double currentSampleRate = 44100.0;

    float frequencyHz = 0.0f;
    float cents = 0.0f;
    float referenceHz = ReferencePitch::defaultHz;
    int noteNumber = -1;
    bool hasPitch = false;
    float smoothedNote = -1.0f;

    YinPitchEstimator estimator;
};
