/*
 * Builds the starting inputs for each fuzz target, encoded in the byte layout that target decodes.
 * Recordings are prefixed with a selector byte and a reference byte, states are raw four-byte
 * floats, processBlock feeds follow the field order of ProcessBlockTarget, and settings are
 * PropertiesFile-style XML. The seeds mix good cases with truncated, malformed, boundary and
 * non-finite values, so fuzzing starts near the edges of each check. forTarget picks the set by
 * target name.
 */
#include "SeedCorpus.h"

#include "HostileHeaders.h"
#include "RecordingFiles.h"
#include "support/Signals.h"

#include "QuillmarkAudioProcessor.h"
#include "TunerSettings.h"

#include <cmath>
#include <limits>

namespace
{
    using Bytes = std::string;
    using namespace RecordingFiles;

    //==============================================================================
    // The recording target: a byte for the way in and the block size, a byte
    // for the reference, then the file.
    constexpr char fromFile = 0, fromPipe = 1, referenceOf440 = 30;

    std::vector<Bytes> recordings()
    {
        // Short, so that the fuzzer spends its time on headers rather than on
        // decoding; long enough for a few analyses and a held note.
        const auto tone = Signals::sine (330.0, 44100.0, 6000, 0.6);
        // Four more containers are appended after goodFiles. The Ogg/Opus one is written at 48000
        // Hz because Opus does not encode at 44100 Hz; the rest are written at the tone's own
        // rate.
        auto good = goodFiles (tone);

        // And the containers that libsndfile parses without a check of ours.
        for (auto format : { SF_FORMAT_W64 | SF_FORMAT_PCM_16, SF_FORMAT_CAF | SF_FORMAT_FLOAT,
                             SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, SF_FORMAT_OGG | SF_FORMAT_OPUS })
            good.push_back (written (format, tone, (format & SF_FORMAT_TYPEMASK) == SF_FORMAT_OGG ? 48000 : 44100));

        std::vector<Bytes> seeds;

        for (const auto& file : good)
        {
            if (file.empty())
                continue; // a format this libsndfile does not write

            // Selector byte 0 means a file at block index 0, which is 512. WAV and AIFF files also
            // get a pipe seed with selector fromPipe | 2 = 3: bit 0 chooses the pipe and 3 >> 1 =
            // 1 picks block size 1.
            seeds.push_back (Bytes { fromFile, referenceOf440 } + file);

            // WAV and AIFF, the formats a pipe may carry, at the smallest
            // block too.
            if (file.rfind ("RIFF", 0) == 0 || file.rfind ("FORM", 0) == 0)
                seeds.push_back (Bytes { (char) (fromPipe | 2), referenceOf440 } + file);
        }

        // Hostile headers are fed only through the file path.
        for (const auto& c : HostileHeaders::cases())
            seeds.push_back (Bytes { fromFile, referenceOf440 } + c.bytes);

        return seeds;
    }

    //==============================================================================
    Bytes floatBytes (float f)
    {
        juce::MemoryBlock block;
        // The stream is a temporary, so it is finished with block before the next line reads it;
        // JUCE's writeFloat writes four little-endian bytes, which readFloat in the state check
        // reads back.
        juce::MemoryOutputStream (block, false).writeFloat (f);
        return Bytes ((const char*) block.getData(), block.getSize());
    }

    std::vector<Bytes> states()
    {
        // These are wrong sizes: empty, one byte, three bytes, and two floats making eight bytes.
        std::vector<Bytes> seeds { {}, Bytes (1, '\x43'), Bytes (3, '\x43'), floatBytes (440.0f) + floatBytes (415.0f) };

        // The values cover the two ends of the range, halves just inside and just outside it,
        // zero, a negative, a huge value, a float denormal, NaN and both infinities.
        for (auto hz : { 440.0f, 410.0f, 480.0f, 432.5f, 433.5f, 409.5f, 480.5f, 0.0f, -440.0f, 1.0e30f, 1.0e-40f,
                         std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity() })
            seeds.push_back (floatBytes (hz));

        return seeds;
    }

