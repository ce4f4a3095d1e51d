// The checks a strict plugin validator runs against a processor, made here
// directly on QuillmarkAudioProcessor: identity, editor lifetime while audio
// runs, state round trips, and processing over every rate and block size a
// host may pick, with the layouts changing under it.

#include "ValidationSupport.h"

#include "QuillmarkAudioProcessorEditor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iostream>
#include <memory>
#include <vector>

namespace
{
    // The four rates used by every test in this file that loops over rates.
    constexpr double allRates[] = { 44100.0, 48000.0, 96000.0, 192000.0 };
    // Sizes from a single sample up to 4096, with 37 and 1000 among them, so blocks that do not
    // divide the analysis hop get exercised.
    constexpr int allBlockSizes[] = { 1, 37, 64, 512, 1000, 1024, 4096 };

    // Returns the state as a MemoryBlock, so tests can compare two states with == and !=.
    juce::MemoryBlock saveState (QuillmarkAudioProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    // One input and one output bus, both with the same channel set: the only layout shape these
    // tests ask for.
    juce::AudioProcessor::BusesLayout layoutOf (const juce::AudioChannelSet& set)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        return layout;
    }

    /** Tone, then noise and silence: both kinds of reading get published. */
    std::vector<float> toneNoiseAndSilence (double rate, int note)
    {
        // 6144 samples of tone, 4096 of noise, 3072 of silence and then 6144 of tone, 19456 in
        // all; the closing tone is why expectNote can be checked straight after play.
        auto samples = Signals::sine (Validation::frequencyOfNote (note), rate, 6 * 1024);
        const auto noise = Signals::whiteNoise (4 * 1024, 0.5f, 5);
        samples.insert (samples.end(), noise.begin(), noise.end());
        samples.insert (samples.end(), 3 * 1024, 0.0f);
        const auto tone = Signals::sine (Validation::frequencyOfNote (note), rate, 6 * 1024);
        samples.insert (samples.end(), tone.begin(), tone.end());
        return samples;
    }
}

//==============================================================================
TEST (Validator, IdentityAnswersAreThoseOfAPlainEffect)
{
    QuillmarkAudioProcessor processor;

    // A plain effect: no latency, no double precision, no MPE, no bypass parameter and no
    // parameters at all.
    EXPECT_EQ (processor.getName(), "Orvanta");
    EXPECT_EQ (processor.getLatencySamples(), 0);
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());
    EXPECT_FALSE (processor.supportsMPE());
    EXPECT_EQ (processor.getBypassParameter(), nullptr);
    EXPECT_TRUE (processor.getParameters().isEmpty());

    // Setting a program that does not exist, or renaming one, changes nothing.
    processor.setCurrentProgram (5);
    processor.changeProgramName (0, "renamed");
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_TRUE (processor.getProgramName (0).isEmpty());

    // The program-state calls are the state calls.
    processor.referenceHz.store (452.0f);
    juce::MemoryBlock programState;
    processor.getCurrentProgramStateInformation (programState);
    EXPECT_EQ (programState, saveState (processor));
}

TEST (Validator, EditorOpensAndClosesTwiceWhileAudioRuns)
{
    QuillmarkAudioProcessor processor;
    // Prepared before AudioThread is built, because its constructor starts the thread that calls
    // processBlock at once.
    processor.prepareToPlay (48000.0, 256);
    // One channel of 256-sample blocks; looped starts each block at (index × 256) modulo (48000 −
    // 256), so every block stays inside the one-second sine.
    Validation::AudioThread audio (processor, 1, 256,
                                   Validation::looped (Signals::sine (Validation::frequencyOfNote (64), 48000.0, 48000)));

    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (testing::Message() << "round " << round);

        // Created on the test thread while the audio thread keeps calling processBlock, which is
        // the overlap this test looks at.
        auto* editor = processor.createEditorIfNeeded();
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (processor.getActiveEditor(), editor);
        EXPECT_EQ (processor.createEditorIfNeeded(), editor) << "a host asking again gets the same editor";
        EXPECT_EQ (&editor->processor, &processor);

        // Both rounds wait for 20 more blocks each, so at least 40 blocks run while editors exist,
        // which the count check after stop relies on.
        audio.waitForBlocks (20);

        // The editor's refresh gets a few turns while audio runs.
        auto* tuner = dynamic_cast<QuillmarkAudioProcessorEditor*> (editor);
        ASSERT_NE (tuner, nullptr);

        // Calling timerCallback directly drives the refresh without a running message loop.
        for (int tick = 0; tick < 10; ++tick)
            tuner->timerCallback();

        const auto snapshot = editor->createComponentSnapshot (editor->getLocalBounds());
        EXPECT_EQ (snapshot.getWidth(), editor->getWidth());

        // The processor must forget an editor that is deleted; an active editor left behind would
        // point at freed memory in the next round.
        delete editor;
        EXPECT_EQ (processor.getActiveEditor(), nullptr);
    }

    // stop joins the thread, so the counters read next are final.
    audio.stop();
    EXPECT_GT (audio.getBlocksProcessed(), 40);
    EXPECT_EQ (audio.getBadReadings(), 0);
    EXPECT_EQ (audio.getAlteredBlocks(), 0);
}

