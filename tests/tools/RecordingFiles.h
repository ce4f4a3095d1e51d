#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <unistd.h>
#include <vector>

/** Recordings written byte by byte, so that a test can make the header say
    exactly what it wants, true or not.
*/
namespace RecordingFiles
{
    using Bytes = std::string;

    inline void put16le (Bytes& b, uint32_t v)
    {
        b += (char) (v & 0xff);
        b += (char) ((v >> 8) & 0xff);
    }
    inline void put32le (Bytes& b, uint32_t v)
    {
        put16le (b, v & 0xffff);
        put16le (b, v >> 16);
    }
    inline void put16be (Bytes& b, uint32_t v)
    {
        b += (char) ((v >> 8) & 0xff);
        b += (char) (v & 0xff);
    }
    inline void put32be (Bytes& b, uint32_t v)
    {
        put16be (b, v >> 16);
        put16be (b, v & 0xffff);
    }

    inline void set32le (Bytes& b, size_t at, uint32_t v)
    {
        Bytes t;
        put32le (t, v);
        b.replace (at, 4, t);
    }
    inline void set16le (Bytes& b, size_t at, uint32_t v)
    {
        Bytes t;
        put16le (t, v);
        b.replace (at, 2, t);
    }

    /** Samples of the first channel; other channels get silence. */
    struct Layout
    {
        uint32_t formatTag = 1; // 1 PCM, 3 float, 0xfffe extensible
        uint32_t subFormat = 1; // for extensible
        uint32_t channels = 1;
        uint32_t sampleRate = 44100;
        uint32_t bits = 16;
    };

    /** One sample as stored, little-endian unless `bigEndian`. */
    inline void putSample (Bytes& b, double v, uint32_t bits, bool isFloat, bool bigEndian)
    {
        Bytes s;

        if (isFloat && bits == 32)
        {
            float f = (float) v;
            uint32_t u;
            std::memcpy (&u, &f, 4);
            bigEndian ? put32be (s, u) : put32le (s, u);
        }
        else if (isFloat && bits == 64)
        {
            uint64_t u;
            std::memcpy (&u, &v, 8);
            if (bigEndian)
            {
                put32be (s, (uint32_t) (u >> 32));
                put32be (s, (uint32_t) u);
            }
            else
            {
                put32le (s, (uint32_t) u);
                put32le (s, (uint32_t) (u >> 32));
            }
        }
        else if (bits == 8 && ! bigEndian)
        {
            s += (char) (uint8_t) std::lround (128.0 + v * 127.0); // WAV's 8-bit is unsigned
        }
        else
        {
            const auto full = (int64_t) std::llround (v * (double) ((1LL << (bits - 1)) - 1));

            for (uint32_t i = 0; i < bits / 8; ++i)
            {
                const auto shift = bigEndian ? (bits - 8 - 8 * i) : 8 * i;
                s += (char) ((full >> shift) & 0xff);
            }
        }

        b += s;
    }

    inline Bytes wavFormatChunk (const Layout& l)
    {
        Bytes f;
        const auto extensible = l.formatTag == 0xfffe;
        f += "fmt ";
        put32le (f, extensible ? 40 : 16);
        put16le (f, l.formatTag);
        put16le (f, l.channels);
        put32le (f, l.sampleRate);
        put32le (f, l.sampleRate * l.channels * l.bits / 8);
        put16le (f, l.channels * l.bits / 8);
        put16le (f, l.bits);

        if (extensible)
        {
            put16le (f, 22);
            put16le (f, l.bits);
            put32le (f, l.channels == 1 ? 4 : 3);
            put16le (f, l.subFormat);
            f += Bytes ("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71", 14);
        }

        return f;
    }

    inline Bytes wavSampleData (const Layout& l, const std::vector<float>& samples)
    {
        Bytes d;
        const bool isFloat = l.formatTag == 3 || (l.formatTag == 0xfffe && l.subFormat == 3);

        for (auto v : samples)
            for (uint32_t c = 0; c < l.channels; ++c)
                putSample (d, c == 0 ? v : 0.0, l.bits, isFloat, false);

        return d;
    }

    /** A whole WAV: RIFF header, fmt, data, in that order, sizes true. */
    inline Bytes wav (const Layout& l, const std::vector<float>& samples)
    {
        const auto data = wavSampleData (l, samples);
        Bytes b = "RIFF";
        put32le (b, 0);
        b += "WAVE";
        b += wavFormatChunk (l);
        b += "data";
        put32le (b, (uint32_t) data.size());
        b += data;
        set32le (b, 4, (uint32_t) b.size() - 8);
        return b;
    }

    /** Offset of the data chunk's size field in a file made by wav(). */
    inline size_t wavDataSizeOffset (const Bytes& b) { return b.find ("data") + 4; }

    inline void putExtended (Bytes& b, double rate)
    {
        int exponent = 0;
        const double fraction = std::frexp (rate, &exponent);
        const auto mantissa = (uint64_t) std::ldexp (fraction, 64);
        put16be (b, (uint32_t) (exponent - 1 + 16383));
        put32be (b, (uint32_t) (mantissa >> 32));
        put32be (b, (uint32_t) mantissa);
    }