    //==============================================================================
    // The processBlock target: see ProcessBlockTarget.cpp for the layout.
    struct Feed
    {
        double rate = 44100.0;
        // When set, the rate is written as its raw bit pattern and decoded by anyDouble, NaN
        // included.
        bool anyRate = false; // the rate as a raw double
        int channels = 1;
        int maximumBlock = 512;
        int analyses = 4;
        std::vector<int> blockSizes { 512 };
    };

    // Each field is written so that ProcessBlockTarget's decoding gives it back. Rate byte 0 (0 %
    // 8 == 0) selects a raw double; byte 1 selects thousandths of a hertz above 8000, so 44100 is
    // written as 36100000, which the modulo leaves unchanged.
    Bytes feedBytes (const Feed& f, const std::vector<float>& samples)
    {
        Bytes b;

        if (f.anyRate)
        {
            b += '\0';
            uint64_t bits;
            std::memcpy (&bits, &f.rate, sizeof (bits));
            put32le (b, (uint32_t) bits);
            put32le (b, (uint32_t) (bits >> 32));
        }
        else
        {
            b += '\1';
            put32le (b, (uint32_t) std::llround ((f.rate - 8000.0) * 1000.0));
        }

        // The target adds 1 back: channels 1 + byte % 2, maximum block 1 + u16 % 8192, so 512 is
        // written as 511.
        b += (char) (f.channels - 1);
        put16le (b, (uint32_t) (f.maximumBlock - 1));
        b += referenceOf440;
        // The target decodes this as 1 + byte % 8 analysis hops to feed.
        b += (char) (f.analyses - 1);
        b += (char) (f.blockSizes.size() - 1);

        // The target keeps each size modulo maximumBlock + 1, so sizes up to maximumBlock, 0
        // included, arrive unchanged.
        for (auto n : f.blockSizes)
            put16le (b, (uint32_t) n);

        // The samples are appended in the host's float byte order, which the target copies
        // straight back with memcpy.
        b.append ((const char*) samples.data(), samples.size() * sizeof (float));
        return b;
    }

    std::vector<Bytes> feeds()
    {
        const auto inf = std::numeric_limits<float>::infinity();
        const auto nan = std::numeric_limits<float>::quiet_NaN();
        // The target indexes the pool modulo its size, so whole periods make the repeated tone
        // continuous for one channel.
        const auto tone = Signals::sine (441.0, 44100.0, 1000, 0.5); // ten whole periods
        const std::vector<float> square { 1.0f, 1.0f, -1.0f, -1.0f };

        const Feed plain;
        // 48 kHz stereo, whose samples are read from the pool interleaved, with block sizes of
        // one, empty, odd, full and small.
        const Feed odd { 48000.0, false, 2, 4096, 6, { 1, 0, 1023, 4096, 17 } };
        const Feed slowest { 8000.0, false, 1, 64, 3, { 64, 63 } };
        // 8000 Hz and 768000 Hz are the two ends of the range sampleRateFrom produces (8000 +
        // 760000000 / 1000), and 8192 is the target's largest block.
        const Feed fastest { 768000.0, false, 1, 8192, 8, { 8192 } };

        // An empty sample list leaves the target a pool of one zero. The aggregates written as a
        // rate and true set anyRate, and the other fields keep their defaults.
        return {
            feedBytes (plain, tone),
            feedBytes (odd, tone),
            feedBytes (slowest, Signals::sine (110.0, 8000.0, 800, 0.5)),
            feedBytes (fastest, Signals::sine (768.0, 768000.0, 2000, 0.5)),
            feedBytes (plain, { nan, 0.5f, -0.5f }),
            feedBytes (plain, { inf, -inf, 0.25f }),
            feedBytes (plain, { 1.0e-40f, -1.0e-42f }),
            feedBytes (plain, { 1.0e30f, -1.0e30f }),
            feedBytes (plain, { 3.0e38f, -3.0e38f, 1.0f }),
            feedBytes (plain, square),
            feedBytes (plain, { 0.7f }),
            feedBytes (plain, {}),
            feedBytes ({ 0.0, true }, tone),
            feedBytes ({ std::numeric_limits<double>::quiet_NaN(), true }, tone),
            feedBytes ({ -44100.0, true }, tone),
            feedBytes ({ 1.0e12, true }, tone),
        };
    }

