// --notes on generated takes, through the real tool.

#include "RecordingFiles.h"
#include "ToolOutput.h"
#include "ToolProcess.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
    constexpr double rate = 44100.0;
    constexpr double twoPi = 6.283185307179586476925286766559;

    double noteHz (double midiNote) { return 440.0 * std::pow (2.0, (midiNote - 69.0) / 12.0); }

    /** A take whose pitch follows a function of time (a fractional MIDI note,
        or below 0 for silence), with a continuous phase.
    */
    std::vector<float> take (double seconds, const std::function<double (double)>& noteAt)
    {
        std::vector<float> samples ((size_t) (seconds * rate));
        double phase = 0.0;

        for (size_t i = 0; i < samples.size(); ++i)
        {
            const auto note = noteAt ((double) i / rate);

            if (note < 0.0)
            {
                phase = 0.0;
                continue;
            }

            phase += twoPi * noteHz (note) / rate;
            samples[i] = (float) (0.5 * std::sin (phase));
        }

        return samples;
    }

    struct Expected
    {
        const char* name;
        double start;
        double end;
        double cents;
        double spreadMin;
        double spreadMax;
    };

    void checkNotes (const char* fileName, const std::vector<float>& samples, const std::vector<Expected>& expected)
    {
        SCOPED_TRACE (fileName);
        const auto file = RecordingFiles::save (juce::String ("notes/") + fileName,
                                                RecordingFiles::wav ({}, samples));
        const auto result = ToolProcess::run ({ file.getFullPathName().toStdString(), "--notes" });
        ASSERT_EQ (result.exitCode, 0) << result.standardError;

        std::vector<ToolOutput::Note> notes;
        std::string bad;
        ASSERT_TRUE (ToolOutput::parseNotes (result.standardOutput, notes, bad)) << bad;
        ASSERT_EQ (notes.size(), expected.size()) << result.standardOutput;

        // An analysis sees the 4096 samples before it, and the smoothing
        // glides into a new note, so a note is heard from up to 0.2 s after
        // it starts to about 0.1 s after it ends.
        constexpr double startLag = 0.2;
        constexpr double lag = 4096.0 / rate + 0.03;

        for (size_t i = 0; i < notes.size(); ++i)
        {
            SCOPED_TRACE (result.standardOutput);
            EXPECT_EQ (notes[i].name, expected[i].name);
            EXPECT_GE (notes[i].start, expected[i].start);
            EXPECT_LE (notes[i].start, expected[i].start + startLag);
            EXPECT_GE (notes[i].end, expected[i].end - lag);
            EXPECT_LE (notes[i].end, expected[i].end + lag);
            EXPECT_NEAR (notes[i].cents, expected[i].cents, 3.0);
            EXPECT_GE (notes[i].spread, expected[i].spreadMin);
            EXPECT_LE (notes[i].spread, expected[i].spreadMax);
        }
    }
}

TEST (AnalyzeToolNotes, AScaleGivesOneNotePerStep)
{
    const int scale[] { 60, 62, 64, 65, 67, 69, 71, 72 };
    const char* names[] { "C4", "D4", "E4", "F4", "G4", "A4", "B4", "C5" };
    const auto samples = take (8.0, [&] (double t) { return (double) scale[std::min (7, (int) t)]; });

    // The tuner's smoothing glides into each new note over a few analyses;
    // those stay in the note, widening its spread a little.
    std::vector<Expected> expected;

    for (int i = 0; i < 8; ++i)
        expected.push_back ({ names[i], (double) i, (double) (i + 1), 0.0, 0.0, 8.0 });

    checkNotes ("scale.wav", samples, expected);
}

TEST (AnalyzeToolNotes, VibratoStaysOneNoteWithItsWidthInTheSpread)
{
    // A4 swinging 40 cents either way, five times a second. The analysis
    // window and the smoothing narrow the swing the tool reports, but it
    // stays one note with a spread far from zero.
    const auto samples = take (3.0, [] (double t) { return 69.0 + 0.4 * std::sin (twoPi * 5.0 * t); });
    checkNotes ("vibrato.wav", samples, { { "A4", 0.0, 3.0, 0.0, 8.0, 60.0 } });
}

TEST (AnalyzeToolNotes, SilenceSeparatesNotes)
{
    const auto samples = take (4.0, [] (double t) {
        if (t < 1.0)
            return 69.3; // A4, 30 cents sharp
        if (t < 1.5)
            return -1.0;
        if (t < 2.5)
            return 69.0;
        if (t < 3.0)
            return -1.0;
        return 64.0 - 0.2; // E4, 20 cents flat
    });

    checkNotes ("gaps.wav", samples, { { "A4", 0.0, 1.0, 30.0, 0.0, 2.0 }, { "A4", 1.5, 2.5, 0.0, 0.0, 2.0 }, { "E4", 3.0, 4.0, -20.0, 0.0, 2.0 } });
}

TEST (AnalyzeToolNotes, ALongDriftingNoteStaysOne)
{
    // G3 drifting from 40 cents flat to 40 cents sharp over six seconds: the
    // middle half of its cents spans 40.
    const auto samples = take (6.0, [] (double t) { return 55.0 - 0.4 + 0.8 * t / 6.0; });
    checkNotes ("drift.wav", samples, { { "G3", 0.0, 6.0, 0.0, 35.0, 45.0 } });
}
