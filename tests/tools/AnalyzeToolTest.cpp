// Runs the real orvanta-analyze binary on files written here.

#include "RecordingFiles.h"
#include "ToolOutput.h"
#include "ToolProcess.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

namespace
{
    using namespace RecordingFiles;

    // Each is read by ReadsEveryFormatItKnows.
    const std::string readableFormats = "WAV, AIFF, W64, CAF, FLAC, Ogg Vorbis, Opus, MP3";

    // When parsing fails, a non-fatal failure is recorded with the offending line, and the vector
    // is still returned, so the test's own size checks go on and report too.
    std::vector<ToolOutput::Analysis> analysesOf (const ToolProcess::Result& result)
    {
        std::vector<ToolOutput::Analysis> analyses;
        std::string bad;
        EXPECT_TRUE (ToolOutput::parseAnalyses (result.standardOutput, analyses, bad)) << "bad line: " << bad;
        return analyses;
    }

    // Absolute path as a std::string, the form ToolProcess::run takes.
    std::string path (const juce::File& f) { return f.getFullPathName().toStdString(); }
}

TEST (AnalyzeTool, SettlesOnA440HzSine)
{
    const auto wav = save ("sine-440.wav", RecordingFiles::wav ({ 1, 1, 1, 48000, 24 }, Signals::sine (440.0, 48000.0, 48000)));
    // The analysis count and positions asserted below do not depend on the --block value.
    const auto result = ToolProcess::run ({ path (wav), "--block", "300" });

    ASSERT_EQ (result.exitCode, 0) << result.standardError;
    EXPECT_TRUE (result.standardError.empty()) << result.standardError;
    const auto analyses = analysesOf (result);
    // Integer division: 48000 / 1024 gives 46 full hops. The 896 samples left over after the 46th
    // hop produce no line.
    ASSERT_EQ (analyses.size(), (size_t) (48000 / 1024));

    const auto lines = ToolOutput::split (result.standardOutput, '\n');

    for (size_t i = 0; i < analyses.size(); ++i)
    {
        // For example, i = 0 gives sample 1023 and i = 45 gives sample 47103.
        EXPECT_EQ (analyses[i].sample, (long long) (i + 1) * 1024 - 1) << "newest sample of the window";

        if (analyses[i].hasPitch)
        {
            const auto cents = ToolOutput::split (lines[i + 1], ',')[3];
            // The dot followed by four digits leaves 5 characters from the dot onward. For
            // example, "-0.0123" has its dot at index 2 in 7 characters.
            EXPECT_EQ (cents.size() - cents.find ('.'), 5u) << "four decimals: " << lines[i + 1];
        }

        // After the first zero-padded windows the smoothing needs a few
        // analyses to settle.
        if (i >= 16)
        {
            // i = 16 is the analysis ending at sample 17407, about 0.36 s into the take.
            EXPECT_TRUE (analyses[i].hasPitch);
            EXPECT_EQ (analyses[i].noteNumber, 69);
            EXPECT_NEAR (analyses[i].cents, 0.0, 0.1);
            EXPECT_NEAR (analyses[i].frequencyHz, 440.0, 0.05);
        }
    }
}

TEST (AnalyzeTool, AppliesTheReferenceRule)
{
    // The empty braces give the helper's default WAV layout, read here at 44.1 kHz.
    const auto wav = save ("sine-432.wav", RecordingFiles::wav ({}, Signals::sine (432.0, 44100.0, 44100)));

    // 431.6 becomes 432 under the rule, so the tone reads in tune.
    const auto result = ToolProcess::run ({ path (wav), "--reference", "431.6" });
    ASSERT_EQ (result.exitCode, 0);

    const auto analyses = analysesOf (result);
    ASSERT_FALSE (analyses.empty());
    EXPECT_EQ (analyses.back().noteNumber, 69);
    EXPECT_NEAR (analyses.back().cents, 0.0, 0.2) << "against 440 it would read -31.8 cents";
}

