// Every input that ever made a fuzz target crash, hang or break what it
// checks is kept under tests/fuzz/regressions/<target>/ and replayed here
// through the same target, with the seeds the fuzzer starts from; the
// sanitizer builds run this too.

#include "FuzzTargets.h"
#include "SeedCorpus.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

namespace FuzzTargets
{
    // For GoogleTest's messages: a target by its name.
    static void PrintTo (const Target& target, std::ostream* out) { *out << target.name; }
}

namespace
{
    class FuzzReplay : public testing::TestWithParam<FuzzTargets::Target>
    {
    };

    std::string run (const FuzzTargets::Target& target, const std::string& bytes)
    {
        return target.run (reinterpret_cast<const uint8_t*> (bytes.data()), bytes.size());
    }
}

TEST_P (FuzzReplay, KeptInputsHoldEveryCheck)
{
    const juce::File regressions (ORVANTA_FUZZ_REGRESSIONS_DIR);
    ASSERT_TRUE (regressions.isDirectory()) << regressions.getFullPathName();

    const auto kept = regressions.getChildFile (GetParam().name)
                          .findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no);

    if (kept.isEmpty())
        GTEST_SKIP() << "no input of this target has been kept";

    for (const auto& file : kept)
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes)) << file.getFullPathName();
        const auto input = bytes.isEmpty() ? std::string() : std::string ((const char*) bytes.getData(), bytes.getSize());
        EXPECT_EQ (run (GetParam(), input), "") << file.getFullPathName();
    }
}

TEST_P (FuzzReplay, SeedsHoldEveryCheck)
{
    const auto seeds = SeedCorpus::forTarget (GetParam().name);
    ASSERT_FALSE (seeds.empty());

    for (size_t i = 0; i < seeds.size(); ++i)
        EXPECT_EQ (run (GetParam(), seeds[i]), "") << "seed " << i;
}

INSTANTIATE_TEST_SUITE_P (Targets, FuzzReplay, testing::ValuesIn (FuzzTargets::all),
                          [] (const testing::TestParamInfo<FuzzTargets::Target>& target) {
                              return juce::String (target.param.name).removeCharacters ("-").toStdString();
                          });