//==============================================================================
TEST (Validator, StateSavedChangedAndRestoredIsByteForByteTheSame)
{
    QuillmarkAudioProcessor processor;

    // Both ends of the range and 440 are among the values, as well as values inside it.
    for (float reference : { 410.0f, 437.0f, 440.0f, 466.0f, 480.0f })
    {
        processor.referenceHz.store (reference);
        const auto first = saveState (processor);

        // Always a different value: 441 when the reference is 440, and 440 otherwise.
        processor.referenceHz.store (reference == 440.0f ? 441.0f : 440.0f);
        ASSERT_NE (saveState (processor), first) << "changing the reference must change the state";

        processor.setStateInformation (first.getData(), (int) first.getSize());
        EXPECT_EQ (processor.referenceHz.load(), reference);
        EXPECT_EQ (saveState (processor), first) << reference;

        // A second processor restored from the block saves it back unchanged.
        QuillmarkAudioProcessor other;
        other.setStateInformation (first.getData(), (int) first.getSize());
        EXPECT_EQ (saveState (other), first) << reference;
    }
}

TEST (Validator, StateCallsFromASecondThreadWhileAudioRuns)
{
    QuillmarkAudioProcessor processor;
    processor.prepareToPlay (44100.0, 512);
    Validation::AudioThread audio (processor, 1, 512,
                                   Validation::looped (Signals::sine (Validation::frequencyOfNote (57), 44100.0, 44100)));

    std::atomic<int> badRoundTrips { 0 }, roundTrips { 0 };

    // The scratch processor only turns a reference into a state block; the set and get calls on
    // processor run while the audio thread is processing.
    std::thread stateThread ([&] {
        QuillmarkAudioProcessor scratch;

        for (int i = 0; i < 4000; ++i)
        {
            // Since 7 and 71 share no factor, every 71 turns cover each whole value from 410 to
            // 480 once; for example i = 1 gives 417 and i = 11 gives 410 + 77 % 71 = 416.
            const auto reference = (float) (410 + (i * 7) % 71);
            scratch.referenceHz.store (reference);
            juce::MemoryBlock block;
            scratch.getStateInformation (block);

            processor.setStateInformation (block.getData(), (int) block.getSize());
            juce::MemoryBlock saved;
            processor.getStateInformation (saved);

            // Only this thread writes the reference, so what it saved is what it set.
            if (saved != block)
                badRoundTrips.fetch_add (1);

            roundTrips.fetch_add (1);
        }
    });

    stateThread.join();
    // Makes sure further blocks run after the last state change before the counters are read.
    audio.waitForBlocks (10);
    audio.stop();

    EXPECT_EQ (roundTrips.load(), 4000);
    EXPECT_EQ (badRoundTrips.load(), 0);
    EXPECT_EQ (audio.getBadReadings(), 0);
    EXPECT_EQ (audio.getAlteredBlocks(), 0);
}

//==============================================================================
TEST (Validator, EveryRateAndBlockSizePassesAudioThroughAndReadsTheTone)
{
    long long blocks = 0;

    // Mono and stereo, four rates and seven block sizes give 56 fresh processors.
    for (const auto& layout : { juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo() })
    {
        for (double rate : allRates)
        {
            for (int blockSize : allBlockSizes)
            {
                SCOPED_TRACE (testing::Message() << layout.getDescription() << ", " << rate << " Hz, blocks of " << blockSize);

                QuillmarkAudioProcessor processor;
                ASSERT_TRUE (processor.setBusesLayout (layoutOf (layout)));

                Validation::HostSimulation host (processor);
                host.prepare (rate, blockSize);
                // Note 57 is 440 × 2^(-1) = 220 Hz.
                host.play (toneNoiseAndSilence (rate, 57), blockSize);
                ASSERT_FALSE (testing::Test::HasFatalFailure());
                Validation::expectNote (processor, 57);
                blocks += host.blocksPlayed;
            }
        }
    }

    std::cout << "[ figures  ] " << blocks << " audio blocks checked sample for sample" << std::endl;
}

