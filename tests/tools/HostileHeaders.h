/*
 * Builds the table of hostile recordings, each paired with the exit code, analysis count and
 * standard-error fragment expected from the tool. Each starts as a 16-bit WAV or AIFF of one
 * shared sine tone, or a file written through libsndfile or JUCE's FLAC format, and then gets one
 * header field, chunk size or chunk order changed. The with* helpers patch a copy at a fixed
 * offset, little-endian for WAV and big-endian for AIFF. The named builders move or insert whole
 * chunks. cases() puts them all together, and its expected numbers follow from the 48000-sample
 * tone.
 */
#pragma once

#include "RecordingFiles.h"
#include "support/Signals.h"

#include <string>
#include <vector>

/** Recordings whose headers each lie about one field, with what the tool
    must make of each: the table of the hostile-header test, and seeds for
    the recording fuzz target.
*/
namespace HostileHeaders
{
    using namespace RecordingFiles;

    // At two bytes per sample this is 96000 bytes of audio, the figure behind several expected
    // sample counts below.
    inline constexpr int toneSamples = 48000; // 96 KB of 16-bit mono
    // Counted in whole blocks of 1024 samples: 48000 / 1024 is 46.875, so there are 46 analyses
    // and the last 896 samples make none.
    inline constexpr size_t toneAnalyses = toneSamples / 1024;

    // Byte offsets in the files RecordingFiles writes.
    inline constexpr size_t wavRiffSize = 4, wavChannels = 22, wavRate = 24, wavBits = 34, wavFormatTag = 20,
                            wavFormatSize = 16, wavDataSize = 40;
    // COMM sits at offset 12, so its 18-byte body starts at 20 with channels (2 bytes), frames
    // (4), bits (2) and a 10-byte rate; the SSND header follows at 38, putting its size at 42 and
    // its offset field at 46.
    inline constexpr size_t aiffChannels = 20, aiffFrames = 22, aiffBits = 26, aiffRate = 28, aiffSoundSize = 42,
                            aiffSoundOffset = 46;

    // Built once on first use and returned by reference, so plainWav, plainAiff and every case
    // encode the same samples.
    inline const std::vector<float>& tone()
    {
        static const auto samples = Signals::sine (440.0, 44100.0, toneSamples);
        return samples;
    }

    inline Bytes plainWav() { return wav ({}, tone()); }
    inline Bytes plainAiff() { return aiff (1, 44100.0, 16, tone()); }

    // Takes the file by value and returns the patched copy, so one base such as wav16 can feed
    // many cases without being changed.
    inline Bytes withLe32 (Bytes b, size_t at, uint32_t v)
    {
        set32le (b, at, v);
        return b;
    }
    inline Bytes withLe16 (Bytes b, size_t at, uint32_t v)
    {
        set16le (b, at, v);
        return b;
    }
    // Encodes v big-endian into four scratch bytes and overwrites the four bytes at `at`; while at
    // + 4 stays inside the file, its length is unchanged.
    inline Bytes withBe32 (Bytes b, size_t at, uint32_t v)
    {
        Bytes t;
        put32be (t, v);
        b.replace (at, 4, t);
        return b;
    }
    inline Bytes withBe16 (Bytes b, size_t at, uint32_t v)
    {
        Bytes t;
        put16be (t, v);
        b.replace (at, 2, t);
        return b;
    }

    // The AIFF rate is a 10-byte extended float, so it is re-encoded whole at aiffRate rather than
    // patched as an integer; this is how a fractional rate such as 44100.5 reaches the file.
    inline Bytes aiffWithRate (double rate)
    {
        auto b = plainAiff();
        Bytes r;
        putExtended (r, rate);
        b.replace (aiffRate, 10, r);
        return b;
    }

    // A chunk inserted between fmt and data.
    inline Bytes withChunkBeforeData (const char* id, uint32_t claimedSize, const Bytes& body)
    {
        // The chunk is its four-letter id, then a size that may disagree with the body, then the
        // body, inserted before the first "data". In 32-bit arithmetic 0xffffffff + 8 is 7 and
        // 0xfffffff9 + 8 is 1, so those sizes test a reader's wrap-around as well as its bounds.
        auto b = plainWav();
        Bytes chunk = id;
        put32le (chunk, claimedSize);
        chunk += body;
        b.insert (b.find ("data"), chunk);
        return b;
    }

