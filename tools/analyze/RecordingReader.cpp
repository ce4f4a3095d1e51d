#include "RecordingReader.h"

#include "RecordingLimits.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace
{
    using juce::int64;
    using juce::uint8;

    // One read's worth of interleaved samples: at the most channels a
    // recording may have, still 256 frames a read.
    constexpr int chunkSamples = 1 << 16;

    bool startsWith (const uint8* bytes, const char* id) noexcept
    {
        return std::memcmp (bytes, id, 4) == 0;
    }

    bool isPcm (int subtype)
    {
        switch (subtype)
        {
            case SF_FORMAT_PCM_S8:
            case SF_FORMAT_PCM_U8:
            case SF_FORMAT_PCM_16:
            case SF_FORMAT_PCM_24:
            case SF_FORMAT_PCM_32:
            case SF_FORMAT_FLOAT:
            case SF_FORMAT_DOUBLE: return true;
            default: return false;
        }
    }

    bool isPcmOrAlac (int subtype)
    {
        return isPcm (subtype) || subtype == SF_FORMAT_ALAC_16 || subtype == SF_FORMAT_ALAC_20
               || subtype == SF_FORMAT_ALAC_24 || subtype == SF_FORMAT_ALAC_32;
    }

    /** The containers and codings read, in the order messages list them.
        libsndfile decodes more than these; the rest are refused by name, so
        that a damaged file it happens to recognise as something exotic is
        not taken for a recording.
    */
    struct ReadableFormat
    {
        const char* name;
        int container;
        bool (*decodes) (int subtype);
        bool declaresLength; // false where libsndfile's length is an estimate
    };

    const ReadableFormat readableFormatTable[] {
        { "WAV", SF_FORMAT_WAV, isPcm, true },
        { "WAV", SF_FORMAT_WAVEX, isPcm, true },
        { "WAV", SF_FORMAT_RF64, isPcm, true },
        { "AIFF", SF_FORMAT_AIFF, isPcm, true },
        { "W64", SF_FORMAT_W64, isPcm, true },
        { "CAF", SF_FORMAT_CAF, isPcmOrAlac, true },
        { "FLAC", SF_FORMAT_FLAC, isPcm, true },
        { "Ogg Vorbis", SF_FORMAT_OGG, [] (int s) { return s == SF_FORMAT_VORBIS; }, true },
        { "Opus", SF_FORMAT_OGG, [] (int s) { return s == SF_FORMAT_OPUS; }, true },
        // Without a frame count in the stream, libsndfile's length of an MP3
        // is reckoned from its size and bit rate.
        { "MP3", SF_FORMAT_MPEG, [] (int s) { return s == SF_FORMAT_MPEG_LAYER_III; }, false },
    };

    const ReadableFormat* findReadable (int format)
    {
        for (const auto& f : readableFormatTable)
            if ((format & SF_FORMAT_TYPEMASK) == f.container && f.decodes (format & SF_FORMAT_SUBMASK))
                return &f;

        return nullptr;
    }

    /** True when this libsndfile was built with the container and with a
        coding the table reads in it (MP3 and Opus are build options).
    */
    bool isBuiltIn (const ReadableFormat& f)
    {
        const auto listed = [] (int countCommand, int infoCommand, auto matches) {
            int count = 0;
            sf_command (nullptr, countCommand, &count, sizeof (count));

            for (int i = 0; i < count; ++i)
            {
                SF_FORMAT_INFO info {};
                info.format = i;

                if (sf_command (nullptr, infoCommand, &info, sizeof (info)) == 0 && matches (info.format))
                    return true;
            }

            return false;
        };

        return listed (SFC_GET_FORMAT_MAJOR_COUNT, SFC_GET_FORMAT_MAJOR, [&] (int m) { return m == f.container; })
               && listed (SFC_GET_FORMAT_SUBTYPE_COUNT, SFC_GET_FORMAT_SUBTYPE, f.decodes);
    }

    /** libsndfile's name for a container or a coding, such as "AU (Sun/NeXT)". */
    juce::String formatName (int format)
    {
        SF_FORMAT_INFO info {};
        info.format = format;

        if (sf_command (nullptr, SFC_GET_FORMAT_INFO, &info, sizeof (info)) != 0 || info.name == nullptr)
            return "0x" + juce::String::toHexString (info.format);

        return info.name;
    }

    /** One of libsndfile's messages as part of ours: one line, no trailing stop. */
    juce::String oneLine (const char* message)
    {
        return juce::String (message).replaceCharacters ("\r\n", "  ").trim().trimCharactersAtEnd (".");
    }

    /** The raw coding of the samples a checked WAV or AIFF header describes. */
    int rawFormatOf (const PcmHeader& h)
    {
        int subtype = SF_FORMAT_PCM_16;

        if (h.isFloat)
            subtype = h.bitsPerSample == 64 ? SF_FORMAT_DOUBLE : SF_FORMAT_FLOAT;
        else if (h.bitsPerSample == 8) // unsigned in WAV, signed in AIFF
            subtype = h.container == PcmHeader::Container::wav ? SF_FORMAT_PCM_U8 : SF_FORMAT_PCM_S8;
        else if (h.bitsPerSample == 24)
            subtype = SF_FORMAT_PCM_24;
        else if (h.bitsPerSample == 32)
            subtype = SF_FORMAT_PCM_32;

        return SF_FORMAT_RAW | subtype | (h.littleEndian ? SF_ENDIAN_LITTLE : SF_ENDIAN_BIG);
    }

    // FLAC's STREAMINFO sits right after the "fLaC" mark: the rate in the 20
    // bits from byte 18, the channels less one in the 3 bits after. A
    // STREAMINFO block is type 0 and comes first.
    constexpr int flacHeaderBytes = 21;

    bool isFlacWithStreamInfo (const uint8* b) noexcept
    {
        return startsWith (b, "fLaC") && (b[4] & 0x7f) == 0;
    }

    juce::String describeUnrealFlac (const uint8* b)
    {
        const auto rate = (double) ((b[18] << 12) | (b[19] << 4) | (b[20] >> 4));
        const auto channels = (int64) ((b[20] >> 1) & 7) + 1;
        return RecordingLimits::describeUnreal (channels, rate);
    }

    /** Sends what the decoding libraries print themselves to /dev/null while
        it lives. libmpg123 warns of damaged frames on standard error unless
        asked to keep quiet, which libsndfile does not ask, and the tool's
        standard error carries one line of its own at most.
    */
    class QuietStandardError
    {
    public:
        QuietStandardError() : saved (::dup (STDERR_FILENO))
        {
            const auto nowhere = ::open ("/dev/null", O_WRONLY | O_CLOEXEC);

            if (saved >= 0 && nowhere >= 0)
                ::dup2 (nowhere, STDERR_FILENO);

            if (nowhere >= 0)
                ::close (nowhere);
        }

        ~QuietStandardError()
        {
            if (saved >= 0)
            {
                ::dup2 (saved, STDERR_FILENO);
                ::close (saved);
            }
        }

    private:
        const int saved;

        JUCE_DECLARE_NON_COPYABLE (QuietStandardError)
    };

    // An MP4 file (M4A, as phones record) opens with a box of type "ftyp".
    bool isMp4 (const uint8* b) noexcept
    {
        return startsWith (b + 4, "ftyp");
    }
}