TEST (AnalyzeTool, UnpitchedLinesKeepTheirPlaceWithEmptyFields)
{
    // Tone, silence, tone: the silent analyses must not repeat the tone's cents.
    auto samples = Signals::sine (445.0, 44100.0, 44100);
    // Silences samples 15000 to 29999, so the gap lasts 15000 samples.
    std::fill (samples.begin() + 15000, samples.begin() + 30000, 0.0f);
    const auto wav = save ("tone-gap-tone.wav", RecordingFiles::wav ({}, samples));

    const auto result = ToolProcess::run ({ path (wav) });
    ASSERT_EQ (result.exitCode, 0);
    const auto analyses = analysesOf (result);
    ASSERT_EQ (analyses.size(), (size_t) (44100 / 1024));

    int pitched = 0, silent = 0;

    for (size_t i = 0; i < analyses.size(); ++i)
    {
        EXPECT_EQ (analyses[i].sample, (long long) (i + 1) * 1024 - 1);
        // Each analysis sees the 4096 samples ending at its newest one.
        const auto windowStart = analyses[i].sample + 1 - 4096;

        // Windows lying wholly inside the gap must report no pitch. For example, sample 19455 has
        // its window start at 15360. The silent range runs from i = 18 (sample 19455) to i = 28
        // (sample 29695), so 11 analyses.
        if (windowStart >= 15000 && analyses[i].sample < 30000)
        {
            EXPECT_FALSE (analyses[i].hasPitch) << analyses[i].sample;
            ++silent;
        }
        else if (analyses[i].sample > 8192 && (analyses[i].sample < 15000 || windowStart >= 30000 + 4096))
        {
            EXPECT_TRUE (analyses[i].hasPitch) << analyses[i].sample;
            ++pitched;
        }
    }

    // More than five of each, so neither branch above can pass by checking nothing.
    EXPECT_GT (silent, 5);
    EXPECT_GT (pitched, 5);
}