    inline Bytes dataBeforeFormat()
    {
        auto b = plainWav();
        // Everything from "fmt " up to "data" is cut out and appended after the samples, so every
        // byte is kept but the data chunk now comes first.
        const auto fmtAt = b.find ("fmt ");
        const auto dataAt = b.find ("data");
        const auto fmt = b.substr (fmtAt, dataAt - fmtAt);
        b.erase (fmtAt, fmt.size());
        return b + fmt;
    }

    inline Bytes rf64ClaimingMore()
    {
        // RF64 with its ds64 claiming 2^40 bytes of audio.
        const auto plain = plainWav();
        Bytes b = "RF64";
        // As in the data size below, 0xffffffff in this 32-bit size tells an RF64 reader to take
        // the real size from ds64.
        put32le (b, 0xffffffff);
        b += "WAVE";
        b += "ds64";
        // These 28 bytes are a 64-bit RIFF size, a 64-bit data size, a 64-bit sample count and a
        // 32-bit table length; each 64-bit value is written low word first.
        put32le (b, 28);
        // Low word 0 and high word 0x100 give 0x100 × 2^32 = 2^40 bytes; as 16-bit mono samples
        // that is 2^39 = 549755813888, the count the tool must report.
        put32le (b, 0);
        put32le (b, 0x100); // RIFF size
        put32le (b, 0);
        put32le (b, 0x100); // data size, 2^40
        put32le (b, 0);
        put32le (b, 0); // sample count
        put32le (b, 0); // table length
        // Copies the fmt chunk, and anything before data, from the plain file, skipping its
        // 12-byte RIFF/WAVE header.
        b += plain.substr (12, plain.find ("data") - 12);
        b += "data";
        put32le (b, 0xffffffff);
        // The real 96000 bytes after the original 8-byte data header, so the tool finds 48000
        // samples and still makes toneAnalyses.
        b += plain.substr (plain.find ("data") + 8);
        return b;
    }

    inline Bytes aiffSoundBeforeCommon()
    {
        auto b = plainAiff();
        // COMM is taken as 26 bytes at offset 12 (8 header bytes and an 18-byte body) and moved
        // unchanged behind SSND; the case expects the whole tone to be accepted.
        const auto comm = b.substr (12, 26);
        b.erase (12, 26);
        return b + comm;
    }

    inline Bytes extensibleWithGuid (uint8_t firstTailByte)
    {
        auto b = wav ({ 0xfffe, 1, 1, 44100, 16 }, tone());
        // The ADPCM case below patches the sub-format code at offset 44, where the GUID begins 16
        // bytes before "data"; this byte is two past it, so the code stays 1 and only the rest of
        // the GUID stops matching.
        b[b.find ("data") - 14] = (char) firstTailByte;
        return b;
    }

    // An exitCode of 0 means accepted and 2 means refused. For an accepted case, analyses 0 asks
    // only for at least one analysis and fewer than toneAnalyses. `says` is a fragment searched
    // for in standard error.
    struct Case
    {
        const char* name;
        Bytes bytes;
        int exitCode;
        size_t analyses;  // when accepted
        std::string says; // on standard error; empty: says nothing
    };

