// The built VST3 and LV2 bundles, loaded through JUCE's own hosting code as
// a DAW built on JUCE would load them: found, instantiated, identified, run,
// saved and restored. The Windows build runs these too, under Wine, over its
// own VST3 bundle.

#include "BuildFacts.h"
#include "PluginHostTestSupport.h"

#include "support/Signals.h"

#include <cstring>

using PluginHost::Format;

namespace
{
    juce::String hex (const juce::MemoryBlock& block)
    {
        return juce::String::toHexString (block.getData(), (int) block.getSize(), 0);
    }

    float referenceIn (const juce::MemoryBlock& block)
    {
        float value = 0.0f;

        if (block.getSize() >= sizeof (value))
            value = juce::MemoryInputStream (block, false).readFloat();

        return value;
    }
}

//==============================================================================
class PluginHostIdentity : public BuiltPluginTest
{};

TEST_P (PluginHostIdentity, TheScanFindsItWithItsIdentity)
{
    juce::String error;
    const auto identity = BuildFacts::read (ORVANTA_IDENTITY, error);
    ASSERT_TRUE (identity.isObject()) << error;

    const auto description = host.find (GetParam(), error);
    ASSERT_TRUE (description.fileOrIdentifier.isNotEmpty()) << error;

    EXPECT_EQ (description.name, identity["productName"].toString());
    EXPECT_EQ (description.manufacturerName, identity["vendor"].toString());
    EXPECT_EQ (description.pluginFormatName, GetParam().formatName);
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (description.numInputChannels, 1);
    EXPECT_EQ (description.numOutputChannels, 1);

    if (GetParam().format == Format::vst3)
    {
        EXPECT_EQ (description.category, identity["vst3Category"].toString());
        EXPECT_EQ (description.version, identity["version"].toString());
    }
    else
    {
        EXPECT_EQ (description.fileOrIdentifier, identity["lv2Uri"].toString());
        EXPECT_EQ (description.category, "Analyser Plugin");
    }
}

TEST_P (PluginHostIdentity, TheInstanceHasTheProcessorsBusesAndNoLatency)
{
    juce::String error;
    const auto identity = BuildFacts::read (ORVANTA_IDENTITY, error);
    ASSERT_TRUE (identity.isObject()) << error;

    for (double rate : { 44100.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        auto instance = createPrepared (rate, 512);
        ASSERT_NE (instance, nullptr);

        EXPECT_EQ (instance->getName(), identity["productName"].toString());
        EXPECT_EQ (instance->getLatencySamples(), 0);
        EXPECT_EQ (instance->getTailLengthSeconds(), 0.0);
        EXPECT_FALSE (instance->acceptsMidi());
        EXPECT_FALSE (instance->producesMidi());
        EXPECT_TRUE (instance->hasEditor());

        ASSERT_EQ (instance->getBusCount (true), 1);
        ASSERT_EQ (instance->getBusCount (false), 1);
        EXPECT_EQ (instance->getChannelLayoutOfBus (true, 0), juce::AudioChannelSet::mono());
        EXPECT_EQ (instance->getChannelLayoutOfBus (false, 0), juce::AudioChannelSet::mono());
        EXPECT_TRUE (instance->getBus (true, 0)->isEnabled());
        EXPECT_TRUE (instance->getBus (false, 0)->isEnabled());
    }
}

// VST3 negotiates the layout with the plugin, which takes mono and stereo
// with equal sides only. An LV2 plugin's ports are fixed in its Turtle: one
// mono input and one mono output.
TEST_P (PluginHostIdentity, TheHostCanSetOnlyTheLayoutsTheProcessorAccepts)
{
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    const bool isVst3 = GetParam().format == Format::vst3;

    struct Case
    {
        juce::AudioChannelSet in, out;
        bool accepted;
    };
    const Case cases[] { { mono, mono, true },
                         { stereo, stereo, isVst3 },
                         { mono, stereo, false },
                         { stereo, mono, false },
                         { juce::AudioChannelSet::createLCR(), juce::AudioChannelSet::createLCR(), false } };

    juce::String error;
    auto instance = host.create (GetParam(), 48000.0, 512, error);
    ASSERT_NE (instance, nullptr) << error;

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);

        EXPECT_EQ (instance->checkBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " in, " << c.out.getDescription() << " out";
    }
}

ORVANTA_INSTANTIATE_FOR_BUILT_PLUGINS (PluginHostIdentity);

//==============================================================================
class PluginHostPassThrough : public BuiltPluginTest
{};

