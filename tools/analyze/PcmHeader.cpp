/*
 * Parses the opening of a WAV, RF64/BW64 or AIFF/AIFC stream into a PcmHeader, reading forward
 * chunk by chunk and stopping at the first audio byte. PcmHeader::read checks the 12-byte
 * container mark and hands over to readWav or readAiff. Each of those loops over chunk headers,
 * decodes the format chunk through readWavFormat or readAiffCommon, skips every other chunk with
 * skipChunk, and returns as soon as the sound data begins. Both format readers end in
 * checkCommonFields, so channels, rate and depth are checked before any length is worked out from
 * them. Any failure returns an empty result with a message naming the field and its value.
 */
#include "PcmHeader.h"

#include "RecordingLimits.h"
#include "ToolText.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
    using std::int64_t;
    using std::uint16_t;
    using std::uint32_t;
    using std::uint64_t;
    using std::uint8_t;

    // These build unsigned integers from bytes in either order. For the bytes 0x34 0x12,
    // littleEndian16 gives 0x1234 and bigEndian16 gives 0x3412.
    uint16_t littleEndian16 (const uint8_t* b) noexcept { return (uint16_t) (b[0] | (b[1] << 8)); }
    uint32_t littleEndian32 (const uint8_t* b) noexcept { return littleEndian16 (b) | ((uint32_t) littleEndian16 (b + 2) << 16); }
    uint64_t littleEndian64 (const uint8_t* b) noexcept { return littleEndian32 (b) | ((uint64_t) littleEndian32 (b + 4) << 32); }
    uint16_t bigEndian16 (const uint8_t* b) noexcept { return (uint16_t) ((b[0] << 8) | b[1]); }
    uint32_t bigEndian32 (const uint8_t* b) noexcept { return ((uint32_t) bigEndian16 (b) << 16) | bigEndian16 (b + 2); }
    uint64_t bigEndian64 (const uint8_t* b) noexcept { return ((uint64_t) bigEndian32 (b) << 32) | bigEndian32 (b + 4); }

    // A short read counts as failure, including one where the stream ends part-way. So every
    // caller's fixed-size buffer is either wholly filled or not used.
    bool readExactly (DescriptorInputStream& in, void* dest, int numBytes)
    {
        return in.read (dest, numBytes) == numBytes;
    }

    bool hasId (const uint8_t* bytes, const char* id) noexcept
    {
        return std::memcmp (bytes, id, 4) == 0;
    }

    // Quotes a four-byte identifier for messages, showing any byte outside printable ASCII as '?'.
    std::string idText (const uint8_t* bytes)
    {
        std::string text = "'";

        for (int i = 0; i < 4; ++i)
            text += bytes[i] >= 32 && bytes[i] < 127 ? (char) bytes[i] : '?';

        return text + "'";
    }

    // A chunk body, padded to an even length, skipped without keeping it.
    // Reading forward works on a pipe; on a file it ends at the real end
    // however much the chunk claims.
    void skipChunk (DescriptorInputStream& in, uint64_t size)
    {
        // An odd size gets its pad byte, so 7 skips 8. The total is capped at the largest int64,
        // so the cast cannot turn a huge claim negative.
        in.skipNextBytes ((int64_t) std::min (size + (size & 1), (uint64_t) std::numeric_limits<int64_t>::max()));
    }

    // Writers that cannot seek back to fill in the length leave one of these.
    bool isPlaceholderSize (uint64_t bytes) noexcept
    {
        // A length of 0, or any length from 0x7ffff000 up to 0xffffffff, ends up only in
        // claimedFrames and never in declaredFrames.
        return bytes == 0 || (bytes >= 0x7ffff000 && bytes <= 0xffffffff);
    }

    std::string checkCommonFields (const PcmHeader& h)
    {
        if (auto unreal = RecordingLimits::describeUnreal (h.numChannels, h.sampleRate); ! unreal.empty())
            return unreal;

        // Float data must be 32 or 64 bits, and integer data 8, 16, 24 or 32. With at least one
        // channel, this keeps bytesPerFrame above zero for the divisions callers make with it.
        const bool known = h.isFloat ? (h.bitsPerSample == 32 || h.bitsPerSample == 64)
                                     : (h.bitsPerSample == 8 || h.bitsPerSample == 16
                                        || h.bitsPerSample == 24 || h.bitsPerSample == 32);
        if (! known)
            return "bits per sample " + std::to_string (h.bitsPerSample) + ": not a depth this reader knows for "
                   + (h.isFloat ? "floating point (32, 64)" : "integer samples (8, 16, 24, 32)");

        return {};
    }

    //==============================================================================
    // The GUID tail that every KSDATAFORMAT_SUBTYPE shares.
    constexpr uint8_t subFormatTail[14] = { 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                            0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };

    std::string readWavFormat (DescriptorInputStream& in, uint32_t size, PcmHeader& h)
    {
        // Sixteen bytes hold the tag, channels, rate, byte rate, block align and bits; a smaller
        // chunk cannot be decoded at all.
        if (size < 16)
            return "fmt chunk size " + std::to_string (size) + ": below the 16 bytes it always has";

        uint8_t fmt[40] = {};
        // At most 40 bytes are kept, which is enough for the extensible GUID. Because the buffer
        // starts zero-filled, fields past a shorter chunk's end read as zero.
        const auto wanted = (int) std::min (size, (uint32_t) sizeof (fmt));

        if (! readExactly (in, fmt, wanted))
            return "fmt chunk: the stream ends inside it";

        // The rest of a longer chunk is skipped, so the stream sits at the next chunk header.
        skipChunk (in, (uint64_t) size - (uint64_t) wanted);

        // Fields are taken at fixed offsets: tag at 0, channels at 2, rate at 4 and bits at 14.
        // Byte rate and block align are ignored, so bytesPerFrame always comes from channels and
        // bits.
        auto tag = (uint16_t) littleEndian16 (fmt);
        h.numChannels = (int) (uint16_t) littleEndian16 (fmt + 2);
        h.sampleRate = (double) littleEndian32 (fmt + 4);
        h.bitsPerSample = (int) (uint16_t) littleEndian16 (fmt + 14);

        if (tag == 0xfffe)
        {
            if (size < 40)
                return "fmt chunk size " + std::to_string (size) + ": too short for WAVE_FORMAT_EXTENSIBLE (40)";

            // For the extensible form, the real coding is in the GUID at offset 24. Its first two
            // bytes carry the PCM or float tag, and the other fourteen must match the shared tail.
            if (std::memcmp (fmt + 26, subFormatTail, sizeof (subFormatTail)) != 0)
                return "sub-format GUID: not PCM or IEEE float";

            tag = (uint16_t) littleEndian16 (fmt + 24);

            if (tag != 1 && tag != 3)
                return "sub-format " + std::to_string (tag) + ": not PCM (1) or IEEE float (3)";
        }

        if (tag != 1 && tag != 3)
            return "format tag 0x" + ToolText::hex (tag, 4)
                   + ": not PCM (1), IEEE float (3) or WAVE_FORMAT_EXTENSIBLE (0xfffe)";

        // WAV samples are always little-endian. The depth check runs only now, once the tag is
        // known to be integer or float.
        h.isFloat = (tag == 3);
        h.littleEndian = true;
        return checkCommonFields (h);
    }

    std::optional<PcmHeader> readWav (DescriptorInputStream& in, const uint8_t* start, std::string& error)
    {
        PcmHeader h;
        h.container = PcmHeader::Container::wav;
        // Any accepted mark other than RIFF (that is, RF64 or BW64) is treated as the 64-bit form,
        // where a ds64 chunk may give the real data size.
        const bool isRf64 = ! hasId (start, "RIFF");
        std::optional<uint64_t> ds64DataBytes;
        bool haveFormat = false;

        for (;;)
        {
            uint8_t chunk[8];

            if (! readExactly (in, chunk, 8))
            {
                error = haveFormat ? "data chunk: missing" : "fmt chunk: missing";
                return std::nullopt;
            }

            const auto size = (uint32_t) littleEndian32 (chunk + 4);

            // In a plain RIFF stream, a ds64 chunk falls through to the last branch and is
            // skipped.
            if (hasId (chunk, "ds64") && isRf64)
            {
                uint8_t ds64[24];

                if (size < 24 || ! readExactly (in, ds64, 24))
                {
                    error = "ds64 chunk size " + std::to_string (size) + ": below the 24 bytes it needs";
                    return std::nullopt;
                }

                // Of ds64's 64-bit sizes, only the one at offset 8, the data size, is kept. It is
                // used only when the data chunk's 32-bit size is 0xffffffff.
                ds64DataBytes = (uint64_t) littleEndian64 (ds64 + 8);
                skipChunk (in, size - 24);
            }
            else if (hasId (chunk, "fmt "))
            {
                error = readWavFormat (in, size, h);

                if (! error.empty())
                    return std::nullopt;

                haveFormat = true;
            }
            else if (hasId (chunk, "data"))
            {
                // Requiring fmt first keeps bytesPerFrame above zero for the division below.
                if (! haveFormat)
                {
                    error = "chunk order: no fmt chunk before the data chunk";
                    return std::nullopt;
                }

                uint64_t bytes = size;
                bool placeholder = isPlaceholderSize (bytes);

                // The ds64 size is a placeholder only if it is 0 or too large for int64; any other
                // value, such as 6 GiB, becomes a real declaration.
                if (isRf64 && size == 0xffffffff && ds64DataBytes)
                {
                    bytes = *ds64DataBytes;
                    placeholder = (bytes == 0 || bytes >= (uint64_t) std::numeric_limits<int64_t>::max());
                }

                // Only whole frames count. With 16-bit stereo (4 bytes a frame), 176402 bytes give
                // 44100 frames and the two trailing bytes are dropped.
                const auto frames = (int64_t) std::min (bytes / (uint64_t) h.bytesPerFrame(),
                                                        (uint64_t) std::numeric_limits<int64_t>::max());
                h.claimedFrames = frames;

                if (! placeholder)
                    h.declaredFrames = frames;

                // Returning right after the data chunk header leaves the stream at the first audio
                // byte; no chunk after the audio is read.
                return h;
            }
            else
            {
                skipChunk (in, size);
            }

            // A skip that reached the end stops the loop here, rather than leaving it to the next
            // header read to fail.
            if (in.isExhausted())
            {
                error = haveFormat ? "data chunk: missing" : "fmt chunk: missing";
                return std::nullopt;
            }
        }
    }

    //==============================================================================
    // The 80-bit IEEE extended number in which AIFF gives its sample rate.
    double extendedToDouble (const uint8_t* b) noexcept
    {
        const int exponent = ((b[0] & 0x7f) << 8) | b[1];
        const auto mantissa = (uint64_t) bigEndian64 (b + 2);

        if (exponent == 0 && mantissa == 0)
            return 0.0;

        // Infinities and NaNs both come back as NaN, which the whole-number check in
        // readAiffCommon refuses.
        if (exponent == 0x7fff)
            return std::numeric_limits<double>::quiet_NaN();

        // The mantissa carries an explicit integer bit, so the exponent is reduced by 63 as well
        // as by the bias. For 44100 Hz, the exponent is 0x400E (16398) and the mantissa is 44100
        // shifted left by 48, so 2^(16398-16383-63) = 2^-48 gives back 44100.
        const double magnitude = std::ldexp ((double) mantissa, exponent - 16383 - 63);
        return (b[0] & 0x80) != 0 ? -magnitude : magnitude;
    }

    std::string readAiffCommon (DescriptorInputStream& in, uint32_t size, bool isAifc, PcmHeader& h, uint32_t& frames)
    {
        // Eighteen bytes hold channels, frame count, bits and the 10-byte rate; AIFC adds the
        // compression type at 18.
        if (size < 18)
            return "COMM chunk size " + std::to_string (size) + ": below the 18 bytes it always has";

        uint8_t comm[22] = {};
        const auto wanted = (int) std::min (size, (uint32_t) sizeof (comm));

        if (! readExactly (in, comm, wanted))
            return "COMM chunk: the stream ends inside it";

        skipChunk (in, (uint64_t) size - (uint64_t) wanted);

        h.numChannels = (int) bigEndian16 (comm);
        // The frame count goes to the caller instead of the header, so readAiff can bound it
        // against the SSND size.
        frames = (uint32_t) bigEndian32 (comm + 2);
        h.bitsPerSample = (int) bigEndian16 (comm + 6);
        h.sampleRate = extendedToDouble (comm + 8);
        h.isFloat = false;
        h.littleEndian = false;

        // A rate that is not a whole number of hertz is not one any converter runs at.
        if (h.sampleRate != std::floor (h.sampleRate))
            return "sample rate " + RecordingLimits::showRate (h.sampleRate) + " Hz: not a whole number";

        // A shorter AIFC COMM has no compression type, so the defaults of big-endian integer
        // samples stay.
        if (isAifc && size >= 22)
        {
            const uint8_t* type = comm + 18;

            if (hasId (type, "sowt"))
                h.littleEndian = true;
            else if (hasId (type, "fl32") || hasId (type, "FL32") || hasId (type, "fl64") || hasId (type, "FL64"))
                h.isFloat = true;
            else if (! hasId (type, "NONE") && ! hasId (type, "twos"))
                return "AIFC compression " + idText (type) + ": not one this reader knows (NONE, twos, sowt, fl32, fl64)";

            // This is tested only for the float types, whose third character gives the width: fl32
            // or FL32 stores 32 bits, fl64 or FL64 stores 64.
            const int floatBits = (type[2] == '3') ? 32 : 64;

            if (h.isFloat && h.bitsPerSample != floatBits)
                return "bits per sample " + std::to_string (h.bitsPerSample) + ": compression " + idText (type)
                       + " stores " + std::to_string (floatBits);
        }

        return checkCommonFields (h);
    }

    std::optional<PcmHeader> readAiff (DescriptorInputStream& in, const uint8_t* start, bool seekable, std::string& error)
    {
        PcmHeader h;
        h.container = PcmHeader::Container::aiff;
        const bool isAifc = hasId (start + 8, "AIFC");
        bool haveCommon = false;
        uint32_t commFrames = 0;
        std::optional<int64_t> soundStart; // a sound chunk seen before COMM
        uint64_t soundBytes = 0;

        const auto finish = [&]() -> std::optional<PcmHeader> {
            // The count is the smaller of COMM's claim and what the SSND body holds. With 16-bit
            // stereo and a 1000-byte body this gives 250 frames, even if COMM says 300.
            const auto frames = std::min ((uint64_t) commFrames, soundBytes / (uint64_t) h.bytesPerFrame());
            h.claimedFrames = (int64_t) frames;

            // A COMM count of 0 is treated like a placeholder size, so declaredFrames stays empty.
            if (! isPlaceholderSize (soundBytes) && commFrames != 0)
                h.declaredFrames = (int64_t) frames;

            return h;
        };

        for (;;)
        {
            uint8_t chunk[8];

            if (! readExactly (in, chunk, 8))
                break;

            const auto size = (uint32_t) bigEndian32 (chunk + 4);

            if (hasId (chunk, "COMM"))
            {
                error = readAiffCommon (in, size, isAifc, h, commFrames);

                if (! error.empty())
                    return std::nullopt;

                haveCommon = true;

                // When SSND came first, the stream goes back to where its audio begins, so it
                // still ends at the first audio byte.
                if (soundStart)
                {
                    // A failed seek leaves the loop and ends in the missing-SSND message.
                    if (! in.setPosition (*soundStart))
                        break;

                    return finish();
                }
            }
            else if (hasId (chunk, "SSND"))
            {
                uint8_t ssnd[8];

                // The offset and block-size words come before the audio, so a body under 8 bytes
                // is refused.
                if (size < 8 || ! readExactly (in, ssnd, 8))
                {
                    error = "SSND chunk size " + std::to_string (size) + ": below the 8 bytes it always has";
                    return std::nullopt;
                }

                const auto offset = (uint32_t) bigEndian32 (ssnd);

                // size is at least 8 here, so size - 8 cannot wrap.
                if (offset > size - 8)
                {
                    error = "SSND offset " + std::to_string (offset) + ": beyond the chunk's " + std::to_string (size) + " bytes";
                    return std::nullopt;
                }

                // Skipping the offset puts the stream on the first audio byte. What follows the
                // two words and the offset is the sound data.
                in.skipNextBytes (offset);
                soundBytes = size - 8 - offset;

                if (haveCommon)
                    return finish();

                // A pipe cannot come back to the audio after reading COMM, so this order is
                // accepted only on a seekable stream.
                if (! seekable)
                {
                    error = "chunk order: the SSND chunk comes before COMM, which a stream cannot go back for";
                    return std::nullopt;
                }

                // The audio start is remembered and the body skipped, padded to even, so the loop
                // can look further on for COMM.
                soundStart = in.getPosition();
                skipChunk (in, soundBytes);
            }
            else
            {
                skipChunk (in, size);
            }

            if (in.isExhausted())
                break;
        }

        // The message names whichever of the two chunks was not read.
        error = haveCommon ? "SSND chunk: missing" : "COMM chunk: missing";
        return std::nullopt;
    }
}

