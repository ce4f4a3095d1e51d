// Headers that each lie about one field, run through the real tool.

#include "HostileHeaders.h"
#include "RecordingFiles.h"
#include "ToolOutput.h"
#include "ToolProcess.h"

#include <gtest/gtest.h>

namespace
{
    using namespace RecordingFiles;
    using namespace HostileHeaders;
}

// A hang ends the whole test here, since ASSERT returns from the test body instead of moving on to
// the next case.
TEST (AnalyzeToolHostileHeaders, EachLieIsBoundedOrRefusedByName)
{
    for (const auto& c : cases())
    {
        SCOPED_TRACE (c.name);
        // Each case is saved under a legal file name made from its own name, so every case gets
        // its own file.
        const auto file = save (juce::String ("hostile/") + juce::File::createLegalFileName (c.name) + ".bin", c.bytes);
        const auto result = ToolProcess::run ({ file.getFullPathName().toStdString() }, {}, 60.0);

        ASSERT_FALSE (result.timedOut);
        EXPECT_EQ (result.exitCode, c.exitCode) << result.standardError;

        // An empty expectation requires standard error to be empty, not merely to hold some
        // message.
        if (c.says.empty())
            EXPECT_TRUE (result.standardError.empty()) << result.standardError;
        else
            EXPECT_NE (result.standardError.find (c.says), std::string::npos) << result.standardError;

        EXPECT_LE (std::count (result.standardError.begin(), result.standardError.end(), '\n'), 1) << result.standardError;

        if (c.exitCode != 0)
        {
            // A refused file must leave stdout empty; the analysis checks below apply only to
            // accepted cases.
            EXPECT_TRUE (result.standardOutput.empty());
            continue;
        }

        std::vector<ToolOutput::Analysis> analyses;
        std::string bad;
        ASSERT_TRUE (ToolOutput::parseAnalyses (result.standardOutput, analyses, bad)) << bad;

        // A truncated FLAC holds what its whole frames decode to, far less
        // than its header claims.
        if (c.analyses == 0)
        {
            // A table count of 0 means a partial decode: at least one analysis and fewer than the
            // tone's 46.
            EXPECT_GE (analyses.size(), 1u);
            EXPECT_LT (analyses.size(), toneAnalyses);
        }
        else
        {
            EXPECT_EQ (analyses.size(), c.analyses);
        }
    }
}
