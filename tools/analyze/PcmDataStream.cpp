/*
 * Presents raw PCM from a source stream as a whole RF64 WAV or AIFF/AIFC stream, so a reader that
 * expects a header can consume it. The constructor sets byte limits from an optional frame count
 * and builds the header once into memory. read serves the header from that memory and then the
 * audio through produce, which narrows 64-bit floats to 32 bits. setPosition only records a
 * target: the header can be read again, but audio moves forward only.
 */
#include "PcmDataStream.h"

#include <cmath>
#include <limits>

namespace
{
    using juce::int64;
    using juce::uint8;

    // Without a frame count, the stream is unbounded. dataLength is a quarter of this maximum, so
    // the sizes the header adds to it stay within int64.
    constexpr int64 unlimited = std::numeric_limits<int64>::max();

    // Room for 4096 frames of the widest sample; the staging buffer is the
    // only one that grows with the layout, and it is bounded by it.
    constexpr int stagingSamples = 8192;

    void writeId (juce::MemoryOutputStream& out, const char* id)
    {
        out.write (id, 4);
    }

    // The 80-bit extended number AIFF wants, for a whole positive rate.
    void writeExtended (juce::MemoryOutputStream& out, double value)
    {
        int exponent = 0;
        const double fraction = std::frexp (value, &exponent); // value = fraction * 2^exponent, 0.5 <= fraction < 1
        // For 44100, frexp gives 0.6729… and 16, so the stored exponent is 16 - 1 + 16383 = 16398.
        // The mantissa is the fraction scaled by 2^64, so its top bit is the format's explicit
        // integer bit.
        const auto mantissa = (juce::uint64) std::ldexp (fraction, 64);
        out.writeShortBigEndian ((short) (exponent - 1 + 16383));
        out.writeInt64BigEndian ((int64) mantissa);
    }
}

PcmDataStream::PcmDataStream (juce::InputStream& src, const PcmHeader& h, std::optional<int64> maximumFrames)
    : source (src),
      layout (h),
      narrowsDoubles (h.isFloat && h.bitsPerSample == 64)
{
    const int64 sourceFrameBytes = h.bytesPerFrame();
    const int64 outFrameBytes = narrowsDoubles ? sourceFrameBytes / 2 : sourceFrameBytes;

    sourceBytesLimit = unlimited;
    dataLength = unlimited / 4;

    // A frame count whose byte size would overflow is treated as no limit.
    if (maximumFrames && *maximumFrames < unlimited / sourceFrameBytes)
    {
        sourceBytesLimit = *maximumFrames * sourceFrameBytes;
        // dataLength counts output bytes: 1000 stereo frames of 64-bit floats take 16000 source
        // bytes and give 8000 bytes out.
        dataLength = *maximumFrames * outFrameBytes;
    }

    staging.resize ((size_t) stagingSamples * 8);
    // Runs last because it needs the final dataLength, and for AIFF it lowers that length itself.
    writeHeader();
}

void PcmDataStream::writeHeader()
{
    juce::MemoryOutputStream out (header, false);
    const int outBits = narrowsDoubles ? 32 : layout.bitsPerSample;
    const int outFrameBytes = layout.numChannels * outBits / 8;

    if (layout.container == PcmHeader::Container::wav)
    {
        // RF64, so that any length fits; the reader takes its sizes from ds64.
        writeId (out, "RF64");
        out.writeInt (-1);
        writeId (out, "WAVE");
        writeId (out, "ds64");
        out.writeInt (28);
        out.writeInt64 (dataLength + 4 + 36 + 24 + 8 + 8);
        out.writeInt64 (dataLength);
        out.writeInt64 (dataLength / outFrameBytes);
        out.writeInt (0);
        writeId (out, "fmt ");
        out.writeInt (16);
        // Format tag 3 is IEEE float and 1 is integer PCM.
        out.writeShort ((short) (layout.isFloat ? 3 : 1));
        out.writeShort ((short) layout.numChannels);
        out.writeInt ((int) layout.sampleRate);
        out.writeInt ((int) layout.sampleRate * outFrameBytes);
        out.writeShort ((short) outFrameBytes);
        out.writeShort ((short) outBits);
        writeId (out, "data");
        out.writeInt (-1);
    }
    else
    {
        // AIFF sizes are 32-bit; a longer stream is read up to what they allow.
        const auto frames = juce::jmin (dataLength / outFrameBytes, (int64) 0x7fffffff);
        const auto soundBytes = juce::jmin (frames * outFrameBytes, (int64) 0x7fffffff - 64);
        // Floats and little-endian integers need AIFC, whose COMM chunk carries the compression
        // type.
        const bool aifc = layout.isFloat || layout.littleEndian;

        writeId (out, "FORM");
        // After the size field come the form type (4 bytes), COMM at 8+18 or 8+22 bytes, and
        // SSND's 16 bytes of header and fields, then the audio.
        out.writeIntBigEndian ((int) (soundBytes + (aifc ? 4 + 30 : 4 + 26) + 16));
        writeId (out, aifc ? "AIFC" : "AIFF");
        writeId (out, "COMM");
        out.writeIntBigEndian (aifc ? 22 : 18);
        out.writeShortBigEndian ((short) layout.numChannels);
        out.writeIntBigEndian ((int) frames);
        out.writeShortBigEndian ((short) outBits);
        writeExtended (out, layout.sampleRate);

        if (aifc)
            writeId (out, layout.isFloat ? "fl32" : "sowt");

        writeId (out, "SSND");
        out.writeIntBigEndian ((int) (soundBytes + 8));
        out.writeIntBigEndian (0);
        out.writeIntBigEndian (0);
        // Reads and isExhausted then stop where the header says the audio ends.
        dataLength = soundBytes;
    }
}

