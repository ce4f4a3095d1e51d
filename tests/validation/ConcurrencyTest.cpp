// The two threads of the running tuner at once: an audio thread in
// processBlock, and the message thread doing everything it does while audio
// runs (reading the reading, saving and restoring the state, refreshing and
// painting the editor, dragging its controls). Under ThreadSanitizer this is
// the test that must stay silent; in every build it checks what each side
// sees.

#include "ValidationSupport.h"

#include "QuillmarkAudioProcessorEditor.h"
#include "editor/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>

namespace
{
    /** Presses, drags and releases the mouse over a component, as a user's
        hand does, calling its handlers directly so no window is needed.
    */
    void dragOver (juce::Component& target, float fromY, float toY, int steps)
    {
        const auto x = (float) target.getWidth() * 0.5f;
        const juce::Point<float> start (x, fromY);

        target.mouseDown (EditorTestSupport::mouseEvent (target, start, start));

        for (int i = 1; i <= steps; ++i)
            target.mouseDrag (EditorTestSupport::mouseEvent (target, { x, fromY + (toY - fromY) * (float) i / (float) steps }, start));

        target.mouseUp (EditorTestSupport::mouseEvent (target, { x, toY }, start));
    }

    /** The editor's reference control, found the way a user finds it: on screen. */
    ReferenceDragControl* findReferenceControl (juce::Component& editor)
    {
        for (auto* child : editor.getChildren())
            if (auto* control = dynamic_cast<ReferenceDragControl*> (child))
                return control;

        return nullptr;
    }

    bool isWholeReference (float hz)
    {
        return hz >= 410.0f && hz <= 480.0f && hz == std::floor (hz);
    }
}

TEST (Concurrency, MessageThreadWorkWhileAudioRuns)
{
    QuillmarkAudioProcessor processor;
    processor.prepareToPlay (48000.0, 128);

    const auto tone = Signals::sine (Validation::frequencyOfNote (69), 48000.0, 48000);
    const auto noise = Signals::whiteNoise (48000, 0.4f, 9);

    // Tone with noise and NaN bursts, so the audio thread publishes with and
    // without pitch, and drops its history, all the time.
    Validation::AudioThread audio (processor, 2, 128, [&] (juce::AudioBuffer<float>& b, long long index) {
        const auto offset = (size_t) ((index * 128) % (long long) (tone.size() - 128));
        const auto phase = index % 200;
        const auto& source = phase < 120 ? tone : noise;
        b.copyFrom (0, 0, source.data() + offset, 128);
        b.copyFrom (1, 0, noise.data() + offset, 128);

        if (phase == 150)
            b.setSample (0, 17, std::numeric_limits<float>::quiet_NaN());
    });

    std::unique_ptr<juce::AudioProcessorEditor> created (processor.createEditorIfNeeded());
    auto* editor = dynamic_cast<QuillmarkAudioProcessorEditor*> (created.get());
    ASSERT_NE (editor, nullptr);
    auto* control = findReferenceControl (*editor);
    ASSERT_NE (control, nullptr);

    std::mt19937 random (7);
    std::uniform_int_distribution<int> reference (400, 490);
    std::uniform_real_distribution<float> distance (-120.0f, 120.0f);
    int badReadings = 0, badReferences = 0, readingsWithPitch = 0, drags = 0, dragsFollowed = 0, dragsThatMoved = 0;

    for (int round = 0; round < 300; ++round)
    {
        for (int i = 0; i < 20; ++i)
        {
            const auto reading = processor.getReading();
            badReadings += Validation::readingInRange (reading) ? 0 : 1;
            readingsWithPitch += reading.hasPitch ? 1 : 0;
        }

        editor->timerCallback();

        // State out and in again, with offered values some of them outside
        // the range, as a host restoring an old session would.
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        badReferences += block.getSize() == 4 && isWholeReference (processor.referenceHz.load()) ? 0 : 1;

        const float offered = (float) reference (random);
        juce::MemoryBlock other;
        juce::MemoryOutputStream (other, false).writeFloat (offered);
        processor.setStateInformation (other.getData(), (int) other.getSize());

        if (round % 3 == 0)
            processor.setStateInformation (block.getData(), (int) block.getSize());

        // A drag that the control turns into a new reference for the
        // processor, up or down by up to 30 Hz, while audio reads it.
        if (round % 10 == 0)
        {
            const auto referenceBeforeDrag = processor.referenceHz.load();
            control->setReference (referenceBeforeDrag);
            const auto fromY = (float) control->getHeight() * 0.5f;
            dragOver (*control, fromY, fromY + distance (random), 6);
            const auto referenceAfterDrag = processor.referenceHz.load();
            badReferences += isWholeReference (referenceAfterDrag) ? 0 : 1;
            dragsFollowed += referenceAfterDrag == control->getReference() ? 1 : 0;
            dragsThatMoved += referenceAfterDrag != referenceBeforeDrag ? 1 : 0;
            ++drags;
        }

        if (round % 25 == 0)
            editor->createComponentSnapshot (editor->getLocalBounds());

        audio.waitForBlocks (2);
    }

    created.reset();
    audio.stop();

    EXPECT_EQ (badReadings, 0);
    EXPECT_EQ (badReferences, 0);
    EXPECT_EQ (dragsFollowed, drags) << "every drag must reach the processor's reference";
    EXPECT_GT (dragsThatMoved, drags / 2);
    EXPECT_GT (readingsWithPitch, 0) << "the audio thread must have published pitches while being read";
    EXPECT_EQ (audio.getBadReadings(), 0);
    EXPECT_EQ (audio.getAlteredBlocks(), 0);
    EXPECT_GE (audio.getBlocksProcessed(), 600);
}