    //==============================================================================
    Bytes settingsFile (const juce::String& values)
    {
        // Wraps the given VALUE lines in the XML declaration and PROPERTIES element that
        // PropertiesFile reads.
        return ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n" + values + "</PROPERTIES>\n").toStdString();
    }

    juce::String value (const juce::String& name, const juce::String& val)
    {
        // Neither name nor val is escaped, so seeds can carry entity text such as &lt; as it is
        // written.
        return "  <VALUE name=\"" + name + "\" val=\"" + val + "\"/>\n";
    }

    std::vector<Bytes> settings()
    {
        namespace Keys = TunerSettings::Keys;

        juce::MemoryBlock state;
        QuillmarkAudioProcessor().getStateInformation (state);
        // JUCE's toBase64Encoding writes the byte count, a dot and then the data, which is the
        // form the settings target compares against the decoded size.
        const auto goodState = state.toBase64Encoding();

        const juce::String deviceSetup = "  <VALUE name=\"audioSetup\">\n    <DEVICESETUP deviceType=\"JACK\" audioOutputDeviceName=\"system\""
                                         " audioInputDeviceName=\"system\" audioDeviceRate=\"48000.0\" audioDeviceBufSize=\"512\"/>\n  </VALUE>\n";
        const juce::String emptySetup = "  <VALUE name=\"audioSetup\">\n    <DEVICESETUP deviceType=\"ALSA\"/>\n  </VALUE>\n";
        const auto position = value (Keys::windowX, "120") + value (Keys::windowY, "80");
        // whole is a complete, good file: device set-up, mute off, a real state and a window
        // position.
        const auto whole = settingsFile (deviceSetup + value (Keys::shouldMuteInput, "0") + value (Keys::filterState, goodState) + position);

        // The rest are damaged variants: the good file cut in half, an empty set-up, bad mute
        // values, filterState texts with a huge, negative or empty count, a stray '/' or a second
        // copy of the key, entity text, an element in place of val, VALUE tags with no name or an
        // empty name, a foreign tag, text that is not XML, and an empty file.
        return {
            whole,
            whole.substr (0, whole.size() / 2),
            settingsFile (emptySetup + value (Keys::shouldMuteInput, "1") + value (Keys::filterState, goodState)),
            settingsFile (value (Keys::audioSetup, "") + value (Keys::shouldMuteInput, "true")),
            settingsFile (value (Keys::filterState, "99999999.AAAA") + value (Keys::shouldMuteInput, "")),
            settingsFile (value (Keys::filterState, "-4.AAAAAA") + value (Keys::filterState, "4.")),
            settingsFile (value (Keys::filterState, "4.A/AAAA") + value (Keys::filterState, "3.AAAA")),
            settingsFile (value (Keys::filterState, "&lt;x/&gt;") + value (Keys::shouldMuteInput, "&lt;a/&gt;")),
            settingsFile ("  <VALUE name=\"shouldMuteInput\"><b/></VALUE>\n" + position),
            settingsFile ("  <VALUE val=\"1\"/>\n  <VALUE name=\"\" val=\"1\"/>\n  <OTHER name=\"filterState\" val=\"1\"/>\n"),
            "not XML at all",
            "",
        };
    }
}

// The names match those in FuzzTargets::all. An unknown name gets an empty list, which the replay
// test fails on.
std::vector<std::string> SeedCorpus::forTarget (const std::string& targetName)
{
    if (targetName == "recording")
        return recordings();

    if (targetName == "state")
        return states();

    if (targetName == "process-block")
        return feeds();

    if (targetName == "settings")
        return settings();

    return {};
}