//==============================================================================
bool PcmHeader::isWav (const void* firstTwelveBytes) noexcept
{
    const auto* b = static_cast<const uint8_t*> (firstTwelveBytes);
    // The size field in bytes 4 to 7 is not looked at; only the outer mark and the form type at 8
    // decide.
    return (hasId (b, "RIFF") || hasId (b, "RF64") || hasId (b, "BW64")) && hasId (b + 8, "WAVE");
}

bool PcmHeader::isAiff (const void* firstTwelveBytes) noexcept
{
    const auto* b = static_cast<const uint8_t*> (firstTwelveBytes);
    return hasId (b, "FORM") && (hasId (b + 8, "AIFF") || hasId (b + 8, "AIFC"));
}

std::optional<PcmHeader> PcmHeader::read (DescriptorInputStream& in, bool seekable, std::string& error)
{
    uint8_t start[12];

    // Both recognisers need all 12 bytes, so a shorter stream is refused before either one is
    // tried.
    if (! readExactly (in, start, 12))
    {
        error = "header: shorter than 12 bytes";
        return std::nullopt;
    }

    if (isWav (start))
        return readWav (in, start, error);

    if (isAiff (start))
        return readAiff (in, start, seekable, error);

    error = "header: neither RIFF/WAVE nor FORM/AIFF";
    return std::nullopt;
}
