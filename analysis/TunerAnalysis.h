#pragma once

#include "NoteMath.h"
#include "PitchReading.h"
#include "YinPitchEstimator.h"

#include <algorithm>
#include <array>
#include <cstddef>

/** The tuner's capture and analysis, over the fields of whoever holds them:
    the audio processor, and PlainTuner where there is no JUCE (the
    command-line analyser, the WebAssembly module). Both run this one code,
    so their readings are the same.

    `Holder` has these members:
        captureRing           std::array<float, captureLength>
        captureWriteIndex     int, the slot of the next sample and the oldest
        samplesSinceAnalysis  int, 0..analysisHop - 1
        currentSampleRate     double
        frequencyHz, cents    float, or std::atomic<float>
        referenceHz           float, or std::atomic<float>
        noteNumber            int, or std::atomic<int>
        hasPitch              bool, or std::atomic<bool>
        smoothedNote          float, below 0 for no history
        estimator             YinPitchEstimator
    The published values are only ever assigned and read whole, which for an
    atomic is one sequentially consistent store or load each.
*/
template <typename Holder>
struct TunerAnalysis
{
    static constexpr int captureLength = YinPitchEstimator::windowLength;
    static constexpr int analysisHop = 1024;

    /** Restarts capture and smoothing at a new rate; the last published
        frequency, cents and note stay until the next analysis.
    */
    static void prepare (Holder& h, double sampleRate) noexcept
    {
        h.currentSampleRate = sampleRate;
        h.captureRing.fill (0.0f);
        h.captureWriteIndex = 0;
        h.samplesSinceAnalysis = 0;
        h.smoothedNote = -1.0f;
        h.hasPitch = false;
    }

    /** Captures `numSamples` samples, analysing after every analysisHop-th
        one; after each analysis, `afterAnalysis (i)` is told the index in
        `input` of the sample that completed it.
    */
    template <typename AfterAnalysis>
    static void capture (Holder& h, const float* input, int numSamples, AfterAnalysis&& afterAnalysis) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
        {
            h.captureRing[(size_t) h.captureWriteIndex] = input[i];
            h.captureWriteIndex = (h.captureWriteIndex + 1) % captureLength;

            if (++h.samplesSinceAnalysis >= analysisHop)
            {
                h.samplesSinceAnalysis = 0;
                analyse (h);
                afterAnalysis (i);
            }
        }
    }

    /** The estimate over the ring, unrolled so that the oldest sample comes
        first.
    */
    static float estimatePitch (Holder& h) noexcept
    {
        std::array<float, captureLength> window;
        const auto oldest = (std::ptrdiff_t) h.captureWriteIndex;
        const auto& ring = h.captureRing;

        std::copy (ring.begin() + oldest, ring.end(), window.begin());
        std::copy (ring.begin(), ring.begin() + oldest, window.begin() + (captureLength - oldest));

        return h.estimator.estimate (window.data(), h.currentSampleRate);
    }

    /** One analysis: the estimate, mapped to a smoothed note against the
        reference, published in the order a reader may watch: with a pitch
        noteNumber, cents, frequencyHz, hasPitch; without one hasPitch,
        frequencyHz, noteNumber (cents keep their last value).
    */
    static void analyse (Holder& h) noexcept
    {
        const float frequency = estimatePitch (h);

        if (! (frequency > 0.0f))
        {
            h.hasPitch = false;
            h.frequencyHz = 0.0f;
            h.noteNumber = -1;
            h.smoothedNote = -1.0f;
            return;
        }

        // The reference is read twice, as a change between the two may land.
        const float rawNote = NoteMath::rawNoteFromFrequency (frequency, h.referenceHz);
        h.smoothedNote = NoteMath::smoothNote (h.smoothedNote, rawNote);

        const auto nearest = NoteMath::nearestNote (h.smoothedNote);
        h.noteNumber = nearest.noteNumber;
        h.cents = nearest.cents;
        h.frequencyHz = NoteMath::frequencyFromNote (h.smoothedNote, h.referenceHz);
        h.hasPitch = true;
    }

    /** The published values, read in the order frequencyHz, cents,
        noteNumber, hasPitch.
    */
    static PitchReading reading (const Holder& h) noexcept
    {
        PitchReading r;
        r.frequencyHz = h.frequencyHz;
        r.cents = h.cents;
        r.noteNumber = h.noteNumber;
        r.hasPitch = h.hasPitch;
        return r;
    }
};
