/*
 * Checks what the processor reports to a host and how its saved state behaves at the edges.
 * Identity and layout tests build a processor and compare its answers with fixed values. State
 * tests save with getStateInformation, or hand-build bytes with blockHolding, then load them into
 * a fresh processor through restore and read referenceHz back. Together these pin the restore
 * rule: clamp to 410..480, round to whole hertz with halves to even, NaN gives 440, and a block
 * shorter than four bytes gives 410.
 */
#include "QuillmarkAudioProcessor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace
{
    // Writes value as a float through a JUCE stream, then extraBytes copies of filler, so callers
    // can build well-formed, padded or odd-valued state blocks.
    juce::MemoryBlock blockHolding (float value, size_t extraBytes = 0, juce::uint8 filler = 0xff)
    {
        juce::MemoryBlock block;
        juce::MemoryOutputStream stream (block, false);
        stream.writeFloat (value);

        for (size_t i = 0; i < extraBytes; ++i)
            stream.writeByte ((char) filler);

        // Flushes so the block holds every written byte before it is copied out while the stream
        // still refers to it.
        stream.flush();
        return block;
    }

    float restore (const void* data, int size)
    {
        // A fresh processor per call, so a previous restore can never make a result look right.
        QuillmarkAudioProcessor processor;
        processor.setStateInformation (data, size);
        return processor.referenceHz.load();
    }
}

//==============================================================================
TEST (ProcessorIdentity, AnswersTheHost)
{
    QuillmarkAudioProcessor processor;

    EXPECT_EQ (processor.getName(), "Orvanta");
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_TRUE (processor.getProgramName (0).isEmpty());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    // 440 is the starting reference, and the value NaN restores to further down.
    EXPECT_EQ (processor.referenceHz.load(), 440.0f);
}

TEST (ProcessorIdentity, CreatePluginFilterMakesAFreshProcessor)
{
    std::unique_ptr<juce::AudioProcessor> plugin (createPluginFilter());
    // Confirms the factory hands back this processor class and not just some AudioProcessor.
    ASSERT_NE (dynamic_cast<QuillmarkAudioProcessor*> (plugin.get()), nullptr);
    EXPECT_EQ (plugin->getName(), "Orvanta");
}

TEST (ProcessorIdentity, HasOneMonoInputAndOutputBus)
{
    QuillmarkAudioProcessor processor;

    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);

    const auto* input = processor.getBus (true, 0);
    const auto* output = processor.getBus (false, 0);
    EXPECT_EQ (input->getName(), "Input");
    EXPECT_EQ (output->getName(), "Output");
    EXPECT_TRUE (input->isEnabled());
    EXPECT_TRUE (output->isEnabled());
    EXPECT_EQ (input->getCurrentLayout(), juce::AudioChannelSet::mono());
    EXPECT_EQ (output->getCurrentLayout(), juce::AudioChannelSet::mono());
}

TEST (ProcessorIdentity, CreatesAnEditorOfItsOwn)
{
    QuillmarkAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());

    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 440);
    EXPECT_EQ (editor->getHeight(), 350);
}

//==============================================================================
TEST (ProcessorLayouts, AcceptsMonoAndStereoPairsOnly)
{
    using Set = juce::AudioChannelSet;
    // Each case is a single input/output bus pair; only matching mono or stereo pairs may pass.
    const struct
    {
        Set in;
        Set out;
        bool accepted;
        const char* name;
    } cases[] = {
        { Set::mono(), Set::mono(), true, "mono/mono" },
        { Set::stereo(), Set::stereo(), true, "stereo/stereo" },
        { Set::mono(), Set::stereo(), false, "mono/stereo" },
        { Set::stereo(), Set::mono(), false, "stereo/mono" },
        { Set::mono(), Set::disabled(), false, "mono/disabled" },
        { Set::disabled(), Set::disabled(), false, "disabled input" },
        { Set::discreteChannels (1), Set::discreteChannels (1), false, "one discrete channel" },
        { Set::discreteChannels (2), Set::discreteChannels (2), false, "two discrete channels" },
        { Set::create5point1(), Set::create5point1(), false, "5.1" },
        { Set::quadraphonic(), Set::quadraphonic(), false, "quad" },
    };

    QuillmarkAudioProcessor processor;

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        // The case name is streamed into any failure so a broken row is named.
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted) << c.name;
    }

    juce::AudioProcessor::BusesLayout noBuses;
    // An empty layout, with no buses on either side, must be refused.
    EXPECT_FALSE (processor.checkBusesLayoutSupported (noBuses)) << "no buses at all";
}

TEST (ProcessorLayouts, StereoCanBeAppliedAndPassesThrough)
{
    QuillmarkAudioProcessor processor;
    juce::AudioProcessor::BusesLayout stereo;
    stereo.inputBuses.add (juce::AudioChannelSet::stereo());
    stereo.outputBuses.add (juce::AudioChannelSet::stereo());

    ASSERT_TRUE (processor.setBusesLayout (stereo));
    // Two input channels after the change shows the stereo layout really took effect.
    EXPECT_EQ (processor.getTotalNumInputChannels(), 2);
}

