// processBlock over whatever a host might hand it.

#include "FuzzChecks.h"
#include "FuzzInput.h"
#include "FuzzTargets.h"

#include "QuillmarkAudioProcessor.h"
#include "ReferencePitch.h"
#include "support/AllocationCounter.h"

#include <cmath>
#include <vector>

namespace
{
    constexpr int largestBlock = 8192;
    constexpr int mostBlockSizes = 16;
    constexpr int mostAnalyses = 8;

    /** The rate a host announces: most inputs a real one (8 kHz to 768 kHz,
        in thousandths of a hertz), some any double at all.
    */
    double sampleRateFrom (FuzzInput& in)
    {
        if (in.byte() % 8 == 0)
            return in.anyDouble();

        return 8000.0 + (double) (in.u32() % 760000001u) / 1000.0;
    }
}

/*  The input: the rate, the channels, the announced largest block, the
    reference, how many samples to feed, a list of block sizes used in turn,
    and then the samples themselves as raw floats, used in turn as well.
*/
std::string FuzzTargets::processBlock (const uint8_t* data, size_t size)
{
    FuzzInput in (data, size);
    const auto rate = sampleRateFrom (in);
    const auto channels = 1 + in.byte() % 2;
    const auto maximumBlock = 1 + in.u16() % largestBlock;
    const auto referenceHz = ReferencePitch::constrain (ReferencePitch::minimumHz + (float) (in.byte() % 71));
    const auto samplesToFeed = QuillmarkAudioProcessor::analysisHop * (1 + in.byte() % mostAnalyses);

    std::vector<int> blockSizes ((size_t) (1 + in.byte() % mostBlockSizes));

    for (auto& n : blockSizes)
        n = in.u16() % (maximumBlock + 1); // empty blocks too

    std::vector<float> pool (juce::jmax ((size_t) 1, in.restSize() / sizeof (float)), 0.0f);

    if (in.restSize() >= sizeof (float))
        std::memcpy (pool.data(), in.rest(), pool.size() * sizeof (float));

    QuillmarkAudioProcessor processor;
    processor.setPlayConfigDetails (channels, channels, rate, maximumBlock);
    processor.referenceHz.store (referenceHz);
    processor.prepareToPlay (rate, maximumBlock);

    juce::AudioBuffer<float> buffer (channels, maximumBlock);
    juce::AudioBuffer<float> sent (channels, maximumBlock);
    juce::MidiBuffer midi;
    size_t nextSample = 0;
    int fed = 0;

    // Empty blocks alone would never get anywhere.
    for (size_t block = 0; fed < samplesToFeed && block < (size_t) samplesToFeed + blockSizes.size(); ++block)
    {
        const auto n = blockSizes[block % blockSizes.size()];
        buffer.setSize (channels, n, false, false, true);

        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < n; ++i)
                buffer.setSample (c, i, pool[(nextSample + (size_t) (i * channels + c)) % pool.size()]);

        nextSample += (size_t) (n * channels);
        sent.makeCopyOf (buffer, true);

        size_t allocations = 0, frees = 0;
        {
            const ScopedAllocationCounter counter;
            processor.processBlock (buffer, midi);
            allocations = counter.getAllocations();
            frees = counter.getFrees();
        }

        const auto where = "block " + std::to_string (block) + " of " + std::to_string (n) + " samples at "
                           + std::to_string (rate) + " Hz: ";

        if (allocations != 0 || frees != 0)
            return where + std::to_string (allocations) + " allocations and " + std::to_string (frees)
                   + " frees in processBlock";

        for (int c = 0; c < channels; ++c)
            if (n > 0 && std::memcmp (buffer.getReadPointer (c), sent.getReadPointer (c), (size_t) n * sizeof (float)) != 0)
                return where + "channel " + std::to_string (c) + " did not pass through unchanged";

        if (const auto bad = FuzzChecks::describeBadReading (processor.getReading(), referenceHz); ! bad.empty())
            return where + bad;

        fed += n;
    }

    return {};
}
