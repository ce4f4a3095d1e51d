#pragma once

#include <string>
#include <vector>

/** The inputs each fuzz target starts from: good cases and the known bad
    ones, in the layout the target reads. tools/fuzz.sh writes them out as
    the seed corpus (libfuzzer/SeedCorpusWriter.cpp), and the replay test runs
    every one through its target, so they are checked in every build.
*/
namespace SeedCorpus
{
    std::vector<std::string> forTarget (const std::string& targetName);
}
