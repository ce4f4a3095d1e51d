#include "RecordingReader.h"

#include "PcmDataStream.h"
#include "PcmHeader.h"
#include "RecordingLimits.h"
#include "StandardInputStream.h"

#include <cstring>

namespace
{
    using juce::int64;
    using juce::uint8;

    bool startsWith (const uint8* bytes, const char* id) noexcept
    {
        return std::memcmp (bytes, id, 4) == 0;
    }

#if JUCE_USE_FLAC
    // FLAC's STREAMINFO sits right after the "fLaC" mark; its 36-bit total
    // sample count ends at byte 25 of the file.
    constexpr int64 flacTotalFirstByte = 21;
    constexpr int64 flacTotalLastByte = 25;

    /** A FLAC file with the total sample count of STREAMINFO read as 0. JUCE's
        reader then counts the samples by decoding the whole file, so its
        length is what really decodes rather than what the header claims.
    */
    class FlacLengthHidingStream : public juce::InputStream
    {
    public:
        explicit FlacLengthHidingStream (std::unique_ptr<juce::InputStream> in) : inner (std::move (in)) {}

        int64 getTotalLength() override { return inner->getTotalLength(); }
        bool isExhausted() override { return inner->isExhausted(); }
        int64 getPosition() override { return inner->getPosition(); }
        bool setPosition (int64 p) override { return inner->setPosition (p); }

        int read (void* destBuffer, int maxBytesToRead) override
        {
            const auto start = inner->getPosition();
            const auto got = inner->read (destBuffer, maxBytesToRead);
            auto* bytes = static_cast<uint8*> (destBuffer);

            for (auto p = juce::jmax (start, flacTotalFirstByte); p <= flacTotalLastByte && p < start + got; ++p)
                bytes[p - start] = (p == flacTotalFirstByte) ? (uint8) (bytes[p - start] & 0xf0) : (uint8) 0;

            return got;
        }

    private:
        std::unique_ptr<juce::InputStream> inner;
    };
#endif
}

RecordingReader::~RecordingReader() = default;

juce::String RecordingReader::readableFormats()
{
    juce::StringArray names { "WAV", "AIFF" };
#if JUCE_USE_FLAC
    names.add ("FLAC");
#endif
#if JUCE_USE_OGGVORBIS
    names.add ("Ogg Vorbis");
#endif
    return names.joinIntoString (", ");
}

std::unique_ptr<RecordingReader> RecordingReader::open (const juce::String& path, juce::String& error)
{
    std::unique_ptr<RecordingReader> r (new RecordingReader());

    if (path == "-")
    {
        r->name = "standard input";
        r->source = std::make_unique<StandardInputStream>();

        if (! r->openPcm (false, error))
            return nullptr;

        return r;
    }

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);
    r->name = file.getFullPathName();

    if (! file.existsAsFile())
    {
        error = "no such file: " + r->name;
        return nullptr;
    }

    auto fileStream = std::make_unique<juce::FileInputStream> (file);

    if (! fileStream->openedOk())
    {
        error = "cannot open " + r->name + ": " + fileStream->getStatus().getErrorMessage();
        return nullptr;
    }

    uint8 start[42] = {};
    fileStream->read (start, sizeof (start));
    fileStream->setPosition (0);

    if (PcmHeader::isWav (start) || PcmHeader::isAiff (start))
    {
        r->source = std::move (fileStream);

        if (! r->openPcm (true, error))
            return nullptr;

        return r;
    }

    fileStream.reset();

    if (! r->openCompressed (file, start, error))
        return nullptr;

    return r;
}

