// orvanta-fuzz-seeds DIR: writes each fuzz target's seeds into DIR/<target>/.

#include "FuzzTargets.h"
#include "SeedCorpus.h"

#include <juce_core/juce_core.h>

#include <iostream>

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: orvanta-fuzz-seeds DIR" << std::endl;
        return 2;
    }

    // A relative DIR is resolved against the working directory; an absolute one stands as given.
    const juce::File root (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));

    for (const auto& target : FuzzTargets::all)
    {
        const auto folder = root.getChildFile (target.name);
        const auto seeds = SeedCorpus::forTarget (target.name);

        // Any failure, here or in writing a seed, ends the run with status 1 and leaves the
        // targets after it unwritten.
        if (! folder.createDirectory())
            return 1;

        // Seed names are padded to three digits, e.g. seed 7 becomes seed-007, so they list in
        // order up to 999.
        for (size_t i = 0; i < seeds.size(); ++i)
            if (! folder.getChildFile ("seed-" + juce::String (i).paddedLeft ('0', 3)).replaceWithData (seeds[i].data(), seeds[i].size()))
                return 1;

        std::cout << target.name << ": " << seeds.size() << " seeds" << std::endl;
    }

    return 0;
}