// A tone, silence and noise, one after the other, at every common rate and
// in blocks from 32 to 4096 samples (an odd size among them, and a shorter
// last block): every sample comes out bit for bit as it went in. A second
// channel, where the layout has one, carries other noise, so that a channel
// copied over the other shows.
TEST_P (PluginHostPassThrough, EverySampleComesOutAsItWentIn)
{
    std::vector<juce::AudioChannelSet> layouts { juce::AudioChannelSet::mono() };

    if (GetParam().format == Format::vst3)
        layouts.push_back (juce::AudioChannelSet::stereo());

    const int blockSizes[] { 32, 64, 441, 1024, 4096 };
    constexpr int segment = 3 * 4096 + 777;
    int cases = 0;

    for (const auto& layout : layouts)
    {
        for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        {
            const auto tone = Signals::sine (440.0, rate, segment, 0.8);
            const auto noise = Signals::whiteNoise (segment, 1.0f, 7);

            std::vector<std::vector<float>> input ((size_t) layout.size());
            input[0] = tone;
            input[0].insert (input[0].end(), (size_t) segment, 0.0f);
            input[0].insert (input[0].end(), noise.begin(), noise.end());

            for (size_t c = 1; c < input.size(); ++c)
                input[c] = Signals::whiteNoise ((int) input[0].size(), 0.9f, 100 + (unsigned) c);

            for (int blockSize : blockSizes)
            {
                SCOPED_TRACE (testing::Message() << layout.getDescription() << ", " << rate << " Hz, blocks of " << blockSize);

                auto instance = createPrepared (rate, blockSize, layout);
                ASSERT_NE (instance, nullptr);

                const auto output = PluginHost::processInBlocks (*instance, input, blockSize,
                                                                 [] (int, const PluginHost::ProcessCall& process) { process(); });

                for (size_t c = 0; c < input.size(); ++c)
                {
                    const auto at = PluginHost::firstDifference (input[c], output[c]);
                    const char* part = at < segment ? "tone" : at < 2 * segment ? "silence"
                                                                                : "noise";
                    EXPECT_EQ (at, -1) << "channel " << c << " differs first at sample " << at
                                       << " (" << (c == 0 ? part : "noise") << ")";
                }

                instance->releaseResources();
                ++cases;
            }
        }
    }

    std::cout << GetParam().formatName << ": " << cases << " rate, block size and layout runs passed through\n";
}

ORVANTA_INSTANTIATE_FOR_BUILT_PLUGINS (PluginHostPassThrough);

//==============================================================================
class PluginHostState : public BuiltPluginTest
{};

TEST_P (PluginHostState, AFreshInstanceHoldsTheDefaultReference)
{
    auto instance = createPrepared (44100.0, 512);
    ASSERT_NE (instance, nullptr);

    juce::MemoryBlock hostState;
    instance->getStateInformation (hostState);

    // 440.0 as a little-endian float.
    EXPECT_EQ (hex (PluginHost::pluginBlock (GetParam().format, hostState)), "0000dc43");
}

// The reference is set through the host's state, saved by the host, and
// restored into a fresh instance, which must save the same 4 bytes. Values
// outside the range or between whole numbers come back by the reference rule.
TEST_P (PluginHostState, TheReferenceSurvivesASaveAndARestoreIntoAFreshInstance)
{
    struct Case
    {
        float offered, restored;
        const char* bytes;
    };
    const Case cases[] { { 432.0f, 432.0f, "0000d843" },
                         { 410.0f, 410.0f, "0000cd43" },
                         { 480.0f, 480.0f, "0000f043" },
                         { 500.0f, 480.0f, "0000f043" },
                         { 441.5f, 442.0f, "0000dd43" } };

    const auto format = GetParam().format;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.offered);

        auto first = createPrepared (44100.0, 512);
        ASSERT_NE (first, nullptr);

        juce::MemoryBlock defaultState;
        first->getStateInformation (defaultState);
        const auto offered = PluginHost::withPluginBlock (format, defaultState, PluginHost::referenceBlock (c.offered));
        ASSERT_GT (offered.getSize(), 0u) << "no plugin block in the host's state";
        first->setStateInformation (offered.getData(), (int) offered.getSize());

        juce::MemoryBlock saved;
        first->getStateInformation (saved);
        const auto savedBlock = PluginHost::pluginBlock (format, saved);
        EXPECT_EQ (hex (savedBlock), c.bytes);
        first.reset();

        auto fresh = createPrepared (48000.0, 256);
        ASSERT_NE (fresh, nullptr);
        fresh->setStateInformation (saved.getData(), (int) saved.getSize());

        juce::MemoryBlock restored;
        fresh->getStateInformation (restored);
        const auto restoredBlock = PluginHost::pluginBlock (format, restored);

        EXPECT_EQ (restoredBlock.getSize(), 4u);
        EXPECT_EQ (hex (restoredBlock), hex (savedBlock));
        EXPECT_EQ (referenceIn (restoredBlock), c.restored);
    }
}

ORVANTA_INSTANTIATE_FOR_BUILT_PLUGINS (PluginHostState);
