#pragma once

#include "PcmHeader.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

/** What JUCE's WAV or AIFF reader is given to decode: a clean header written
    from a checked PcmHeader, followed by the audio bytes of the source, and
    nothing else.

    The source's own chunks never reach the reader, so no length or size in
    them can make it allocate, seek or wait; the audio ends where the source
    really ends (or at the declared length, when the source holds more). The
    source is read forward only, so a pipe works. 64-bit float samples, which
    JUCE's readers do not decode, are handed on as 32-bit floats.
*/
class PcmDataStream : public juce::InputStream
{
public:
    /** The source must be positioned at the first audio byte. A maximum
        length in frames bounds what is read; without one the source is read
        to its end.
    */
    PcmDataStream (juce::InputStream& source, const PcmHeader&, std::optional<juce::int64> maximumFrames);

    /** Whole frames taken from the source so far. */
    juce::int64 getFramesDelivered() const noexcept;

    /** True once the source has ended (or the maximum was reached). */
    bool hasSourceEnded() const noexcept { return sourceEnded; }

    juce::int64 getTotalLength() override;
    bool isExhausted() override;
    int read (void* destBuffer, int maxBytesToRead) override;
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 newPosition) override;

private:
    juce::InputStream& source;
    const PcmHeader layout;
    const bool narrowsDoubles;
    juce::int64 sourceBytesLimit; // the whole-frame bound on source bytes, or the largest int64
    juce::int64 sourceBytesTaken = 0;
    juce::int64 dataBytesOut = 0; // bytes of audio handed on after the header
    juce::int64 dataLength;       // audio bytes the clean header declares
    juce::int64 position = 0;
    bool sourceEnded = false;
    juce::MemoryBlock header;
    std::vector<char> staging;

    int produce (char* dest, int numBytes);
    void writeHeader();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PcmDataStream)
};
