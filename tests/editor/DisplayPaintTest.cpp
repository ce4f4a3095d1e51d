/*
 * Renders the editor in chosen display states and checks pixels at probe points from the display's
 * geometry against the palette: the idle well, the ball's place and colour by cents, the glow,
 * line and ring in tune, clipping to the screen, the note box and readout text, and the fade after
 * pitch is lost. ShownEditor pushes a reading, hold level and unit straight into the editor
 * through EditorStateProbe before rendering. The last test instead feeds a prepared processor a
 * sine and then silence, and calls timerCallback itself, one tick per step of the fade. Two
 * helpers count pixels near a colour, or pixels that differ between two images.
 */
#include "EditorStateProbe.h"
#include "EditorTestSupport.h"

#include "QuillmarkAudioProcessor.h"
#include "EditorPalette.h"
#include "TunerDisplay.h"
#include "support/DisplayProbes.h"
#include "support/ProcessorDriver.h"
#include "support/Signals.h"

#include <cmath>

using EditorTestSupport::colourDistance;
using EditorTestSupport::render;

namespace
{
    // Used both to prepare the processor and to generate the sine, so the tone lands on the
    // frequency asked for.
    constexpr double sampleRate = 44100.0;
    // Thirty-two analysis hops of tone for the reading to settle, then two capture lengths of
    // zeros so the whole analysis window falls silent.
    constexpr int settleLength = 32 * QuillmarkAudioProcessor::analysisHop;
    constexpr int silenceLength = 2 * QuillmarkAudioProcessor::captureLength;

    // Computed once for the editor's 440 by 350 size; the probe points below hold only at that
    // size, so a test that resizes works out its own clip for the new height.
    const auto geometry = TunerDisplay::Geometry::forSize (440, 350);
    const auto screenClip = geometry.clip;
    const auto noteBox = geometry.noteBox.toNearestInt();
    const auto readoutBox = geometry.readoutBox.toNearestInt();
    // Where a 0-cent ball is centred, which is also the middle of the empty well when nothing is
    // shown.
    const auto ballAtZero = DisplayProbes::ballCentre (geometry, 0.0f);

    // Fields run frequency, cents, note, hasPitch; the defaults give A4 at 440 Hz with a pitch
    // present.
    PitchReading pitched (float cents, int noteNumber = 69, float frequencyHz = 440.0f)
    {
        return { frequencyHz, cents, noteNumber, true };
    }

    /** An editor over an idle processor, shown in a chosen state. */
    struct ShownEditor
    {
        // Members are built before this body runs and the processor is declared before the editor,
        // so the editor always gets a processor that already exists; the processor is never
        // prepared, so only the state shown here drives the picture.
        explicit ShownEditor (const PitchReading& reading = {}, float holdLevel = 0.0f, bool showHz = false)
        {
            EditorStateProbe::show (editor, reading, holdLevel, showHz);
        }

        juce::Image image() { return render (editor); }

        QuillmarkAudioProcessor processor;
        QuillmarkAudioProcessorEditor editor { processor };
    };