//==============================================================================
void RecordingReader::SoundFileCloser::operator() (SNDFILE* s) const noexcept
{
    sf_close (s);
}

RecordingReader::~RecordingReader()
{
    sound.reset();

    if (ownsDescriptor)
        ::close (descriptor);
}

juce::String RecordingReader::readableFormats()
{
    juce::StringArray names;

    for (const auto& f : readableFormatTable)
        if (isBuiltIn (f))
            names.addIfNotAlreadyThere (f.name);

    return names.joinIntoString (", ");
}

std::unique_ptr<RecordingReader> RecordingReader::open (const juce::String& path, juce::String& error)
{
    std::unique_ptr<RecordingReader> r (new RecordingReader());

    if (path == "-")
    {
        r->name = "standard input";
        r->descriptor = STDIN_FILENO;
    }
    else
    {
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);
        r->name = file.getFullPathName();

        if (! file.existsAsFile())
        {
            error = "no such file: " + r->name;
            return nullptr;
        }

        r->descriptor = ::open (r->name.toRawUTF8(), O_RDONLY | O_CLOEXEC);

        if (r->descriptor < 0)
        {
            error = "cannot open " + r->name + ": " + juce::String (std::strerror (errno));
            return nullptr;
        }

        r->ownsDescriptor = true;
    }

    // Standard input redirected from a file is read as that file.
    DescriptorInputStream in (r->descriptor);
    const bool opened = in.isSeekable() ? r->openFile (in, error) : r->openStream (in, error);

    if (! opened)
        return nullptr;

    return r;
}

