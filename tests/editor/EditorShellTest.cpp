/*
 * Tests the editor's shell around the display: its size, timer and layout, how each tick holds and
 * fades the displayed reading, the unit button, and how the reference control reads and stores the
 * processor's reference. TunerFixture prepares a processor at 44.1 kHz in blocks of 512, then
 * builds the editor over it. play and silence feed samples straight into the processor, tick runs
 * one timer callback, and shown and hold read the editor's state through EditorStateProbe. The
 * tests call these in the order a live run would: sound first, then a tick to take it up.
 */
#include "EditorStateProbe.h"
#include "EditorTestSupport.h"

#include "QuillmarkAudioProcessor.h"
#include "EditorPalette.h"
#include "support/AllocationCounter.h"
#include "support/ProcessorDriver.h"
#include "support/Signals.h"

#include <cmath>
#include <limits>
#include <memory>

using EditorTestSupport::mouseEvent;

namespace
{
    constexpr double sampleRate = 44100.0;

    // Long enough for the processor's smoothing to settle on a tone, and for
    // its whole analysis window to fall silent.
    constexpr int settleLength = 32 * QuillmarkAudioProcessor::analysisHop;
    constexpr int silenceLength = 2 * QuillmarkAudioProcessor::captureLength;

    // Exact float equality on all four fields, because a tick that follows the processor copies
    // its reading rather than computing a new one.
    bool sameReading (const PitchReading& a, const PitchReading& b)
    {
        return a.hasPitch == b.hasPitch && a.noteNumber == b.noteNumber
               && a.cents == b.cents && a.frequencyHz == b.frequencyHz;
    }

    /** A processor playing into an editor, the way the standalone app runs them. */
    struct TunerFixture
    {
        TunerFixture()
        {
            // The processor is prepared before the editor exists; as the editor sits in a
            // unique_ptr declared after the processor, it is also destroyed before the processor.
            processor.prepareToPlay (sampleRate, 512);
            editor = std::make_unique<QuillmarkAudioProcessorEditor> (processor);
        }

        void play (double frequencyHz) { feed (processor, Signals::sine (frequencyHz, sampleRate, settleLength)); }
        void silence() { feed (processor, std::vector<float> ((size_t) silenceLength, 0.0f)); }
        void tick() { editor->timerCallback(); }

        const PitchReading& shown() const { return EditorStateProbe::displayReading (*editor); }
        float hold() const { return EditorStateProbe::holdLevel (*editor); }

        QuillmarkAudioProcessor processor;
        std::unique_ptr<QuillmarkAudioProcessorEditor> editor;
    };
}

//==============================================================================
TEST (EditorShell, NewEditorShowsCentsWithNothingHeld)
{
    TunerFixture t;
    auto& editor = *t.editor;

    EXPECT_EQ (editor.getWidth(), 440);
    EXPECT_EQ (editor.getHeight(), 350);
    EXPECT_FALSE (editor.isResizable());
    // Ticks are 33 ms apart, about thirty a second.
    EXPECT_EQ (EditorStateProbe::timerInterval (editor), 33);

    EXPECT_EQ (EditorStateProbe::unitButton (editor).getButtonText(), "Ct");
    EXPECT_FALSE (EditorStateProbe::showHz (editor));
    EXPECT_EQ (t.hold(), 0.0f);
    // A fresh editor shows no pitch, with note -1 and zero cents and frequency.
    EXPECT_TRUE (sameReading (t.shown(), PitchReading { 0.0f, 0.0f, -1, false }));

    EXPECT_EQ (EditorStateProbe::referenceLabel (editor).getText(), "REFERENCE");
    EXPECT_EQ (EditorStateProbe::referenceControl (editor).getReference(), 440.0f);

    for (auto* child : editor.getChildren())
        EXPECT_TRUE (child->isVisible());
}

TEST (EditorShell, CreateEditorMakesTheTunerEditor)
{
    QuillmarkAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());

    ASSERT_NE (dynamic_cast<QuillmarkAudioProcessorEditor*> (editor.get()), nullptr);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 440, 350));
}