TEST (Validator, BlocksLargerThanAnnouncedAreProcessedWhole)
{
    for (double rate : allRates)
    {
        SCOPED_TRACE (testing::Message() << rate << " Hz");

        QuillmarkAudioProcessor processor;
        Validation::HostSimulation host (processor);
        // Announces 64 samples and then plays 65, 4096 and 10000 without preparing again; 30000
        // samples in blocks of 10000 make three blocks.
        host.prepare (rate, 64);

        for (int blockSize : { 65, 4096, 10000 })
        {
            host.play (Signals::sine (Validation::frequencyOfNote (62), rate, 30000), blockSize);
            ASSERT_FALSE (testing::Test::HasFatalFailure());
            Validation::expectNote (processor, 62);
        }
    }
}

TEST (Validator, PreparingAgainAtANewRateWithoutReleaseFollowsTheNewRate)
{
    QuillmarkAudioProcessor processor;
    Validation::HostSimulation host (processor);
    // The rate last prepared; once the outer loop reaches 192000 Hz, the run just before has
    // already left the processor at that rate.
    double previous = 0.0;

    // Every rate follows every other, so each change of rate is met once.
    for (double first : allRates)
    {
        for (double second : allRates)
        {
            if (first == second)
                continue;

            SCOPED_TRACE (testing::Message() << first << " Hz, then " << second << " Hz");

            // The earlier rate is prepared only when it is not already current; in the run from
            // 192000 Hz to 44100 Hz, after 96000 Hz then 192000 Hz, the processor goes straight
            // from one prepare to the next.
            if (previous != first)
            {
                host.prepare (first, 512);
                host.play (Signals::sine (Validation::frequencyOfNote (60), first, 8 * 1024), 512);
                Validation::expectNote (processor, 60);
            }

            // 480 differs from the 512 used at the first rate, so the announced size changes along
            // with the rate.
            host.prepare (second, 480);
            EXPECT_FALSE (processor.getReading().hasPitch) << "preparing drops the last pitch";

            // The same note at the new rate: it would read a different note if
            // the estimator were still working with the old rate.
            host.play (Signals::sine (Validation::frequencyOfNote (67), second, 8 * 1024), 480);
            ASSERT_FALSE (testing::Test::HasFatalFailure());
            // Note 67 differs from the earlier 60, so a reading merely kept from before the change
            // would fail.
            Validation::expectNote (processor, 67);
            previous = second;
        }
    }
}

TEST (Validator, MainBusDisabledAndReEnabledThroughTheAcceptedLayouts)
{
    using Set = juce::AudioChannelSet;
    QuillmarkAudioProcessor processor;
    Validation::HostSimulation host (processor);
    const double rate = 48000.0;

    // A processor that needs its input refuses to have the main buses
    // switched off, and stays as it was.
    EXPECT_FALSE (processor.getBus (true, 0)->enable (false));
    EXPECT_FALSE (processor.getBus (false, 0)->enable (false));
    EXPECT_FALSE (processor.setBusesLayout (layoutOf (Set::disabled())));
    // The refused changes leave both buses mono.
    EXPECT_EQ (processor.getBus (true, 0)->getCurrentLayout(), Set::mono());
    EXPECT_EQ (processor.getBus (false, 0)->getCurrentLayout(), Set::mono());

    // A host that processes anyway with no channels at all changes nothing.
    host.prepare (rate, 512);
    host.play (Signals::sine (Validation::frequencyOfNote (65), rate, 8 * 1024), 512);
    Validation::expectNote (processor, 65);
    {
        // No channels but 4096 samples, passed to processBlock directly; the tone's reading must
        // survive it.
        juce::AudioBuffer<float> noChannels (0, 4096);
        juce::MidiBuffer midi;
        processor.processBlock (noChannels, midi);
        Validation::expectNote (processor, 65);
    }

    // Through the layouts it accepts and back, preparing after each change
    // as a host does; every change reads the tone again.
    for (const auto& set : { Set::stereo(), Set::mono(), Set::stereo(), Set::mono() })
    {
        SCOPED_TRACE (set.getDescription());
        // Released before each change of layout and prepared again after it, as a host does.
        processor.releaseResources();
        ASSERT_TRUE (processor.setBusesLayout (layoutOf (set)));
        EXPECT_TRUE (processor.getBus (true, 0)->isEnabled());
        // One channel for mono and two for stereo on each side.
        EXPECT_EQ (processor.getTotalNumInputChannels(), set.size());
        EXPECT_EQ (processor.getTotalNumOutputChannels(), set.size());

        host.prepare (rate, 512);
        // play sizes its buffer from the input channel count, so under stereo channel 1 carries
        // noise and any copying of channel 0 across would show.
        host.play (Signals::sine (Validation::frequencyOfNote (65), rate, 8 * 1024), 512);
        ASSERT_FALSE (testing::Test::HasFatalFailure());
        Validation::expectNote (processor, 65);
    }
}