bool RecordingReader::openStream (DescriptorInputStream& in, juce::String& error)
{
    const auto header = PcmHeader::read (in, false, error);

    if (! header)
    {
        if (error.startsWith ("header:"))
            error = name + ": not a WAV or AIFF stream (" + error + "); other formats can be read from a file";
        else
            error = name + ": " + error;

        return false;
    }

    // Writers to a pipe cannot go back to fill in the length: a placeholder
    // is no claim, and the stream is read to its end.
    frameLimit = header->declaredFrames;
    claimedLength = header->declaredFrames.value_or (0);
    return openRaw (in, *header, error);
}

bool RecordingReader::openFile (DescriptorInputStream& in, juce::String& error)
{
    uint8 start[42] = {};
    in.read (start, sizeof (start));
    in.setPosition (0);

    if (PcmHeader::isWav (start) || PcmHeader::isAiff (start))
    {
        const auto header = PcmHeader::read (in, true, error);

        if (! header)
        {
            error = name + ": " + error;
            return false;
        }

        claimedLength = header->claimedFrames;

        // A placeholder length, left by a writer to a pipe, is read to the
        // end of the file; so is a BW64, whose mark libsndfile does not know.
        if (! header->declaredFrames || startsWith (start, "BW64"))
        {
            frameLimit = header->declaredFrames;
            return openRaw (in, *header, error);
        }

        return openParsed (in, true, error);
    }

    if (isFlacWithStreamInfo (start))
    {
        if (const auto unreal = describeUnrealFlac (start); unreal.isNotEmpty())
        {
            error = name + ": " + unreal;
            return false;
        }
    }
    else if (isMp4 (start))
    {
        error = name + ": an MP4 or M4A file (AAC), which this tool does not read; it reads " + readableFormats()
                + " (ffmpeg -i FILE -f wav - | orvanta-analyze - converts one on the way)";
        return false;
    }

    return openParsed (in, false, error);
}

bool RecordingReader::openRaw (DescriptorInputStream& in, const PcmHeader& header, juce::String& error)
{
    SF_INFO info {};
    info.samplerate = (int) header.sampleRate;
    info.channels = header.numChannels;
    info.format = rawFormatOf (header);

    // libsndfile reads a raw file from where it stood when opened, and a
    // pipe from where the header ended. A file is opened from its start and
    // then told where the audio begins.
    const auto audioStart = (sf_count_t) in.getPosition();

    if (in.isSeekable())
        in.setPosition (0);

    {
        const QuietStandardError quiet;
        sound.reset (sf_open_fd (descriptor, SFM_READ, &info, SF_FALSE));
    }

    if (sound != nullptr && in.isSeekable())
    {
        auto offset = audioStart;

        if (sf_command (sound.get(), SFC_SET_RAW_START_OFFSET, &offset, sizeof (offset)) != 0
            || sf_seek (sound.get(), 0, SEEK_SET) != 0)
            sound.reset();
    }

    if (sound == nullptr)
    {
        error = name + ": " + oneLine (sf_strerror (sound.get()));
        return false;
    }

    start (info);
    return true;
}

