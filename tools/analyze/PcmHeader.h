#pragma once

#include "DescriptorInputStream.h"

#include <cstdint>
#include <optional>
#include <string>

/** The layout of uncompressed audio in a WAV (RIFF, RF64) or AIFF/AIFC
    stream, read from the start of the stream up to the first audio byte.

    The header is read forward only, so a pipe can be parsed, and nothing it
    claims is trusted: every field the decoder depends on is checked against
    what a real recording can hold, and the length it declares is kept only
    as a claim, to be bounded by what the stream really holds.
*/
struct PcmHeader
{
    enum class Container
    {
        wav,
        aiff
    };

    Container container = Container::wav;
    int numChannels = 0;
    double sampleRate = 0.0;
    int bitsPerSample = 0; // of each stored sample
    bool isFloat = false;
    bool littleEndian = true;

    /** Frames the header declares, or nothing where it gives a placeholder
        (0, or the near-4 GiB values that writers to a pipe use).
    */
    std::optional<std::int64_t> declaredFrames;

    /** The raw declaration, in frames, placeholder or not. */
    std::int64_t claimedFrames = 0;

    int bytesPerFrame() const noexcept { return numChannels * (bitsPerSample / 8); }

    /** Reads the header from the stream, leaving it at the first audio byte.
        On failure the result is empty and `error` names the field and value.
        A seekable stream may have its sound chunk before the description
        (legal in AIFF); a pipe may not.
    */
    static std::optional<PcmHeader> read (DescriptorInputStream&, bool seekable, std::string& error);

    /** True when the first bytes start a stream this parser knows. */
    static bool isWav (const void* firstTwelveBytes) noexcept;
    static bool isAiff (const void* firstTwelveBytes) noexcept;
};
