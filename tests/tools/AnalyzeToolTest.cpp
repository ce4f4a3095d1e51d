// Runs the real orvanta-analyze binary on files written here.

#include "RecordingFiles.h"
#include "ToolOutput.h"
#include "ToolProcess.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

namespace
{
    using namespace RecordingFiles;

    std::vector<ToolOutput::Analysis> analysesOf (const ToolProcess::Result& result)
    {
        std::vector<ToolOutput::Analysis> analyses;
        std::string bad;
        EXPECT_TRUE (ToolOutput::parseAnalyses (result.standardOutput, analyses, bad)) << "bad line: " << bad;
        return analyses;
    }

    std::string path (const juce::File& f) { return f.getFullPathName().toStdString(); }
}

TEST (AnalyzeTool, SettlesOnA440HzSine)
{
    const auto wav = save ("sine-440.wav", RecordingFiles::wav ({ 1, 1, 1, 48000, 24 }, Signals::sine (440.0, 48000.0, 48000)));
    const auto result = ToolProcess::run ({ path (wav), "--block", "300" });

    ASSERT_EQ (result.exitCode, 0) << result.standardError;
    EXPECT_TRUE (result.standardError.empty()) << result.standardError;
    const auto analyses = analysesOf (result);
    ASSERT_EQ (analyses.size(), (size_t) (48000 / 1024));

    const auto lines = ToolOutput::split (result.standardOutput, '\n');

    for (size_t i = 0; i < analyses.size(); ++i)
    {
        EXPECT_EQ (analyses[i].sample, (long long) (i + 1) * 1024 - 1) << "newest sample of the window";

        if (analyses[i].hasPitch)
        {
            const auto cents = ToolOutput::split (lines[i + 1], ',')[3];
            EXPECT_EQ (cents.size() - cents.find ('.'), 5u) << "four decimals: " << lines[i + 1];
        }

        // After the first zero-padded windows the smoothing needs a few
        // analyses to settle.
        if (i >= 16)
        {
            EXPECT_TRUE (analyses[i].hasPitch);
            EXPECT_EQ (analyses[i].noteNumber, 69);
            EXPECT_NEAR (analyses[i].cents, 0.0, 0.1);
            EXPECT_NEAR (analyses[i].frequencyHz, 440.0, 0.05);
        }
    }
}

TEST (AnalyzeTool, AppliesTheReferenceRule)
{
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
        const auto windowStart = analyses[i].sample + 1 - 4096;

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

    EXPECT_GT (silent, 5);
    EXPECT_GT (pitched, 5);
}

TEST (AnalyzeTool, ReadsEveryFormatItKnows)
{
    const auto tone = Signals::sine (440.0, 48000.0, 24000, 0.5);

    struct Case
    {
        const char* name;
        Bytes bytes;
    };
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
    juce::FlacAudioFormat flac;
    cases.push_back ({ "take.flac", encoded (flac, tone, 48000.0, 24) });
#endif
#if JUCE_USE_OGGVORBIS
    juce::OggVorbisAudioFormat ogg;
    cases.push_back ({ "take.ogg", encoded (ogg, tone, 48000.0, 16) });
#endif

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_FALSE (c.bytes.empty());
        const auto result = ToolProcess::run ({ path (save (juce::String ("formats/") + c.name, c.bytes)) });

        ASSERT_EQ (result.exitCode, 0) << result.standardError;
        EXPECT_TRUE (result.standardError.empty()) << result.standardError;
        const auto analyses = analysesOf (result);
        ASSERT_EQ (analyses.size(), (size_t) (24000 / 1024));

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
    const auto sizeAt = wavDataSizeOffset (whole);
    const auto expectedAnalyses = (size_t) (30000 / 1024);

    struct Case
    {
        const char* name;
        uint32_t declaredBytes;
        size_t analyses;
        bool mentionsShortfall;
    };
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
        set32le (bytes, sizeAt, c.declaredBytes);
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
    std::vector<Case> cases {
        { "text", "just some words, not audio", "not a WAV or AIFF stream" },
        { "nothing", "", "not a WAV or AIFF stream" },
        { "too short", wav ({}, Signals::sine (330.0, 44100.0, 1000)), "1000 samples" },
    };
#if JUCE_USE_FLAC
    juce::FlacAudioFormat flac;
    cases.push_back ({ "FLAC", encoded (flac, tone, 44100.0, 16), "other formats can be read from a file" });
#endif

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto result = ToolProcess::run ({ "-" }, c.bytes);
        EXPECT_EQ (result.exitCode, 2);
        EXPECT_TRUE (result.standardOutput.empty());
        EXPECT_NE (result.standardError.find (c.says), std::string::npos) << result.standardError;
    }
}

TEST (AnalyzeTool, BadInputPrintsNothingAndExitsWithTwo)
{
    const auto dir = juce::File (ORVANTA_TEST_OUTPUT_DIR);
    dir.createDirectory();

    const auto notAudio = save ("not-audio.wav", "this is not a RIFF file");
    const auto empty = save ("empty.wav", "");
    const auto silentWav = save ("no-samples.wav", wav ({}, {}));
    const auto goodWav = path (save ("short.wav", wav ({}, Signals::sine (440.0, 44100.0, 2048))));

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
        EXPECT_EQ (result.exitCode, 2) << (args.empty() ? "(no arguments)" : args.back());
        EXPECT_TRUE (result.standardOutput.empty()) << (args.empty() ? "(no arguments)" : args.back());
        EXPECT_EQ (std::count (result.standardError.begin(), result.standardError.end(), '\n'), 1) << result.standardError;
    }
}

TEST (AnalyzeTool, HelpAndVersion)
{
    const auto help = ToolProcess::run ({ "--help" });
    EXPECT_EQ (help.exitCode, 0);

    for (const char* part : { "usage: orvanta-analyze", "sample,hasPitch,noteNumber,cents,frequencyHz",
                              "start,end,note,cents,spread", "--notes", "--reference", "--block", "Exit status" })
        EXPECT_NE (help.standardOutput.find (part), std::string::npos) << part;

    const auto version = ToolProcess::run ({ "--version" });
    EXPECT_EQ (version.exitCode, 0);
    EXPECT_EQ (version.standardOutput, std::string ("orvanta-analyze ") + ORVANTA_PROJECT_VERSION + "\n");
}
