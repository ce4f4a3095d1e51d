#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <optional>

class PcmDataStream;

/** The first channel of a recording, read through JUCE's readers, block by
    block and never past what the file or pipe really holds.

    WAV and AIFF headers are checked and rewritten before JUCE's reader sees
    them (see PcmDataStream); FLAC and Ogg Vorbis go to JUCE's readers with
    their lengths bounded by what decodes. Memory does not grow with the
    length of the recording or with anything its header claims.
*/
class RecordingReader
{
public:
    /** Opens a file, or standard input for "-". Returns nothing, with a
        one-line reason in `error`, when the input is not a recording this
        tool can read.
    */
    static std::unique_ptr<RecordingReader> open (const juce::String& path, juce::String& error);

    ~RecordingReader();

    double getSampleRate() const noexcept { return sampleRate; }

    /** Reads the next samples of the first channel into the buffer's first
        channel, at most `count` of them. Returns how many were really there;
        fewer than asked means the recording has ended.
    */
    int readNext (juce::AudioBuffer<float>& block, int count);

    juce::int64 getSamplesRead() const noexcept { return samplesRead; }

    /** After the end: a line saying that the header claimed more samples
        than were read, with both figures; empty when it did not.
    */
    juce::String describeShortfall() const;

    /** The formats this build can read, for messages ("WAV, AIFF, ..."). */
    static juce::String readableFormats();

private:
    RecordingReader() = default;

    juce::String name;
    std::unique_ptr<juce::InputStream> source;
    PcmDataStream* pcm = nullptr; // owned by the reader
    std::unique_ptr<juce::AudioFormatReader> reader;
    double sampleRate = 0.0;
    std::optional<juce::int64> knownLength; // samples the input really holds, where known in advance
    juce::int64 claimedLength = 0;          // what the header said, 0 for no claim
    juce::int64 samplesRead = 0;
    bool ended = false;

    bool openPcm (bool seekable, juce::String& error);
    bool openCompressed (const juce::File&, const juce::uint8* start, juce::String& error);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RecordingReader)
};