TEST (EditorShell, ChildrenSitAlongTheBottomEdgeWithoutOverlap)
{
    TunerFixture t;
    auto& editor = *t.editor;

    // The label ends at x 328, where the control begins; rectangles that only touch do not
    // intersect, so the checks below pass with no gap.
    const juce::Rectangle<int> button { 30, 296, 42, 29 };
    const juce::Rectangle<int> label { 234, 296, 94, 29 };
    const juce::Rectangle<int> control { 328, 296, 82, 29 };

    EXPECT_EQ (EditorStateProbe::unitButton (editor).getBounds(), button);
    EXPECT_EQ (EditorStateProbe::referenceLabel (editor).getBounds(), label);
    EXPECT_EQ (EditorStateProbe::referenceControl (editor).getBounds(), control);

    EXPECT_FALSE (button.intersects (label));
    EXPECT_FALSE (label.intersects (control));
    // The union runs from x 30 to 410 and y 296 to 325, inside the 440 by 350 editor.
    EXPECT_TRUE (editor.getLocalBounds().contains (button.getUnion (control)));
}

//==============================================================================
TEST (EditorShell, HoldsTheLastPitchForEightTicksThenTakesTheSilence)
{
    TunerFixture t;
    t.play (440.0);
    t.tick();

    const auto pitched = t.shown();
    ASSERT_TRUE (pitched.hasPitch);
    EXPECT_EQ (pitched.noteNumber, 69);
    EXPECT_NEAR (pitched.cents, 0.0f, 0.5f);
    EXPECT_EQ (t.hold(), 1.0f);

    t.silence();
    // The silence clears the processor's pitch at once, while the editor still shows the old
    // reading until it ticks.
    ASSERT_FALSE (t.processor.getReading().hasPitch);

    // Each tick of the fade lowers the hold by 0.12 from 1, and the shown reading stays the held
    // pitch throughout.
    const float fade[] { 0.88f, 0.76f, 0.64f, 0.52f, 0.40f, 0.28f, 0.16f, 0.04f };

    for (auto expected : fade)
    {
        t.tick();
        EXPECT_NEAR (t.hold(), expected, 1.0e-5f);
        EXPECT_TRUE (sameReading (t.shown(), pitched)) << "hold " << expected;
    }

    // The ninth tick reaches zero and takes the processor's pitchless reading.
    t.tick();
    EXPECT_EQ (t.hold(), 0.0f);
    EXPECT_TRUE (sameReading (t.shown(), t.processor.getReading()));
    EXPECT_FALSE (t.shown().hasPitch);

    // Idle: every tick follows the processor and the hold stays at zero.
    t.tick();
    EXPECT_EQ (t.hold(), 0.0f);
    EXPECT_TRUE (sameReading (t.shown(), t.processor.getReading()));
}

TEST (EditorShell, APitchInTheMiddleOfAFadeRestoresFullHold)
{
    TunerFixture t;
    t.play (440.0);
    t.tick();
    t.silence();

    for (int i = 0; i < 4; ++i)
        t.tick();

    // After four ticks the hold is 0.52, strictly between the ends.
    ASSERT_LT (t.hold(), 1.0f);
    ASSERT_GT (t.hold(), 0.0f);

    t.play (392.0);
    t.tick();

    EXPECT_EQ (t.hold(), 1.0f);
    EXPECT_TRUE (sameReading (t.shown(), t.processor.getReading()));
    // 392 Hz is G4, two semitones below A4's 69, and one tick is enough to take it up at full
    // hold.
    EXPECT_EQ (t.shown().noteNumber, 67);
}

//==============================================================================
TEST (EditorShell, TwoUnitClicksBringBackCents)
{
    TunerFixture t;
    auto& button = EditorStateProbe::unitButton (*t.editor);
    ASSERT_TRUE (button.onClick != nullptr);

    button.onClick();
    EXPECT_EQ (button.getButtonText(), "Hz");
    EXPECT_TRUE (EditorStateProbe::showHz (*t.editor));

    button.onClick();
    EXPECT_EQ (button.getButtonText(), "Ct");
    EXPECT_FALSE (EditorStateProbe::showHz (*t.editor));
}

//==============================================================================
TEST (EditorShell, ControlCallbackStoresByTheReferenceRule)
{
    struct Case
    {
        float offered;
        float stored;
    };
    // As the cases expect, offers above 480 are stored as 480, fractions round to whole hertz, and
    // NaN becomes 440 rather than keeping the 415 set before.
    const Case cases[] { { 500.0f, 480.0f }, { 409.6f, 410.0f }, { 440.4f, 440.0f }, { 451.0f, 451.0f }, { std::numeric_limits<float>::quiet_NaN(), 440.0f } };

    for (const auto& c : cases)
    {
        TunerFixture t;
        // Set to a value none of the cases store, so a callback that stored nothing would fail.
        t.processor.referenceHz.store (415.0f);
        EditorStateProbe::referenceControl (*t.editor).onReferenceChange (c.offered);

        EXPECT_EQ (t.processor.referenceHz.load(), c.stored) << "offered " << c.offered;
    }
}