juce::int64 PcmDataStream::getFramesDelivered() const noexcept
{
    // Counts source frames, so narrowed doubles are divided by the 64-bit frame size.
    return sourceBytesTaken / layout.bytesPerFrame();
}

juce::int64 PcmDataStream::getTotalLength()
{
    return (int64) header.getSize() + dataLength;
}

bool PcmDataStream::isExhausted()
{
    const auto dataPosition = position - (int64) header.getSize();
    // The stream ends at the declared length, or once the source has run dry and the reader has
    // taken every byte produced.
    return dataPosition >= dataLength || (sourceEnded && dataPosition >= dataBytesOut);
}

bool PcmDataStream::setPosition (int64 newPosition)
{
    // Seeking is only recorded here; read() serves it. The header can be
    // read again, the audio only forward.
    position = juce::jlimit ((int64) 0, getTotalLength(), newPosition);
    return true;
}

int PcmDataStream::read (void* destBuffer, int maxBytesToRead)
{
    auto* dest = static_cast<char*> (destBuffer);
    int done = 0;
    const auto headerSize = (int64) header.getSize();

    if (maxBytesToRead <= 0)
        return 0;

    if (position < headerSize)
    {
        const auto n = (int) juce::jmin ((int64) maxBytesToRead, headerSize - position);
        std::memcpy (dest, static_cast<const char*> (header.getData()) + position, (size_t) n);
        position += n;
        done += n;
    }

    while (done < maxBytesToRead && position >= headerSize)
    {
        const auto dataPosition = position - headerSize;

        if (dataPosition >= dataLength || dataPosition < dataBytesOut)
            break; // past the end, or back into audio already handed on

        // A forward jump is served by reading and dropping the audio between.
        while (dataBytesOut < dataPosition && ! sourceEnded)
        {
            char dropped[4096];
            produce (dropped, (int) juce::jmin ((int64) sizeof (dropped), dataPosition - dataBytesOut));
        }

        if (dataBytesOut < dataPosition)
            break;

        // Never asks past dataLength, so a capped AIFF gives no more audio than its header
        // declares.
        const auto wanted = (int) juce::jmin ((int64) (maxBytesToRead - done), dataLength - dataPosition);
        const auto got = produce (dest + done, wanted);

        if (got <= 0)
            break;

        done += got;
        position += got;
    }

    return done;
}

int PcmDataStream::produce (char* dest, int numBytes)
{
    if (sourceEnded || numBytes <= 0)
        return 0;

    if (! narrowsDoubles)
    {
        const auto wanted = (int) juce::jmin ((int64) numBytes, sourceBytesLimit - sourceBytesTaken);
        const auto got = wanted > 0 ? juce::jmax (0, source.read (dest, wanted)) : 0;
        sourceBytesTaken += got;
        dataBytesOut += got;

        // Any short read, one cut by the limit included, ends the stream, and later calls return 0
        // at once.
        if (got < numBytes)
            sourceEnded = true;

        return got;
    }

    // 64-bit floats in, 32-bit floats out, in the same byte order. The
    // reader asks for whole frames, so whole samples are converted here.
    const int samples = juce::jmin (numBytes / 4, stagingSamples);

    if (samples == 0)
        return 0;

    const auto wanted = (int) juce::jmin ((int64) samples * 8, sourceBytesLimit - sourceBytesTaken);
    const auto got = wanted > 0 ? juce::jmax (0, source.read (staging.data(), wanted)) : 0;
    sourceBytesTaken += got;
    // A trailing part of a double from a short read is dropped.
    const int converted = got / 8;

    for (int i = 0; i < converted; ++i)
    {
        const auto* in = reinterpret_cast<const uint8*> (staging.data() + i * 8);
        const auto bits = layout.littleEndian ? juce::ByteOrder::littleEndianInt64 (in)
                                              : juce::ByteOrder::bigEndianInt64 (in);
        double value;
        std::memcpy (&value, &bits, sizeof (value));
        const auto narrowed = (float) value;
        juce::uint32 out;
        std::memcpy (&out, &narrowed, sizeof (out));

        const auto ordered = layout.littleEndian ? juce::ByteOrder::swapIfBigEndian (out)
                                                 : juce::ByteOrder::swapIfLittleEndian (out);
        std::memcpy (dest + i * 4, &ordered, sizeof (ordered));
    }

    dataBytesOut += converted * 4;

    if (got < samples * 8)
        sourceEnded = true;

    return converted * 4;
}
