// Runs the real orvanta-analyze binary on files written here.

#include "support/Signals.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
    struct ToolResult
    {
        int exitCode = -1;
        juce::String standardOutput;
    };

    ToolResult runAnalyzer (const juce::StringArray& arguments)
    {
        // stdout alone: the tool's error lines go to stderr, which stays out.
        juce::StringArray command { ORVANTA_ANALYZE_PATH };
        command.addArray (arguments);

        juce::ChildProcess process;
        EXPECT_TRUE (process.start (command, juce::ChildProcess::wantStdOut));

        ToolResult result;
        result.standardOutput = process.readAllProcessOutput();
        EXPECT_TRUE (process.waitForProcessToFinish (30000));
        result.exitCode = (int) process.getExitCode();
        return result;
    }

    juce::File writeWav (const juce::String& name, const std::vector<float>& samples, double sampleRate)
    {
        auto file = juce::File (ORVANTA_TEST_OUTPUT_DIR).getChildFile (name);
        file.getParentDirectory().createDirectory();
        file.deleteFile();

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (file), sampleRate, 1, 24, {}, 0));
        EXPECT_NE (writer, nullptr);

        const float* channels[] = { samples.data() };
        writer->writeFromFloatArrays (channels, 1, (int) samples.size());
        return file;
    }
}

TEST (AnalyzeTool, SettlesOnA440HzSine)
{
    const auto wav = writeWav ("sine-440.wav", Signals::sine (440.0, 48000.0, 48000), 48000.0);
    const auto result = runAnalyzer ({ wav.getFullPathName(), "--block", "300" });

    ASSERT_EQ (result.exitCode, 0);

    auto lines = juce::StringArray::fromLines (result.standardOutput.trim());
    ASSERT_EQ (lines[0], "sample,hasPitch,noteNumber,cents,frequencyHz");
    lines.remove (0);
    ASSERT_EQ (lines.size(), 48000 / 1024);

    for (int i = 0; i < lines.size(); ++i)
    {
        const auto fields = juce::StringArray::fromTokens (lines[i], ",", {});
        ASSERT_EQ (fields.size(), 5) << lines[i];
        EXPECT_EQ (fields[0].getLargeIntValue(), (juce::int64) (i + 1) * 1024 - 1) << "newest sample of the window";
        EXPECT_EQ (fields[3].fromFirstOccurrenceOf (".", false, false).length(), 4) << "four decimals";

        // After the first zero-padded windows the smoothing needs a few
        // analyses to settle.
        if (i >= 16)
        {
            EXPECT_EQ (fields[1], "1");
            EXPECT_EQ (fields[2], "69");
            EXPECT_NEAR (fields[3].getDoubleValue(), 0.0, 0.1);
            EXPECT_NEAR (fields[4].getDoubleValue(), 440.0, 0.05);
        }
    }
}

TEST (AnalyzeTool, AppliesTheReferenceRule)
{
    const auto wav = writeWav ("sine-432.wav", Signals::sine (432.0, 44100.0, 44100), 44100.0);

    // 431.6 becomes 432 under the rule, so the tone reads in tune.
    const auto result = runAnalyzer ({ wav.getFullPathName(), "--reference", "431.6" });
    ASSERT_EQ (result.exitCode, 0);

    const auto lines = juce::StringArray::fromLines (result.standardOutput.trim());
    const auto last = juce::StringArray::fromTokens (lines[lines.size() - 1], ",", {});
    EXPECT_EQ (last[2], "69");
    EXPECT_NEAR (last[3].getDoubleValue(), 0.0, 0.2) << "against 440 it would read -31.8 cents";
}

TEST (AnalyzeTool, BadInputPrintsNothingAndExitsWithTwo)
{
    const auto dir = juce::File (ORVANTA_TEST_OUTPUT_DIR);
    dir.createDirectory();

    const auto notAudio = dir.getChildFile ("not-audio.wav");
    notAudio.replaceWithText ("this is not a RIFF file");

    const auto empty = dir.getChildFile ("empty.wav");
    empty.replaceWithData (nullptr, 0);

    const auto silentWav = writeWav ("no-samples.wav", {}, 44100.0);
    const auto goodWav = writeWav ("short.wav", Signals::sine (440.0, 44100.0, 2048), 44100.0);

    const juce::StringArray cases[] = {
        {},
        { dir.getChildFile ("missing.wav").getFullPathName() },
        { notAudio.getFullPathName() },
        { empty.getFullPathName() },
        { silentWav.getFullPathName() },
        { goodWav.getFullPathName(), "--block", "0" },
        { goodWav.getFullPathName(), "--block", "12.5" },
        { goodWav.getFullPathName(), "--block" },
        { goodWav.getFullPathName(), "--reference", "A4" },
        { goodWav.getFullPathName(), "--speed", "2" },
    };

    for (const auto& args : cases)
    {
        const auto result = runAnalyzer (args);
        EXPECT_EQ (result.exitCode, 2) << args.joinIntoString (" ");
        EXPECT_TRUE (result.standardOutput.isEmpty()) << args.joinIntoString (" ");
    }
}
