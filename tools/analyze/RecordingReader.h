#pragma once

#include "DescriptorInputStream.h"
#include "PcmHeader.h"

#include <sndfile.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

/** The first channel of a recording, decoded by libsndfile, block by block
    and never past what the file or pipe really holds.

    Where libsndfile's own refusals say less than a user needs, a check of
    ours reads the header first and refuses by naming the field and its
    value: every WAV and AIFF header (PcmHeader), and the rate and channels
    of a FLAC stream. A WAV or AIFF whose header gives no length (a stream,
    or a file written through one) or that libsndfile's parser does not know
    (BW64) has its audio decoded by libsndfile as raw samples of the checked
    layout, from the first audio byte the check found.

    Samples are read in chunks of a fixed size, so memory does not grow with
    the length of the recording or with anything its header claims.
*/
class RecordingReader
{
public:
    /** Opens a file, or standard input for "-". Returns nothing, with a
        one-line reason in `error`, when the input is not a recording this
        tool can read.
    */
    static std::unique_ptr<RecordingReader> open (const std::string& path, std::string& error);

    ~RecordingReader();

    RecordingReader (const RecordingReader&) = delete;
    RecordingReader& operator= (const RecordingReader&) = delete;

    double getSampleRate() const noexcept { return sampleRate; }

    /** Reads the next samples of the first channel into `dest`, at most
        `count` of them. Returns how many were really there; fewer than asked
        means the recording has ended.
    */
    int readNext (float* dest, int count);

    std::int64_t getSamplesRead() const noexcept { return samplesRead; }

    /** After the end: a line saying that the header claimed more samples
        than were read, with both figures, or else that decoding stopped on
        an error; empty when neither happened.
    */
    std::string describeShortfall() const;

private:
    struct SoundFileCloser
    {
        void operator() (SNDFILE*) const noexcept;
    };

    RecordingReader() = default;

    std::string name;
    int descriptor = -1;
    bool ownsDescriptor = false;
    std::unique_ptr<SNDFILE, SoundFileCloser> sound;
    int numChannels = 0;
    double sampleRate = 0.0;
    std::optional<std::int64_t> frameLimit; // the length a stream's header declares
    std::int64_t claimedLength = 0;         // what the header said, 0 for no claim
    std::int64_t samplesRead = 0;           // handed out by readNext
    std::int64_t framesDecoded = 0;         // taken from libsndfile
    bool ended = false;
    std::string decodeError;  // libsndfile's reason, where decoding stopped on an error
    std::vector<float> chunk; // the frames of one read from libsndfile, interleaved
    int chunkFrames = 0, chunkNext = 0;

    bool openStream (DescriptorInputStream&, std::string& error);
    bool openFile (DescriptorInputStream&, std::string& error);
    bool openRaw (DescriptorInputStream&, const PcmHeader&, std::string& error);
    bool openParsed (DescriptorInputStream&, bool headerChecked, std::string& error);
    void start (const SF_INFO&);
    bool decodeChunk();
};