bool RecordingReader::openParsed (DescriptorInputStream& in, bool headerChecked, juce::String& error)
{
    in.setPosition (0);
    SF_INFO info {};

    {
        const QuietStandardError quiet;
        sound.reset (sf_open_fd (descriptor, SFM_READ, &info, SF_FALSE));
    }

    if (sound == nullptr)
    {
        if (sf_error (nullptr) == SF_ERR_UNRECOGNISED_FORMAT)
            error = name + ": not a format this tool reads; it reads " + readableFormats();
        else
            error = name + ": " + oneLine (sf_strerror (nullptr));

        return false;
    }

    const auto* format = findReadable (info.format);

    if (format == nullptr)
    {
        const auto container = info.format & SF_FORMAT_TYPEMASK;
        const bool containerRead = std::any_of (std::begin (readableFormatTable), std::end (readableFormatTable),
                                                [&] (const ReadableFormat& f) { return f.container == container; });

        error = name + ": "
                + (containerRead ? formatName (container) + " in " + formatName (info.format & SF_FORMAT_SUBMASK)
                                       + ", a coding this tool does not read"
                                 : formatName (container) + " is not a format this tool reads")
                + "; it reads " + readableFormats();
        return false;
    }

    // The same limits as the check's, for the containers it does not read.
    if (const auto unreal = RecordingLimits::describeUnreal (info.channels, info.samplerate); unreal.isNotEmpty())
    {
        error = name + ": " + unreal;
        return false;
    }

    // libsndfile gives SF_COUNT_MAX where a stream does not say its length.
    if (! headerChecked && format->declaresLength && info.frames != SF_COUNT_MAX)
        claimedLength = info.frames;

    start (info);
    return true;
}

void RecordingReader::start (const SF_INFO& info)
{
    numChannels = info.channels;
    sampleRate = (double) info.samplerate;
    chunk.resize ((size_t) chunkSamples);
}

int RecordingReader::readNext (juce::AudioBuffer<float>& block, int count)
{
    auto* dest = block.getWritePointer (0);
    int got = 0;

    while (got < count && (chunkNext < chunkFrames || decodeChunk()))
    {
        const auto n = juce::jmin (count - got, chunkFrames - chunkNext);

        for (int i = 0; i < n; ++i)
            dest[got + i] = chunk[(size_t) (chunkNext + i) * (size_t) numChannels];

        chunkNext += n;
        got += n;
    }

    samplesRead += got;
    return got;
}

bool RecordingReader::decodeChunk()
{
    chunkNext = chunkFrames = 0;

    if (ended)
        return false;

    auto wanted = (int64) (chunkSamples / numChannels);

    if (frameLimit)
        wanted = juce::jmin (wanted, *frameLimit - framesDecoded);

    sf_count_t n = 0;

    if (wanted > 0)
    {
        const QuietStandardError quiet;

        // A decoder may hand over less than asked before its end; only
        // nothing at all ends the recording.
        n = sf_readf_float (sound.get(), chunk.data(), (sf_count_t) wanted);

        if (n <= 0 && sf_error (sound.get()) != SF_ERR_NO_ERROR)
            decodeError = oneLine (sf_strerror (sound.get()));
    }

    if (n <= 0)
    {
        ended = true;
        return false;
    }

    chunkFrames = (int) n;
    framesDecoded += n;
    return true;
}

juce::String RecordingReader::describeShortfall() const
{
    if (claimedLength > samplesRead)
        return name + ": the header claims " + juce::String (claimedLength) + " samples, but only "
               + juce::String (samplesRead) + " were there; those were read";

    if (decodeError.isNotEmpty())
        return name + ": decoding stopped after " + juce::String (samplesRead) + " samples (" + decodeError
               + "); those were read";

    return {};
}
