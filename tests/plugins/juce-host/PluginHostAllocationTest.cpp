// The wrappers' processing, watched by the allocation counter: after the
// first block, the host's process call into the plugin allocates and frees
// nothing, in the wrapper as in the processor.

#include "PluginHostTestSupport.h"

#include "support/AllocationCounter.h"
#include "support/Signals.h"

#include <cstdlib>

#if JUCE_WINDOWS
#include "WindowsAllocationHooks.h"

#include <windows.h>
#else
#include <dlfcn.h>
#endif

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

    /** A counter made now counts one malloc and one free of this thread. */
    void expectTheCounterSeesAMallocAndAFree()
    {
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
}

#if JUCE_WINDOWS
class PluginHostAllocationCounter : public BuiltPluginTest
{};

// Guards the test below: on Windows the counter hooks the imports of the
// executable and of each loaded plugin module, and only if the plugin's heap
// calls all go through it does it see the plugin's allocations.
TEST_P (PluginHostAllocationCounter, ThePluginsAndTheHostsMallocAreTheCounters)
{
    auto instance = createPrepared (48000.0, 512);
    ASSERT_NE (instance, nullptr);

    expectTheCounterSeesAMallocAndAFree();

    const auto moduleName = GetParam().bundle.getFileName();
    auto* plugin = GetModuleHandleW (moduleName.toWideCharPointer());
    ASSERT_NE (plugin, nullptr) << "no module " << moduleName << " loaded";
    EXPECT_TRUE (WindowsAllocationHooks::watches (plugin));
    EXPECT_TRUE (WindowsAllocationHooks::watches (GetModuleHandleW (nullptr)));
}

ORVANTA_INSTANTIATE_FOR_BUILT_PLUGINS (PluginHostAllocationCounter);
#else
// Guards the test below: the counter replaces malloc in this executable, and
// only if the dynamic linker binds every library's malloc, the plugin's
// included, to that one does it see the plugin's allocations.
TEST (PluginHostAllocationCounter, EveryLibrarysMallocIsTheCounters)
{
    Dl_info info {};
    ASSERT_NE (dladdr (dlsym (RTLD_DEFAULT, "malloc"), &info), 0);
    ASSERT_NE (info.dli_fname, nullptr);
    EXPECT_EQ (juce::File (info.dli_fname).getFileName(), juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFileName());

    expectTheCounterSeesAMallocAndAFree();
}
#endif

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