TEST (AnalyzeTool, ReadsEveryFormatItKnows)
{
    // 24000 samples at 48 kHz, so every case gives 24000 / 1024 = 23 analyses.
    const auto tone = Signals::sine (440.0, 48000.0, 24000, 0.5);

    struct Case
    {
        const char* name;
        Bytes bytes;
    };
    // The first field is the WAV format tag: 1 is PCM, 3 is IEEE float and 0xfffe is
    // WAVE_FORMAT_EXTENSIBLE.
    std::vector<Case> cases {
        { "pcm8.wav", wav ({ 1, 1, 1, 48000, 8 }, tone) },
        { "pcm16.wav", wav ({ 1, 1, 1, 48000, 16 }, tone) },
        { "pcm24.wav", wav ({ 1, 1, 1, 48000, 24 }, tone) },
        { "pcm32.wav", wav ({ 1, 1, 1, 48000, 32 }, tone) },
        { "float32.wav", wav ({ 3, 1, 1, 48000, 32 }, tone) },
        { "float64.wav", wav ({ 3, 1, 1, 48000, 64 }, tone) },
        { "ext-pcm24.wav", wav ({ 0xfffe, 1, 2, 48000, 24 }, tone) },
        { "ext-float.wav", wav ({ 0xfffe, 3, 2, 48000, 32 }, tone) },
        { "ext-double.wav", wav ({ 0xfffe, 3, 1, 48000, 64 }, tone) },
        { "stereo16.wav", wav ({ 1, 1, 2, 48000, 16 }, tone) },
        { "pcm8.aiff", aiff (1, 48000, 8, tone) },
        { "pcm16.aiff", aiff (1, 48000, 16, tone) },
        { "pcm24.aiff", aiff (2, 48000, 24, tone) },
        { "sowt.aifc", aiff (1, 48000, 16, tone, "sowt") },
        { "fl32.aifc", aiff (1, 48000, 32, tone, "fl32") },
        { "fl64.aifc", aiff (1, 48000, 64, tone, "fl64") },
    };

#if JUCE_USE_FLAC
    // FLAC and Ogg Vorbis cases exist only when JUCE is built with those formats.
    juce::FlacAudioFormat flac;
    cases.push_back ({ "take.flac", encoded (flac, tone, 48000.0, 24) });
#endif
#if JUCE_USE_OGGVORBIS
    juce::OggVorbisAudioFormat ogg;
    cases.push_back ({ "take.ogg", encoded (ogg, tone, 48000.0, 16) });
#endif

    const struct
    {
        const char* name;
        int format;
    } writtenByLibsndfile[] {
        { "pcm16.w64", SF_FORMAT_W64 | SF_FORMAT_PCM_16 },
        { "float.w64", SF_FORMAT_W64 | SF_FORMAT_FLOAT },
        { "pcm24.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_24 },
        { "double.caf", SF_FORMAT_CAF | SF_FORMAT_DOUBLE },
        { "alac.caf", SF_FORMAT_CAF | SF_FORMAT_ALAC_16 },
        { "take.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS },
        { "take.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III },
    };

    // libsndfile writes the formats JUCE's writers here do not cover.
    for (const auto& w : writtenByLibsndfile)
        cases.push_back ({ w.name, written (w.format, tone, 48000) });

    // BW64 is RF64 under another mark, one libsndfile's parser does not know.
    const auto rf64 = written (SF_FORMAT_RF64 | SF_FORMAT_PCM_24, tone, 48000);
    cases.push_back ({ "rf64.wav", rf64 });
    // Swaps the leading "RF64" mark for "BW64". An empty result stays empty, because substr(4) on
    // a string shorter than 4 throws; the empty bytes are then caught by ASSERT_FALSE below.
    cases.push_back ({ "bw64.wav", rf64.empty() ? rf64 : "BW64" + rf64.substr (4) });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // An empty byte string means the writer failed for that format.
        ASSERT_FALSE (c.bytes.empty());
        const auto result = ToolProcess::run ({ path (save (juce::String ("formats/") + c.name, c.bytes)) });

        ASSERT_EQ (result.exitCode, 0) << result.standardError;
        EXPECT_TRUE (result.standardError.empty()) << result.standardError;
        const auto analyses = analysesOf (result);
        ASSERT_EQ (analyses.size(), (size_t) (24000 / 1024));

        // The first eight analyses are skipped while the reading settles.
        for (size_t i = 8; i < analyses.size(); ++i)
        {
            EXPECT_EQ (analyses[i].noteNumber, 69);
            EXPECT_NEAR (analyses[i].cents, 0.0, 1.0);
        }
    }
}

TEST (AnalyzeTool, ReadsAPipeToItsEndWhateverLengthItDeclares)
{
    const auto tone = Signals::sine (330.0, 44100.0, 30000);
    const auto whole = wav ({}, tone);
    // Byte offset of the data chunk's 32-bit size field, which each case overwrites.
    const auto sizeAt = wavDataSizeOffset (whole);
    // 30000 / 1024 gives 29 analyses from the whole take.
    const auto expectedAnalyses = (size_t) (30000 / 1024);

    struct Case
    {
        const char* name;
        uint32_t declaredBytes;
        size_t analyses;
        bool mentionsShortfall;
    };
    // The true length of 60000 bytes is 30000 samples of 2 bytes each. Zero, 0xffffffff, sox's
    // placeholder and an overstated size are all read to the end of the pipe. Only the overstated
    // 90000 draws a "claims" note on standard error. A declared 20480 bytes, 10240 samples, cuts
    // the read short at 10 analyses.
    const Case cases[] {
        { "true length", 60000, expectedAnalyses, false },
        { "zero", 0, expectedAnalyses, false },
        { "0xffffffff", 0xffffffff, expectedAnalyses, false },
        { "sox's placeholder", 0x7ffff000, expectedAnalyses, false },
        { "more than it carries", 90000, expectedAnalyses, true },
        { "less than it carries", 20480, 10, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto bytes = whole;
        // Writes the size as four little-endian bytes at that offset.
        set32le (bytes, sizeAt, c.declaredBytes);
        // "-" makes the tool read the bytes given here from its standard input.
        const auto result = ToolProcess::run ({ "-" }, bytes);

        ASSERT_EQ (result.exitCode, 0) << result.standardError;
        EXPECT_EQ (analysesOf (result).size(), c.analyses);
        EXPECT_EQ (result.standardError.find ("claims") != std::string::npos, c.mentionsShortfall) << result.standardError;
    }
}

TEST (AnalyzeTool, RefusesWhatAPipeCannotCarry)
{
    const auto tone = Signals::sine (330.0, 44100.0, 8000);

    struct Case
    {
        const char* name;
        Bytes bytes;
        const char* says;
    };
    // "too short" carries only 1000 samples, and the error names that count.
    std::vector<Case> cases {
        { "text", "just some words, not audio", "not a WAV or AIFF stream" },
        { "nothing", "", "not a WAV or AIFF stream" },
        { "too short", wav ({}, Signals::sine (330.0, 44100.0, 1000)), "1000 samples" },
    };
#if JUCE_USE_FLAC
    juce::FlacAudioFormat flac;
    cases.push_back ({ "FLAC", encoded (flac, tone, 44100.0, 16), "other formats can be read from a file" });
#endif
    // MP3 is written by libsndfile and is always present, unlike the FLAC case above.
    cases.push_back ({ "MP3", written (SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, tone, 44100),
                       "other formats can be read from a file" });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto result = ToolProcess::run ({ "-" }, c.bytes);
        // Every refusal exits with status 2 and writes nothing to standard output.
        EXPECT_EQ (result.exitCode, 2);
        EXPECT_TRUE (result.standardOutput.empty());
        EXPECT_NE (result.standardError.find (c.says), std::string::npos) << result.standardError;
    }
}

TEST (AnalyzeTool, APipeReadsAsTheFileDoes)
{
    // From a pipe the audio after the checked header is decoded as raw
    // samples of the layout the check found; from a file libsndfile parses
    // the header itself. Both must give the same lines, to the last digit.
    const auto tone = Signals::sine (440.0, 48000.0, 24000, 0.5);

    struct Case
    {
        const char* name;
        Bytes bytes;
    };
    const Case cases[] {
        { "pcm8.wav", wav ({ 1, 1, 1, 48000, 8 }, tone) },
        { "pcm24.wav", wav ({ 1, 1, 1, 48000, 24 }, tone) },
        { "pcm32.wav", wav ({ 1, 1, 1, 48000, 32 }, tone) },
        { "float64.wav", wav ({ 3, 1, 1, 48000, 64 }, tone) },
        { "ext-pcm24-stereo.wav", wav ({ 0xfffe, 1, 2, 48000, 24 }, tone) },
        { "rf64.wav", written (SF_FORMAT_RF64 | SF_FORMAT_PCM_16, tone, 48000) },
        { "pcm8.aiff", aiff (1, 48000, 8, tone) },
        { "pcm16-stereo.aiff", aiff (2, 48000, 16, tone) },
        { "sowt.aifc", aiff (1, 48000, 16, tone, "sowt") },
        { "fl32.aifc", aiff (1, 48000, 32, tone, "fl32") },
        { "fl64.aifc", aiff (1, 48000, 64, tone, "fl64") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_FALSE (c.bytes.empty());
        const auto fromFile = ToolProcess::run ({ path (save (juce::String ("pipe-and-file/") + c.name, c.bytes)) });
        const auto fromPipe = ToolProcess::run ({ "-" }, c.bytes);

        ASSERT_EQ (fromFile.exitCode, 0) << fromFile.standardError;
        ASSERT_EQ (fromPipe.exitCode, 0) << fromPipe.standardError;
        EXPECT_TRUE (fromPipe.standardError.empty()) << fromPipe.standardError;
        EXPECT_EQ (analysesOf (fromPipe).size(), (size_t) (24000 / 1024));
        // Whole outputs are compared as strings, so every line and digit must match.
        EXPECT_EQ (fromPipe.standardOutput, fromFile.standardOutput);
    }
}

TEST (AnalyzeTool, StandardInputFromAFileReadsAsThatFile)
{
    // `orvanta-analyze - < take.flac`: a file behind standard input can be
    // parsed from its start, so every format reads, not only a stream's.
    const auto tone = Signals::sine (440.0, 48000.0, 24000, 0.5);

    struct Case
    {
        const char* name;
        Bytes bytes;
    };
    const Case cases[] {
        { "take.flac", written (SF_FORMAT_FLAC | SF_FORMAT_PCM_16, tone, 48000) },
        { "take.mp3", written (SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, tone, 48000) },
        { "take.caf", written (SF_FORMAT_CAF | SF_FORMAT_PCM_16, tone, 48000) },
        { "take.wav", wav ({ 1, 1, 1, 48000, 16 }, tone) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_FALSE (c.bytes.empty());
        const auto file = path (save (juce::String ("redirected/") + c.name, c.bytes));
        const auto byName = ToolProcess::run ({ file });
        // The same file is given as standard input, with "-" as the argument.
        const auto redirected = ToolProcess::runReading ({ "-" }, file);

        ASSERT_EQ (redirected.exitCode, 0) << redirected.standardError;
        EXPECT_TRUE (redirected.standardError.empty()) << redirected.standardError;
        EXPECT_EQ (analysesOf (redirected).size(), (size_t) (24000 / 1024));
        EXPECT_EQ (redirected.standardOutput, byName.standardOutput);
    }
}

TEST (AnalyzeTool, NamesWhatItDoesNotRead)
{
    const auto tone = Signals::sine (440.0, 44100.0, 8000);

    // What a phone's recorder writes: an MP4 box of type "ftyp", then the
    // AAC frames in an "mdat" box.
    Bytes m4a;
    // The ftyp box is 24 bytes: a 4-byte size, "ftyp", "M4A ", a 4-byte zero and "M4A isom".
    put32be (m4a, 24);
    m4a += "ftypM4A ";
    put32be (m4a, 0);
    m4a += "M4A isom";
    // The mdat size of 4008 covers its own 8-byte size and type plus 4000 bytes of filler.
    put32be (m4a, 4008);
    m4a += "mdat" + Bytes (4000, '\x21');

    struct Case
    {
        const char* name;
        Bytes bytes;
        const char* says;
    };
    const Case cases[] {
        { "take.m4a", m4a, "an MP4 or M4A file (AAC)" },
        // libsndfile reads these; a damaged file may look like one.
        { "take.au", written (SF_FORMAT_AU | SF_FORMAT_PCM_16, tone, 44100), "AU (Sun/NeXT) is not a format this tool reads" },
        { "ulaw.caf", written (SF_FORMAT_CAF | SF_FORMAT_ULAW, tone, 44100), "CAF (Apple Core Audio File) in U-Law" },
        { "gsm.w64", written (SF_FORMAT_W64 | SF_FORMAT_GSM610, tone, 44100), "W64 (SoundFoundry WAVE 64) in GSM 6.10" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_FALSE (c.bytes.empty());
        const auto result = ToolProcess::run ({ path (save (juce::String ("unread/") + c.name, c.bytes)) });

        EXPECT_EQ (result.exitCode, 2);
        EXPECT_TRUE (result.standardOutput.empty());
        // The error is a single line.
        EXPECT_EQ (std::count (result.standardError.begin(), result.standardError.end(), '\n'), 1) << result.standardError;
        EXPECT_NE (result.standardError.find (c.says), std::string::npos) << result.standardError;
        // The message ends by listing the same readable formats the help text names.
        EXPECT_NE (result.standardError.find ("it reads " + readableFormats), std::string::npos) << result.standardError;
    }

    const auto m4aResult = ToolProcess::run ({ path (save ("unread/phone.m4a", m4a)) });
    // For an MP4 or M4A file, the message also shows how to convert it through ffmpeg into the
    // tool's pipe.
    EXPECT_NE (m4aResult.standardError.find ("ffmpeg -i FILE -f wav - | orvanta-analyze -"), std::string::npos)
        << m4aResult.standardError;
}

TEST (AnalyzeTool, BadInputPrintsNothingAndExitsWithTwo)
{
    const auto dir = juce::File (ORVANTA_TEST_OUTPUT_DIR);
    // The directory exists, so "missing.wav" fails only because the file is absent.
    dir.createDirectory();

    const auto notAudio = save ("not-audio.wav", "this is not a RIFF file");
    const auto empty = save ("empty.wav", "");
    const auto silentWav = save ("no-samples.wav", wav ({}, {}));
    const auto goodWav = path (save ("short.wav", wav ({}, Signals::sine (440.0, 44100.0, 2048))));

    // The cases cover no arguments, a missing file, a file that is not RIFF, an empty file, and a
    // WAV without samples. They also cover a zero, fractional or absent block size, a non-numeric
    // reference, an unknown option and two input files.
    const std::vector<std::string> cases[] = {
        {},
        { path (dir.getChildFile ("missing.wav")) },
        { path (notAudio) },
        { path (empty) },
        { path (silentWav) },
        { goodWav, "--block", "0" },
        { goodWav, "--block", "12.5" },
        { goodWav, "--block" },
        { goodWav, "--reference", "A4" },
        { goodWav, "--speed", "2" },
        { goodWav, goodWav },
    };

    for (const auto& args : cases)
    {
        const auto result = ToolProcess::run (args);
        // Failures are labelled with the last argument, or with "(no arguments)".
        EXPECT_EQ (result.exitCode, 2) << (args.empty() ? "(no arguments)" : args.back());
        EXPECT_TRUE (result.standardOutput.empty()) << (args.empty() ? "(no arguments)" : args.back());
        EXPECT_EQ (std::count (result.standardError.begin(), result.standardError.end(), '\n'), 1) << result.standardError;
    }
}

TEST (AnalyzeTool, HelpAndVersion)
{
    const auto help = ToolProcess::run ({ "--help" });
    EXPECT_EQ (help.exitCode, 0);

    // The help must show both output layouts: the per-analysis CSV header and the --notes one.
    for (const char* part : { "usage: orvanta-analyze", "sample,hasPitch,noteNumber,cents,frequencyHz",
                              "start,end,note,cents,spread", "--notes", "--reference", "--block", "Exit status" })
        EXPECT_NE (help.standardOutput.find (part), std::string::npos) << part;

    EXPECT_NE (help.standardOutput.find ("FILE is a recording (" + readableFormats + ")"), std::string::npos)
        << help.standardOutput;

    const auto version = ToolProcess::run ({ "--version" });
    EXPECT_EQ (version.exitCode, 0);
    // The version line is exactly the tool's name, the project version and a newline.
    EXPECT_EQ (version.standardOutput, std::string ("orvanta-analyze ") + ORVANTA_PROJECT_VERSION + "\n");
}
