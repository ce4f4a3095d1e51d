#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

/** What orvanta-analyze accepts as a real recording. A header outside these
    is refused before libsndfile decodes a sample.
*/
namespace RecordingLimits
{
    /** Telephone audio is the slowest rate in real use; 768 kHz is the
        fastest that converters and the WAV writers of DAWs offer.
    */
    constexpr double minimumSampleRate = 8000.0;
    constexpr double maximumSampleRate = 768000.0;

    /** The largest real recordings are multitrack sessions of 128 channels
        (two MADI links, or a Dante stream) and seventh-order Ambisonics with
        64; twice the first leaves room. It also keeps a few hundred frames
        in each fixed-size read, where thousands of channels would leave a
        handful.
    */
    constexpr int maximumChannels = 256;

    /** A rate as a header gives it: whole hertz without a decimal point. */
    inline juce::String showRate (double sampleRate)
    {
        if (std::isfinite (sampleRate) && sampleRate == std::floor (sampleRate) && std::abs (sampleRate) < 1.0e15)
            return juce::String ((juce::int64) sampleRate);

        return juce::String (sampleRate);
    }

    /** Why a channel count or rate cannot be a real recording, naming the
        field and its value; empty when both are fine.
    */
    inline juce::String describeUnreal (juce::int64 numChannels, double sampleRate)
    {
        if (numChannels <= 0)
            return "channels " + juce::String (numChannels) + ": a recording has at least one";

        if (numChannels > maximumChannels)
            return "channels " + juce::String (numChannels) + ": more than the "
                   + juce::String (maximumChannels) + " any real recording has";

        // Written so that a NaN rate fails too.
        if (! (sampleRate >= minimumSampleRate && sampleRate <= maximumSampleRate))
            return "sample rate " + showRate (sampleRate) + " Hz: outside "
                   + juce::String ((int) minimumSampleRate) + ".." + juce::String ((int) maximumSampleRate) + " Hz";

        return {};
    }
}