bool RecordingReader::openPcm (bool seekable, juce::String& error)
{
    const auto header = PcmHeader::read (*source, seekable, error);

    if (! header)
    {
        if (! seekable && error.startsWith ("header:"))
            error = name + ": not a WAV or AIFF stream (" + error + "); other formats can be read from a file";
        else
            error = name + ": " + error;

        return false;
    }

    std::optional<int64> bound = header->declaredFrames;
    claimedLength = seekable ? header->claimedFrames : header->declaredFrames.value_or (0);

    if (seekable)
    {
        const auto available = juce::jmax ((int64) 0, source->getTotalLength() - source->getPosition());
        const auto framesThere = available / header->bytesPerFrame();
        knownLength = bound ? juce::jmin (*bound, framesThere) : framesThere;
        bound = knownLength;
    }

    auto stream = std::make_unique<PcmDataStream> (*source, *header, bound);
    pcm = stream.get();

    if (header->container == PcmHeader::Container::wav)
        reader.reset (juce::WavAudioFormat().createReaderFor (stream.release(), true));
    else
        reader.reset (juce::AiffAudioFormat().createReaderFor (stream.release(), true));

    if (reader == nullptr)
    {
        pcm = nullptr;
        error = name + ": the reader refused the header";
        return false;
    }

    sampleRate = header->sampleRate;
    return true;
}

bool RecordingReader::openCompressed (const juce::File& file, const uint8* start, juce::String& error)
{
    std::unique_ptr<juce::AudioFormat> format;
    std::unique_ptr<juce::InputStream> stream = std::make_unique<juce::FileInputStream> (file);

#if JUCE_USE_FLAC
    if (startsWith (start, "fLaC") && (start[4] & 0x7f) == 0)
    {
        const auto rate = (double) ((start[18] << 12) | (start[19] << 4) | (start[20] >> 4));
        const auto channels = (int64) ((start[20] >> 1) & 7) + 1;
        claimedLength = ((int64) (start[21] & 0x0f) << 32) | (int64) juce::ByteOrder::bigEndianInt (start + 22);

        if (auto unreal = RecordingLimits::describeUnreal (channels, rate); unreal.isNotEmpty())
        {
            error = name + ": " + unreal;
            return false;
        }

        format = std::make_unique<juce::FlacAudioFormat>();
        stream = std::make_unique<FlacLengthHidingStream> (std::move (stream));
    }
#endif

#if JUCE_USE_OGGVORBIS
    if (startsWith (start, "OggS"))
        format = std::make_unique<juce::OggVorbisAudioFormat>();
#endif

    if (format == nullptr)
    {
        error = name + ": not a format this tool reads; it reads " + readableFormats();
        return false;
    }

    reader.reset (format->createReaderFor (stream.release(), true));

    if (reader == nullptr)
    {
        error = name + ": cannot be read as " + format->getFormatName();
        return false;
    }

    if (auto unreal = RecordingLimits::describeUnreal (reader->numChannels, reader->sampleRate); unreal.isNotEmpty())
    {
        error = name + ": " + unreal;
        return false;
    }

    // JUCE's Ogg reader turns vorbisfile's "no length" error into a huge
    // unsigned count.
    if (reader->lengthInSamples < 0 || reader->lengthInSamples >= (int64) 0xffffff00)
    {
        error = name + ": the length of the stream cannot be found";
        return false;
    }

    knownLength = reader->lengthInSamples;

    if (claimedLength == 0)
        claimedLength = reader->lengthInSamples;

    sampleRate = reader->sampleRate;
    return true;
}

int RecordingReader::readNext (juce::AudioBuffer<float>& block, int count)
{
    if (ended || count <= 0)
        return 0;

    auto wanted = count;

    if (knownLength)
        wanted = (int) juce::jmin ((int64) count, *knownLength - samplesRead);

    int got = 0;

    if (wanted > 0 && reader->read (&block, 0, wanted, samplesRead, true, false))
    {
        got = wanted;

        if (pcm != nullptr)
            got = (int) juce::jlimit ((int64) 0, (int64) wanted, pcm->getFramesDelivered() - samplesRead);
    }

    samplesRead += got;

    if (got < count)
        ended = true;

    return got;
}

juce::String RecordingReader::describeShortfall() const
{
    if (claimedLength <= samplesRead)
        return {};

    return name + ": the header claims " + juce::String (claimedLength) + " samples, but only "
           + juce::String (samplesRead) + " were there; those were read";
}