    /** An AIFF, or an AIFC when a compression type is given. */
    inline Bytes aiff (uint32_t channels, double rate, uint32_t bits, const std::vector<float>& samples,
                       const char* compression = nullptr)
    {
        const bool isFloat = compression != nullptr && (compression[0] == 'f' || compression[0] == 'F');
        const bool little = compression != nullptr && std::string (compression) == "sowt";
        Bytes data;

        for (auto v : samples)
            for (uint32_t c = 0; c < channels; ++c)
            {
                if (bits == 8)
                    data += (char) (int8_t) std::lround ((c == 0 ? v : 0.0) * 127.0);
                else
                    putSample (data, c == 0 ? v : 0.0, bits, isFloat, ! little);
            }

        Bytes b = "FORM";
        put32be (b, 0);
        b += compression != nullptr ? "AIFC" : "AIFF";
        b += "COMM";
        put32be (b, compression != nullptr ? 22 : 18);
        put16be (b, channels);
        put32be (b, (uint32_t) samples.size());
        put16be (b, bits);
        putExtended (b, rate);

        if (compression != nullptr)
            b += Bytes (compression, 4);

        b += "SSND";
        put32be (b, (uint32_t) data.size() + 8);
        put32be (b, 0);
        put32be (b, 0);
        b += data;
        Bytes size;
        put32be (size, (uint32_t) b.size() - 8);
        b.replace (4, 4, size);
        return b;
    }

    /** FLAC or Ogg Vorbis through JUCE's writers. */
    inline Bytes encoded (juce::AudioFormat& format, const std::vector<float>& samples, double rate, int bits)
    {
        juce::MemoryBlock block;
        {
            std::unique_ptr<juce::AudioFormatWriter> writer (
                format.createWriterFor (new juce::MemoryOutputStream (block, false), rate, 1, bits, {}, 5));

            if (writer == nullptr)
                return {};

            const float* channels[] = { samples.data() };
            writer->writeFromFloatArrays (channels, 1, (int) samples.size());
        }
        return Bytes ((const char*) block.getData(), block.getSize());
    }

    /** The tone in each layout of WAV and AIFF the tool reads (integer and
        float, 8 to 64 bits, mono and with silent channels beside it, both
        byte orders of AIFF), and as FLAC and Ogg Vorbis where JUCE writes
        them.
    */
    inline std::vector<Bytes> goodFiles (const std::vector<float>& tone)
    {
        std::vector<Bytes> files {
            wav ({}, tone),
            wav ({ 3, 1, 2, 44100, 32 }, tone),
            wav ({ 3, 1, 1, 48000, 64 }, tone),
            wav ({ 0xfffe, 1, 1, 96000, 24 }, tone),
            wav ({ 1, 1, 1, 22050, 8 }, tone),
            aiff (1, 44100.0, 16, tone),
            aiff (2, 44100.0, 24, tone),
            aiff (1, 44100.0, 16, tone, "sowt"),
            aiff (1, 44100.0, 32, tone, "fl32"),
        };
#if JUCE_USE_FLAC
        juce::FlacAudioFormat flac;
        files.push_back (encoded (flac, tone, 44100.0, 16));
#endif
#if JUCE_USE_OGGVORBIS
        juce::OggVorbisAudioFormat ogg;
        files.push_back (encoded (ogg, tone, 44100.0, 16));
#endif
        return files;
    }

    /** A recording in any format libsndfile writes (a major format with its
        coding, such as SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III), written
        through a scratch file, since some writers go back to fill in their
        headers. The tone is on the first channel, silence on the others;
        empty when this libsndfile cannot write the format.
    */
    inline Bytes written (int format, const std::vector<float>& samples, int rate, int channels = 1)
    {
        // Named for the process, as CTest may run several tests at once.
        const auto scratch = juce::File (ORVANTA_TEST_OUTPUT_DIR).getChildFile ("written-" + juce::String ((int) getpid()) + ".tmp");
        scratch.getParentDirectory().createDirectory();

        SF_INFO info {};
        info.samplerate = rate;
        info.channels = channels;
        info.format = format;

        if (auto* file = sf_open (scratch.getFullPathName().toRawUTF8(), SFM_WRITE, &info))
        {
            constexpr size_t framesAtOnce = 4096;
            std::vector<float> interleaved (framesAtOnce * (size_t) channels, 0.0f);

            for (size_t done = 0; done < samples.size(); done += framesAtOnce)
            {
                const auto n = std::min (framesAtOnce, samples.size() - done);

                for (size_t i = 0; i < n; ++i)
                    interleaved[i * (size_t) channels] = samples[done + i];

                sf_writef_float (file, interleaved.data(), (sf_count_t) n);
            }

            sf_close (file);
        }
        else
        {
            return {};
        }

        juce::MemoryBlock block;
        scratch.loadFileAsData (block);
        scratch.deleteFile();
        return Bytes ((const char*) block.getData(), block.getSize());
    }

    /** Writes bytes to a file under the test output folder. */
    inline juce::File save (const juce::String& name, const Bytes& bytes)
    {
        auto file = juce::File (ORVANTA_TEST_OUTPUT_DIR).getChildFile (name);
        file.getParentDirectory().createDirectory();
        file.replaceWithData (bytes.data(), bytes.size());
        return file;
    }
}