TEST (EditorShell, ShowsTheProcessorsReferenceWithoutStoringItBack)
{
    QuillmarkAudioProcessor processor;

    // Not a value the processor would ever hold itself, so that any store
    // from the editor, even of the same whole number, would show.
    processor.referenceHz.store (432.25f);
    QuillmarkAudioProcessorEditor editor (processor);

    // The control shows the reference rounded to 432, while constructing the editor leaves the
    // processor's 432.25 untouched.
    EXPECT_EQ (EditorStateProbe::referenceControl (editor).getReference(), 432.0f);
    EXPECT_EQ (processor.referenceHz.load(), 432.25f);
}

TEST (EditorShell, DraggingTheControlRetunesTheAnalysis)
{
    TunerFixture t;
    auto& control = EditorStateProbe::referenceControl (*t.editor);

    // A 40 px upward drag, from y 14 to y -26, moves the reference from 440 to 450.
    control.mouseDown (mouseEvent (control, { 40.0f, 14.0f }, { 40.0f, 14.0f }));
    control.mouseDrag (mouseEvent (control, { 40.0f, -26.0f }, { 40.0f, 14.0f }));
    control.mouseUp (mouseEvent (control, { 40.0f, -26.0f }, { 40.0f, 14.0f }));
    ASSERT_EQ (t.processor.referenceHz.load(), 450.0f);

    // 450 Hz is now A4 in tune; 440 Hz would read about 39 cents flat.
    t.play (450.0);
    t.tick();
    EXPECT_EQ (t.shown().noteNumber, 69);
    EXPECT_NEAR (t.shown().cents, 0.0f, 0.5f);

    // A double click, click count 2, puts the reference back to 440.
    control.mouseDoubleClick (mouseEvent (control, { 40.0f, 14.0f }, { 40.0f, 14.0f }, 2));
    EXPECT_EQ (t.processor.referenceHz.load(), 440.0f);
}

TEST (EditorShell, RenderWithTheControlDragged)
{
    TunerFixture t;
    auto& control = EditorStateProbe::referenceControl (*t.editor);

    control.mouseDown (mouseEvent (control, { 40.0f, 14.0f }, { 40.0f, 14.0f }));
    control.mouseDrag (mouseEvent (control, { 40.0f, -26.0f }, { 40.0f, 14.0f }));

    // Rendered mid-drag, with no mouseUp, so the drag mark is still drawn.
    const auto image = EditorTestSupport::render (*t.editor);
    ASSERT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 440, 350));

    // The control's box, with a drag mark on its top-left corner at (338, 299).
    EXPECT_EQ (image.getPixelAt (341, 307), EditorPalette::controlFaceColour);
    const auto mark = image.getPixelAt (338, 301);
    EXPECT_GT (mark.getGreen(), 110);
    EXPECT_LT (mark.getRed(), 110);

    // Written to the editor output folder for a person to look at.
    EXPECT_TRUE (EditorTestSupport::writePng (image, EditorTestSupport::outputFolder ("editor")
                                                         .getChildFile ("reference-dragged.png")));
}

TEST (EditorShell, ATickAllocatesNothing)
{
    TunerFixture t;
    t.play (440.0);

    // Holding, fading and idle ticks alike only copy the reading.
    std::size_t allocations = 0;
    {
        // One tick with the tone playing, so the full-hold path is measured too.
        ScopedAllocationCounter counter;
        t.tick();
        allocations += counter.getAllocations();
    }

    t.silence();

    // Twelve ticks cover the eight fade steps, the tick that reaches zero and three idle ticks;
    // the zero hold checked below proves the fade ended inside them.
    for (int i = 0; i < 12; ++i)
    {
        ScopedAllocationCounter counter;
        t.tick();
        allocations += counter.getAllocations();
    }

    ASSERT_EQ (t.hold(), 0.0f);
    EXPECT_EQ (allocations, 0u);
}
