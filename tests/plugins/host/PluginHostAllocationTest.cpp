// The wrappers' processing, watched by the allocation counter: after the
// first block, the host's process call into the plugin allocates and frees
// nothing, in the wrapper as in the processor.

#include "PluginHostTestSupport.h"

#include "../../support/AllocationCounter.h"
#include "../../support/Signals.h"

#include <cstdlib>
#include <dlfcn.h>

namespace
{
    /** A tone, silence and noise: the analysis runs on each. */
    std::vector<float> mixedInput (double rate)
    {
        auto samples = Signals::sine (440.0, rate, 6 * 4096, 0.7);
        samples.insert (samples.end(), 2 * 4096, 0.0f);

        const auto noise = Signals::whiteNoise (3 * 4096, 0.8f, 11);
        samples.insert (samples.end(), noise.begin(), noise.end());
        return samples;
    }
}

// Guards the test below: the counter replaces malloc in this executable, and
// only if the dynamic linker binds every library's malloc, the plugin's
// included, to that one does it see the plugin's allocations.
TEST (PluginHostAllocationCounter, EveryLibrarysMallocIsTheCounters)
{
    Dl_info info {};
    ASSERT_NE (dladdr (dlsym (RTLD_DEFAULT, "malloc"), &info), 0);
    ASSERT_NE (info.dli_fname, nullptr);
    EXPECT_EQ (juce::File (info.dli_fname).getFileName(), juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFileName());

    ScopedAllocationCounter counter;
    void* p = std::malloc (64);
    asm volatile(""
                 :
                 : "g"(p)
                 : "memory");
    std::free (p);
    EXPECT_EQ (counter.getAllocations(), 1u);
    EXPECT_EQ (counter.getFrees(), 1u);
}

class PluginHostAllocations : public BuiltPluginTest
{};

TEST_P (PluginHostAllocations, NoAllocationInTheProcessCallAfterTheFirstBlock)
{
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        for (int blockSize : { 32, 512, 4096 })
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, blocks of " << blockSize);

            auto instance = createPrepared (rate, blockSize);
            ASSERT_NE (instance, nullptr);

            std::size_t allocations = 0, frees = 0;
            int blocks = 0;

            PluginHost::processInBlocks (*instance, { mixedInput (rate) }, blockSize,
                                         [&] (int index, const PluginHost::ProcessCall& process) {
                                             if (index == 0)
                                             {
                                                 process();
                                                 return;
                                             }

                                             ScopedAllocationCounter counter;
                                             process();
                                             allocations += counter.getAllocations();
                                             frees += counter.getFrees();
                                             ++blocks;
                                         });

            EXPECT_GT (blocks, 0);
            EXPECT_EQ (allocations, 0u) << "over " << blocks << " blocks";
            EXPECT_EQ (frees, 0u) << "over " << blocks << " blocks";
        }
    }
}

ORVANTA_INSTANTIATE_FOR_BUILT_PLUGINS (PluginHostAllocations);
