#pragma once

#include "ToolText.h"

#include <cmath>
#include <cstdint>
#include <string>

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
    inline std::string showRate (double sampleRate)
    {
        if (std::isfinite (sampleRate) && sampleRate == std::floor (sampleRate) && std::abs (sampleRate) < 1.0e15)
            return std::to_string ((std::int64_t) sampleRate);

        return ToolText::decimal (sampleRate);
    }

    /** Why a channel count or rate cannot be a real recording, naming the
        field and its value; empty when both are fine.
    */
    inline std::string describeUnreal (std::int64_t numChannels, double sampleRate)
    {
        if (numChannels <= 0)
            return "channels " + std::to_string (numChannels) + ": a recording has at least one";

        if (numChannels > maximumChannels)
            return "channels " + std::to_string (numChannels) + ": more than the " + std::to_string (maximumChannels)
                   + " any real recording has";

        // Written so that a NaN rate fails too.
        if (! (sampleRate >= minimumSampleRate && sampleRate <= maximumSampleRate))
            return "sample rate " + showRate (sampleRate) + " Hz: outside "
                   + std::to_string ((int) minimumSampleRate) + ".." + std::to_string ((int) maximumSampleRate) + " Hz";

        return {};
    }
}