//==============================================================================
TEST (ProcessorState, SavesFourLittleEndianBytes)
{
    QuillmarkAudioProcessor processor;
    juce::MemoryBlock block;
    processor.getStateInformation (block);

    // The whole state is exactly one float, with no header or version field.
    ASSERT_EQ (block.getSize(), 4u);
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    EXPECT_EQ (bytes[0], 0x00);
    EXPECT_EQ (bytes[1], 0x00);
    // The exact bytes are pinned so the byte order cannot differ from one host to another.
    EXPECT_EQ (bytes[2], 0xdc);
    EXPECT_EQ (bytes[3], 0x43);
}

TEST (ProcessorState, AppendsToWhatTheBlockHolds)
{
    QuillmarkAudioProcessor processor;
    // 432 differs from the default, so the appended bytes cannot pass just because they match the
    // starting state.
    processor.referenceHz.store (432.0f);

    const char prefix[] = { 'a', 'b', 'c', 'd', 'e' };
    juce::MemoryBlock block (prefix, sizeof (prefix));
    // The five prefix bytes must survive: the state is added after existing content, not written
    // over it.
    processor.getStateInformation (block);

    ASSERT_EQ (block.getSize(), sizeof (prefix) + 4);
    EXPECT_EQ (std::memcmp (block.getData(), prefix, sizeof (prefix)), 0);

    float saved;
    std::memcpy (&saved, static_cast<const char*> (block.getData()) + sizeof (prefix), 4);
    // The stored float is little-endian, so it is swapped only on a big-endian host before
    // comparing.
    EXPECT_EQ (juce::ByteOrder::swapIfBigEndian (saved), 432.0f);
}

TEST (ProcessorState, RestoresByTheReferenceRule)
{
    const float inf = std::numeric_limits<float>::infinity();
    // Worked rule: 500 clamps to 480; 409.6 clamps to 410; 480.4 rounds to 480; 440.5 rounds to
    // the even 440 but 441.5 to 442; infinities and huge negatives land on the range ends.
    const struct
    {
        float stored;
        float restored;
    } cases[] = {
        { 440.0f, 440.0f }, { 432.0f, 432.0f }, { 500.0f, 480.0f }, { 0.0f, 410.0f }, { 409.6f, 410.0f }, { 480.4f, 480.0f }, { 440.5f, 440.0f }, { 441.5f, 442.0f }, { inf, 480.0f }, { -inf, 410.0f }, { -1.0e30f, 410.0f }
    };

    for (const auto& c : cases)
    {
        const auto block = blockHolding (c.stored);
        EXPECT_EQ (restore (block.getData(), (int) block.getSize()), c.restored) << c.stored;
    }
}

TEST (ProcessorState, NotANumberRestoresTheDefault)
{
    // Quiet, signalling and negative NaNs, and one with a payload.
    for (juce::uint32 pattern : { 0x7fc00000u, 0x7f800001u, 0xffc00000u, 0x7fffffffu, 0x7fa5a5a5u })
    {
        float value;
        std::memcpy (&value, &pattern, 4);
        const auto block = blockHolding (value);
        // Only the four float bytes are handed over, the same length as a real saved state.
        EXPECT_EQ (restore (block.getData(), 4), 440.0f) << std::hex << pattern;
    }
}

TEST (ProcessorState, ShortBlocksRestoreTheLowestReference)
{
    // Three of the four bytes a float needs, so the block is one byte short.
    const char bytes[] = { 0x00, 0x00, (char) 0xdc };

    // Short, empty, null and negative-sized blocks all give 410, the same result as a stored 0.
    EXPECT_EQ (restore (bytes, 3), 410.0f);
    EXPECT_EQ (restore (bytes, 0), 410.0f);
    EXPECT_EQ (restore (nullptr, 0), 410.0f);
    EXPECT_EQ (restore (bytes, -5), 410.0f);
}

TEST (ProcessorState, LongBlocksReadOnlyTheFirstFourBytes)
{
    for (juce::uint8 filler : { (juce::uint8) 0x00, (juce::uint8) 0xff, (juce::uint8) 0x7f })
    {
        // Four filler bytes follow the float; whatever they hold, only the leading float may
        // count.
        const auto block = blockHolding (450.0f, 4, filler);
        EXPECT_EQ (restore (block.getData(), (int) block.getSize()), 450.0f);
    }
}

TEST (ProcessorState, EveryReferenceSurvivesARoundTrip)
{
    // Each whole hertz from 410 to 480, 71 values, must come back exactly, since each is already a
    // fixed point of the rounding rule.
    for (int hz = 410; hz <= 480; ++hz)
    {
        QuillmarkAudioProcessor original;
        original.referenceHz.store ((float) hz);

        juce::MemoryBlock block;
        original.getStateInformation (block);

        EXPECT_EQ (restore (block.getData(), (int) block.getSize()), (float) hz);
    }
}