    inline std::vector<Case> cases()
    {
        // Every helper copies wav16, so each case starts from the same untouched file.
        const auto wav16 = plainWav();
        // Counts assume 2 bytes per mono sample. 0xfffffff0 bytes claim 2147483640 samples. After
        // a 44-byte header, 1000 bytes hold 500 samples and 2046 hold 1023. 40960 bytes are 20480
        // samples, or 20 analyses. 256 channels share 96000 bytes as 187 whole frames. Read as 2
        // channels, the tone gives 24000 frames and 23 analyses. Rates from 8000 to 768000 Hz
        // inclusive are accepted.
        std::vector<Case> c {
            // Sizes
            { "data claims 4 GB", withLe32 (wav16, wavDataSize, 0xfffffff0), 0, toneAnalyses,
              "claims 2147483640 samples, but only 48000 were there" },
            { "data claims more than a short file holds",
              withLe32 (wav16, wavDataSize, 96000).substr (0, 44 + 1000), 2, 0, "500 samples" },
            { "data claims 4 GB, file holds 1023 samples",
              withLe32 (wav16, wavDataSize, 0xffffffff).substr (0, 44 + 2046), 2, 0, "1023 samples" },
            { "data claims less than the file holds", withLe32 (wav16, wavDataSize, 40960), 0, 20, "" },
            { "RIFF claims 4 GB", withLe32 (wav16, wavRiffSize, 0xffffffff), 0, toneAnalyses, "" },
            { "RIFF claims 4 bytes", withLe32 (wav16, wavRiffSize, 4), 0, toneAnalyses, "" },
            { "RF64 ds64 claims 2^40 bytes", rf64ClaimingMore(), 0, toneAnalyses, "claims 549755813888 samples" },
            { "fmt claims 14 bytes", withLe32 (wav16, wavFormatSize, 14), 2, 0, "fmt chunk size 14" },
            // Channels
            { "no channels", withLe16 (wav16, wavChannels, 0), 2, 0, "channels 0" },
            { "17000 channels", withLe16 (wav16, wavChannels, 17000), 2, 0, "channels 17000" },
            { "257 channels", withLe16 (wav16, wavChannels, 257), 2, 0, "channels 257" },
            { "256 channels, 187 frames", withLe16 (wav16, wavChannels, 256), 2, 0, "187 samples" },
            { "2 channels of mono data", withLe16 (wav16, wavChannels, 2), 0, toneAnalyses / 2, "" },
            // Rate
            { "rate 0", withLe32 (wav16, wavRate, 0), 2, 0, "sample rate 0 Hz" },
            { "rate 7999", withLe32 (wav16, wavRate, 7999), 2, 0, "sample rate 7999 Hz" },
            { "rate 8000", withLe32 (wav16, wavRate, 8000), 0, toneAnalyses, "" },
            { "rate 768000", withLe32 (wav16, wavRate, 768000), 0, toneAnalyses, "" },
            { "rate 768001", withLe32 (wav16, wavRate, 768001), 2, 0, "sample rate 768001 Hz" },
            { "rate 4294967295", withLe32 (wav16, wavRate, 0xffffffff), 2, 0, "sample rate 4294967295 Hz" },
            // Bits and format
            { "12 bits", withLe16 (wav16, wavBits, 12), 2, 0, "bits per sample 12" },
            { "0 bits", withLe16 (wav16, wavBits, 0), 2, 0, "bits per sample 0" },
            { "64-bit integers", withLe16 (wav16, wavBits, 64), 2, 0, "bits per sample 64" },
            { "16-bit floats", withLe16 (wav16, wavFormatTag, 3), 2, 0, "bits per sample 16" },
            { "format tag ADPCM", withLe16 (wav16, wavFormatTag, 2), 2, 0, "format tag 0x0002" },
            { "format tag MP3", withLe16 (wav16, wavFormatTag, 0x55), 2, 0, "format tag 0x0055" },
            { "extensible, fmt of 18 bytes", withLe16 (withLe32 (wav ({ 0xfffe, 1, 1, 44100, 16 }, tone()), wavFormatSize, 18), wavFormatTag, 0xfffe), 2, 0, "fmt chunk size 18" },
            { "extensible, unknown GUID", extensibleWithGuid (0x77), 2, 0, "sub-format GUID" },
            { "extensible, sub-format ADPCM", withLe16 (wav ({ 0xfffe, 1, 1, 44100, 16 }, tone()), 44, 2), 2, 0, "sub-format 2" },
            // Chunk order and chunk sizes
            { "data before fmt", dataBeforeFormat(), 2, 0, "chunk order" },
            { "no fmt at all", wav16.substr (0, 12) + wav16.substr (wav16.find ("data")), 2, 0, "chunk order" },
            { "LIST size wraps around", withChunkBeforeData ("LIST", 0xffffffff, "INFO"), 2, 0, "data chunk: missing" },
            { "cue size wraps around", withChunkBeforeData ("cue ", 0xfffffff9, Bytes (12, '\1')), 2, 0, "data chunk: missing" },
            { "bext claims 4 GB", withChunkBeforeData ("bext", 0xfffffff0, Bytes (600, ' ')), 2, 0, "data chunk: missing" },
            { "odd chunk, padded", withChunkBeforeData ("junk", 3, Bytes ("abc\0", 4)), 0, toneAnalyses, "" },
            // AIFF
            { "AIFF frames and SSND claim more", withBe32 (withBe32 (plainAiff(), aiffFrames, 0x7fffffff), aiffSoundSize, 0xffffff00),
              0, toneAnalyses, "claims" },
            { "AIFF no channels", withBe16 (plainAiff(), aiffChannels, 0), 2, 0, "channels 0" },
            { "AIFF 7 bits", withBe16 (plainAiff(), aiffBits, 7), 2, 0, "bits per sample 7" },
            { "AIFF rate 1 GHz", aiffWithRate (1.0e9), 2, 0, "sample rate 1000000000 Hz" },
            { "AIFF rate 44100.5", aiffWithRate (44100.5), 2, 0, "sample rate 44100.5 Hz" },
            { "AIFF SSND offset beyond it", withBe32 (plainAiff(), aiffSoundOffset, 0x7fffffff), 2, 0, "SSND offset 2147483647" },
            { "AIFC compression ulaw", aiff (1, 44100.0, 16, tone(), "ulaw"), 2, 0, "AIFC compression 'ulaw'" },
            { "AIFF SSND before COMM", aiffSoundBeforeCommon(), 0, toneAnalyses, "" },
            // No length at all: what a writer to a pipe leaves, redirected to a file
            { "data size 0", withLe32 (wav16, wavDataSize, 0), 0, toneAnalyses, "" },
            { "AIFF frames 0", withBe32 (plainAiff(), aiffFrames, 0), 0, toneAnalyses, "" },
            { "BW64 ds64 claims 2^40 bytes", "BW64" + rf64ClaimingMore().substr (4), 0, toneAnalyses,
              "claims 549755813888 samples" },
            // Not audio
            { "not a format at all", Bytes ("ID3\3\0\0\0\0\0\0 and then nothing"), 2, 0, "it reads WAV, AIFF" },
        };

        // Containers libsndfile parses without a check of ours in front:
        // the same limits, and an end where the file ends.
        const auto halfOf = [] (const Bytes& b) { return b.substr (0, b.size() / 2); };
        // A short 2048-sample tone keeps the 257-channel file small; the refusal must name the
        // count as the WAV case does.
        c.push_back ({ "W64 of 257 channels", written (SF_FORMAT_W64 | SF_FORMAT_PCM_16, Signals::sine (440.0, 44100.0, 2048), 44100, 257),
                       2, 0, "channels 257" });
        c.push_back ({ "CAF at 7999 Hz", written (SF_FORMAT_CAF | SF_FORMAT_PCM_16, tone(), 7999), 2, 0, "sample rate 7999 Hz" });
        // Exit 0 with analyses 0: the halved W64 must be accepted with some, but not all, of the
        // tone's 46 analyses.
        c.push_back ({ "W64 cut in half", halfOf (written (SF_FORMAT_W64 | SF_FORMAT_PCM_16, tone(), 44100)), 0, 0, "" });
        // libsndfile refuses a CAF whose data chunk runs past the end.
        c.push_back ({ "CAF cut in half", halfOf (written (SF_FORMAT_CAF | SF_FORMAT_PCM_16, tone(), 44100)), 2, 0,
                       "file is malformed" });
        // Same bound for MP3: a halved stream must give between 1 and 45 analyses.
        c.push_back ({ "MP3 cut in half", halfOf (written (SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, tone(), 44100)), 0, 0, "" });
        // (Halfway would cut into its first page of audio, which libsndfile refuses.)
        const auto opus = written (SF_FORMAT_OGG | SF_FORMAT_OPUS, tone(), 48000);
        // Three quarters of the Opus file, held to the same 1 to 45 bound.
        c.push_back ({ "Opus cut short", opus.substr (0, opus.size() * 3 / 4), 0, 0, "" });

#if JUCE_USE_FLAC
        // These two FLAC cases are added only in builds with FLAC support.
        juce::FlacAudioFormat flac;
        const auto whole = encoded (flac, tone(), 44100.0, 16);
        // Accepted with a partial count, and standard error still names the 48000 samples the
        // header claims.
        c.push_back ({ "FLAC cut in half", whole.substr (0, whole.size() / 2), 0, 0, "claims 48000 samples" });
        // The 20-bit STREAMINFO sample rate sits in bytes 18 and 19 and the high nibble of 20. It
        // comes after the 4-byte fLaC marker, the 4-byte block header and 10 bytes of block and
        // frame sizes. Clearing those bits gives rate 0 and keeps the channel bits in the low
        // nibble.
        c.push_back ({ "FLAC rate 0", [&] { auto b = whole; b[18] = 0; b[19] = 0; b[20] = (char) (b[20] & 0x0f); return b; }(),
                       2, 0, "sample rate 0 Hz" });
#endif

        return c;
    }
}
