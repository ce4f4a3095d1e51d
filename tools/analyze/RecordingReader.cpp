#include "RecordingReader.h"

#include "FullPath.h"
#include "QuietStandardError.h"
#include "ReadableFormats.h"
#include "RecordingLimits.h"
#include "ToolText.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    using std::int64_t;
    using std::uint8_t;

    // One read's worth of interleaved samples: at the most channels a
    // recording may have, still 256 frames a read.
    constexpr int chunkSamples = 1 << 16;

    // Enough of a file's start to tell the formats apart below, and to hold
    // a FLAC stream's rate and channels.
    constexpr int firstBytes = 21;

    bool startsWith (const uint8_t* bytes, const char* id) noexcept
    {
        return std::memcmp (bytes, id, 4) == 0;
    }

    /** The raw coding of the samples that a checked WAV or AIFF header describes. */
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

    // FLAC's STREAMINFO block (type 0) comes right after the "fLaC" mark: the
    // rate in the 20 bits from byte 18, the channels less one in the 3 bits
    // after. libsndfile refuses a rate of 0 without saying which field.
    std::string describeUnrealFlac (const uint8_t* b)
    {
        if (! startsWith (b, "fLaC") || (b[4] & 0x7f) != 0)
            return {};

        const auto rate = (double) ((b[18] << 12) | (b[19] << 4) | (b[20] >> 4));
        const auto channels = (int64_t) ((b[20] >> 1) & 7) + 1;
        return RecordingLimits::describeUnreal (channels, rate);
    }

    /** Anything there but a directory, a block device or a socket, whose
        modes all hold the directory bit: a character device or a named pipe
        is read as a stream.
    */
    bool existsAsFile (const std::string& path)
    {
        struct stat info;
        return ! path.empty() && ::access (path.c_str(), F_OK) == 0
               && ! (::stat (path.c_str(), &info) == 0 && (info.st_mode & S_IFDIR) != 0);
    }

    // An MP4 file (M4A, as phones record) opens with a box of type "ftyp".
    bool isMp4 (const uint8_t* b) noexcept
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

std::unique_ptr<RecordingReader> RecordingReader::open (const std::string& path, std::string& error)
{
    std::unique_ptr<RecordingReader> r (new RecordingReader());

    if (path == "-")
    {
        r->name = "standard input";
        r->descriptor = STDIN_FILENO;
    }
    else
    {
        r->name = FullPath::of (path);

        if (! existsAsFile (r->name))
        {
            error = "no such file: " + r->name;
            return nullptr;
        }

        r->descriptor = ::open (r->name.c_str(), O_RDONLY | O_CLOEXEC);

        if (r->descriptor < 0)
        {
            error = "cannot open " + r->name + ": " + ToolText::latin1 (std::strerror (errno));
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

bool RecordingReader::openStream (DescriptorInputStream& in, std::string& error)
{
    const auto header = PcmHeader::read (in, false, error);

    if (! header)
    {
        if (ToolText::startsWith (error, "header:"))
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

bool RecordingReader::openFile (DescriptorInputStream& in, std::string& error)
{
    uint8_t start[firstBytes] = {};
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

    if (const auto unreal = describeUnrealFlac (start); ! unreal.empty())
    {
        error = name + ": " + unreal;
        return false;
    }

    if (isMp4 (start))
    {
        error = name + ": an MP4 or M4A file (AAC), which this tool does not read; it reads " + ReadableFormats::list()
                + " (ffmpeg -i FILE -f wav - | orvanta-analyze - converts one on the way)";
        return false;
    }

    return openParsed (in, false, error);
}

bool RecordingReader::openRaw (DescriptorInputStream& in, const PcmHeader& header, std::string& error)
{
    SF_INFO info {};
    info.samplerate = (int) header.sampleRate;
    info.channels = header.numChannels;
    info.format = rawFormatOf (header);

    // libsndfile takes a descriptor's position as the start of an embedded
    // file, which it does not allow for raw audio. A pipe is read on from
    // where the header ended; a file is opened from its start and then told
    // where the audio begins.
    const auto audioStart = (sf_count_t) in.getPosition();

    if (in.isSeekable())
        in.setPosition (0);

    {
        const QuietStandardError quiet;
        sound.reset (sf_open_fd (descriptor, SFM_READ, &info, SF_FALSE));
    }

    std::string failure;

    if (sound == nullptr)
    {
        failure = ToolText::oneLine (sf_strerror (nullptr));
    }
    else if (in.isSeekable())
    {
        auto offset = audioStart;

        if (sf_command (sound.get(), SFC_SET_RAW_START_OFFSET, &offset, sizeof (offset)) != 0
            || sf_seek (sound.get(), 0, SEEK_SET) != 0)
        {
            failure = ToolText::oneLine (sf_strerror (sound.get()));
            sound.reset();
        }
    }

    if (sound == nullptr)
    {
        error = name + ": libsndfile cannot read it (" + failure + ")";
        return false;
    }

    start (info);
    return true;
}

bool RecordingReader::openParsed (DescriptorInputStream& in, bool headerChecked, std::string& error)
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
            error = name + ": not a format this tool reads; it reads " + ReadableFormats::list();
        else
            error = name + ": libsndfile cannot read it (" + ToolText::oneLine (sf_strerror (nullptr)) + ")";

        return false;
    }

    if (const auto unread = ReadableFormats::describeUnread (info.format); ! unread.empty())
    {
        error = name + ": " + unread;
        return false;
    }

    // The check's limits, for the containers it does not read.
    if (const auto unreal = RecordingLimits::describeUnreal (info.channels, info.samplerate); ! unreal.empty())
    {
        error = name + ": " + unreal;
        return false;
    }

    // libsndfile gives SF_COUNT_MAX where a stream does not say its length.
    if (! headerChecked && ReadableFormats::declaresLength (info.format) && info.frames != SF_COUNT_MAX)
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

int RecordingReader::readNext (float* dest, int count)
{
    int got = 0;

    while (got < count && (chunkNext < chunkFrames || decodeChunk()))
    {
        const auto n = std::min (count - got, chunkFrames - chunkNext);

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

    auto wanted = (int64_t) (chunkSamples / numChannels);

    if (frameLimit)
        wanted = std::min (wanted, *frameLimit - framesDecoded);

    sf_count_t got = 0;

    if (wanted > 0)
    {
        const QuietStandardError quiet;

        // A decoder may hand over less than asked before its end; only
        // nothing at all ends the recording.
        got = sf_readf_float (sound.get(), chunk.data(), (sf_count_t) wanted);

        if (got <= 0 && sf_error (sound.get()) != SF_ERR_NO_ERROR)
            decodeError = ToolText::oneLine (sf_strerror (sound.get()));
    }

    if (got <= 0)
    {
        ended = true;
        return false;
    }

    chunkFrames = (int) got;
    framesDecoded += got;
    return true;
}

std::string RecordingReader::describeShortfall() const
{
    if (claimedLength > samplesRead)
        return name + ": the header claims " + std::to_string (claimedLength) + " samples, but only "
               + std::to_string (samplesRead) + " were there; those were read";

    if (! decodeError.empty())
        return name + ": decoding stopped after " + std::to_string (samplesRead) + " samples (" + decodeError
               + "); those were read";

    return {};
}