    // Counts pixels whose colourDistance to the target is within the tolerance; the area's right
    // and bottom edges are excluded.
    int countPixels (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
    {
        int count = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (colourDistance (image.getPixelAt (x, y), colour) <= tolerance)
                    ++count;

        return count;
    }

    /** Pixels of two images that differ, outside a rectangle. */
    int differencesOutside (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> allowed)
    {
        // Exact ARGB comparison, walking a's size over b as well, so both images must be the same
        // size; an empty rectangle excludes nothing, so every differing pixel counts.
        int count = 0;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (! allowed.contains (x, y) && a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    ++count;

        return count;
    }
}

//==============================================================================
TEST (DisplayPaint, IdleShowsTheWellAndNoBall)
{
    ShownEditor shown;
    const auto image = shown.image();

    const auto background = DisplayProbes::background (geometry);
    const auto face = DisplayProbes::face (geometry);
    const auto screen = DisplayProbes::screen (geometry);
    // With no reading, the well at the ball's spot is bare.
    EXPECT_EQ (image.getPixelAt (ballAtZero.x, ballAtZero.y), EditorPalette::screenBottomColour);
    EXPECT_EQ (image.getPixelAt (background.x, background.y), EditorPalette::backgroundColour);
    EXPECT_EQ (image.getPixelAt (100, 20), EditorPalette::faceColour);
    EXPECT_EQ (image.getPixelAt (face.x, face.y), EditorPalette::faceColour);
    // The screen is a gradient, so its expected colour is worked out at the probe point and one
    // step of rounding is allowed.
    EXPECT_LE (colourDistance (image.getPixelAt (screen.x, screen.y), DisplayProbes::screenColourAt (geometry, screen)), 1);

    // Nowhere on the screen is there anything of a tuning colour.
    for (auto colour : { EditorPalette::tuneGreen, EditorPalette::tuneAmber, EditorPalette::tuneRed })
        EXPECT_EQ (countPixels (image, screenClip, colour, 40), 0);
}

TEST (DisplayPaint, BallSitsWhereTheCentsPutIt)
{
    struct Case
    {
        float cents;
        juce::Point<int> centre;
        juce::Colour colour;
    };
    const auto at = [] (float cents) { return DisplayProbes::ballCentre (geometry, cents); };
    // Minus 75 cents is expected at the minus-50 position, so the ball stops at the gauge's end;
    // the 25-cent case takes its colour from tuningColour instead of a palette constant.
    const Case cases[] { { 0.0f, at (0.0f), EditorPalette::tuneGreen },
                         { -50.0f, at (-50.0f), EditorPalette::tuneRed },
                         { -75.0f, at (-50.0f), EditorPalette::tuneRed },
                         { 50.0f, at (50.0f), EditorPalette::tuneRed },
                         { 12.0f, at (12.0f), EditorPalette::tuneAmber },
                         { 25.0f, at (25.0f), TunerDisplay::tuningColour (25.0f) } };

    for (const auto& c : cases)
    {
        // Hold 1 draws the ball at full opacity, so its centre must match the colour exactly.
        ShownEditor shown (pitched (c.cents), 1.0f);
        const auto image = shown.image();

        EXPECT_EQ (image.getPixelAt (c.centre.x, c.centre.y), c.colour) << c.cents << " ct";

        // The ball is 34 across: 15 px either side of its centre is still ball,
        // 19 px is not.
        EXPECT_EQ (image.getPixelAt (c.centre.x - 15, c.centre.y), c.colour) << c.cents << " ct";
        EXPECT_EQ (image.getPixelAt (c.centre.x + 15, c.centre.y), c.colour) << c.cents << " ct";
        EXPECT_GT (colourDistance (image.getPixelAt (c.centre.x, c.centre.y - 19), c.colour), 40) << c.cents << " ct";
    }
}

// Contrast with the note box case below, where note -1 draws no text although the ball still
// shows.
TEST (DisplayPaint, ANegativeNoteStillShowsTheBall)
{
    ShownEditor shown (pitched (0.0f, -1), 1.0f);
    EXPECT_EQ (shown.image().getPixelAt (ballAtZero.x, ballAtZero.y), EditorPalette::tuneGreen);
}

TEST (DisplayPaint, InTuneLightsTheGlowAndTheRing)
{
    ShownEditor idle;
    ShownEditor inTune (pitched (0.0f), 1.0f);
    ShownEditor offBy12 (pitched (12.0f), 1.0f);
    const auto idleImage = idle.image();
    const auto inTuneImage = inTune.image();
    const auto offImage = offBy12.image();

    // Just above the gauge line, inside the 7 px glow but clear of the
    // 1.7 px line: the screen with 31/255 of green over it.
    const auto glowPoint = DisplayProbes::glow (geometry);
    // Built the way the glow is drawn: green at alpha 31 laid over whatever the idle render has at
    // that pixel, within 2 for rounding.
    const auto expectedGlow = idleImage.getPixelAt (glowPoint.x, glowPoint.y)
                                  .overlaidWith (EditorPalette::tuneGreen.withAlpha ((juce::uint8) 31));
    EXPECT_LE (colourDistance (inTuneImage.getPixelAt (glowPoint.x, glowPoint.y), expectedGlow), 2);

    // At 12 cents the glow is gone, and the line and ring are their idle colours.
    EXPECT_EQ (offImage.getPixelAt (glowPoint.x, glowPoint.y), idleImage.getPixelAt (glowPoint.x, glowPoint.y));

    // On the line itself, far from any ball: lit green in tune, grey otherwise.
    const auto linePoint = DisplayProbes::gaugeLine (geometry);
    // A lit line must gain more than 60 in green over its idle grey.
    EXPECT_GT (inTuneImage.getPixelAt (linePoint.x, linePoint.y).getGreen(),
               idleImage.getPixelAt (linePoint.x, linePoint.y).getGreen() + 60);
    EXPECT_EQ (offImage.getPixelAt (linePoint.x, linePoint.y), idleImage.getPixelAt (linePoint.x, linePoint.y));

    // The top of the ring, clear of a ball at 5 cents: half lit there, unlit at 12.
    ShownEditor offBy5 (pitched (5.0f), 1.0f);
    const auto ringTop = DisplayProbes::ringTop (geometry);
    const auto idleRing = idleImage.getPixelAt (ringTop.x, ringTop.y);
    // At 5 cents the ring top gains more than 20 in green; at 12 cents it is exactly its idle
    // colour.
    EXPECT_GT (offBy5.image().getPixelAt (ringTop.x, ringTop.y).getGreen(), idleRing.getGreen() + 20);
    EXPECT_EQ (offImage.getPixelAt (ringTop.x, ringTop.y), idleRing);
}

TEST (DisplayPaint, NothingOfTheReadingLeavesTheScreen)
{
    // At the editor's size everything fits anyway; on a short editor the ball
    // at the gauge's ends falls below the screen and the clip must hold it.
    for (auto height : { 350, 200 })
    {
        for (auto cents : { -50.0f, 0.0f, 50.0f })
        {
            ShownEditor idle;
            ShownEditor live (pitched (cents), 1.0f);
            // Both editors are resized before rendering, so the only difference between the images
            // is the reading, and it must fall inside the clip for that height.
            idle.editor.setSize (440, height);
            live.editor.setSize (440, height);

            const auto clip = TunerDisplay::Geometry::forSize (440, height).clip;
            EXPECT_EQ (differencesOutside (idle.image(), live.image(), clip), 0)
                << cents << " ct at height " << height;
        }
    }
}

TEST (DisplayPaint, NoteBoxHoldsTheTuningColourOnlyWhileLive)
{
    ORVANTA_REQUIRE_FONT();

    struct Case
    {
        PitchReading reading;
        float holdLevel;
        bool expectText;
    };
    // Text is expected only with a pitch, a nonzero hold and a note number of zero or more; the
    // other three cases each break one of these.
    const Case cases[] { { pitched (0.0f), 1.0f, true },
                         { pitched (25.0f, 61), 1.0f, true },
                         { pitched (0.0f), 0.0f, false },
                         { { 440.0f, 0.0f, 69, false }, 1.0f, false },
                         { pitched (0.0f, -1), 1.0f, false } };

    for (const auto& c : cases)
    {
        ShownEditor shown (c.reading, c.holdLevel);
        const auto colour = TunerDisplay::tuningColour (c.reading.cents);
        // Tolerance 8 keeps anti-aliased edges out, so the 100-pixel bar needs the solid body of
        // the glyphs.
        const auto count = countPixels (shown.image(), noteBox, colour, 8);

        if (c.expectText)
            EXPECT_GT (count, 100) << c.reading.cents << " ct, note " << c.reading.noteNumber;
        else
            EXPECT_EQ (count, 0) << c.reading.cents << " ct, note " << c.reading.noteNumber;
    }
}

TEST (DisplayPaint, ReadoutFollowsTheUnit)
{
    ORVANTA_REQUIRE_FONT();

    // Only the readout changes with the unit; the note name stays.
    ShownEditor cents (pitched (0.0f), 1.0f, false);
    ShownEditor hertz (pitched (0.0f), 1.0f, true);
    const auto centsImage = cents.image();
    const auto hertzImage = hertz.image();

    EXPECT_GT (countPixels (centsImage, readoutBox, EditorPalette::tuneGreen, 8), 20);
    EXPECT_GT (countPixels (hertzImage, readoutBox, EditorPalette::tuneGreen, 8), 20);
    // The empty rectangle makes every differing pixel count, so the two units must render
    // differently somewhere; the next line confines all of that to the readout plus a 2 px margin.
    EXPECT_GT (differencesOutside (centsImage, hertzImage, {}), 0);
    EXPECT_EQ (differencesOutside (centsImage, hertzImage, readoutBox.expanded (2)), 0);
}

//==============================================================================
TEST (DisplayPaint, BallFadesTickByTickAfterThePitchIsLost)
{
    QuillmarkAudioProcessor processor;
    processor.prepareToPlay (sampleRate, 512);
    QuillmarkAudioProcessorEditor editor (processor);

    feed (processor, Signals::sine (440.0, sampleRate, settleLength));
    // This one tick takes the pitched reading at full hold; the silence is fed afterwards, so only
    // the ticks in the loop fade it.
    editor.timerCallback();
    feed (processor, std::vector<float> ((size_t) silenceLength, 0.0f));

    const auto colour = TunerDisplay::tuningColour (EditorStateProbe::displayReading (editor).cents);
    // These match the shell test's hold levels 0.88 down to 0.04 times 255, rounded: 0.88 × 255 =
    // 224.4 gives 224, 0.76 × 255 = 193.8 gives 194.
    const int alphaBytes[] { 224, 194, 163, 133, 102, 71, 41, 10 };

    for (auto alpha : alphaBytes)
    {
        editor.timerCallback();

        // The ball's centre covers the well entirely, so what shows there is
        // the well with the faded ball over it.
        const auto expected = EditorPalette::screenBottomColour.overlaidWith (colour.withAlpha ((juce::uint8) alpha));
        EXPECT_LE (colourDistance (render (editor).getPixelAt (ballAtZero.x, ballAtZero.y), expected), 2) << "alpha " << alpha;
    }

    // The ninth tick after silence takes the processor's pitchless reading, so the well must be
    // exact again.
    editor.timerCallback();
    EXPECT_EQ (render (editor).getPixelAt (ballAtZero.x, ballAtZero.y), EditorPalette::screenBottomColour);
}
