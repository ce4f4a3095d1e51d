// The cached way of painting the display against the direct way: the same
// pixels for every state, at scale 1 and 2; repaints of only the areas the
// editor asks for keep a picture whole; and nothing is asked for while
// nothing on the display changes.

#include "EditorTestSupport.h"
#include "GalleryStates.h"

#include "TunerDisplay.h"
#include "TunerDisplayPainter.h"

using TunerDisplay::Frame;
using TunerDisplay::Geometry;

namespace
{
    const auto geometry = Geometry::forSize (QuillmarkAudioProcessorEditor::editorWidth,
                                             QuillmarkAudioProcessorEditor::editorHeight);

    Frame frameOf (const QuillmarkAudioProcessorEditor& editor)
    {
        return { EditorStateProbe::displayReading (editor), EditorStateProbe::holdLevel (editor),
                 EditorStateProbe::showHz (editor) };
    }

    /** An image for the editor at a scale, with a graphics context drawing
        in editor pixels, the way a window's peer paints.
    */
    struct Canvas
    {
        Canvas (float s, juce::Image::PixelFormat format = juce::Image::ARGB, const Geometry& size = geometry)
            : scale (s),
              image (format, juce::roundToInt (size.bounds.getWidth() * s),
                     juce::roundToInt (size.bounds.getHeight() * s), true, juce::SoftwareImageType())
        {
        }

        std::unique_ptr<juce::Graphics> graphics() const
        {
            auto g = std::make_unique<juce::Graphics> (image);
            g->addTransform (juce::AffineTransform::scale (scale));
            return g;
        }

        float scale;
        juce::Image image;
    };

    juce::Image renderDirect (const Frame& frame, float scale, juce::Image::PixelFormat format = juce::Image::ARGB,
                              const Geometry& size = geometry)
    {
        Canvas canvas (scale, format, size);
        TunerDisplayPainter::paintDirect (*canvas.graphics(), size, frame);
        return canvas.image;
    }

    juce::Image renderCached (TunerDisplayPainter& painter, const Frame& frame, float scale,
                              juce::Image::PixelFormat format = juce::Image::ARGB, const Geometry& size = geometry)
    {
        Canvas canvas (scale, format, size);
        painter.paint (*canvas.graphics(), size, frame);
        return canvas.image;
    }

    /** The editor painted the direct way with its children on top, as
        JUCE paints a component and its children.
    */
    juce::Image renderEditorDirect (QuillmarkAudioProcessorEditor& editor, float scale)
    {
        Canvas canvas (scale);
        auto g = canvas.graphics();
        TunerDisplayPainter::paintDirect (*g, geometry, frameOf (editor));

        for (auto* child : editor.getChildren())
        {
            juce::Graphics::ScopedSaveState state (*g);
            g->reduceClipRegion (child->getBounds());
            g->setOrigin (child->getPosition());
            child->paintEntireComponent (*g, false);
        }

        return canvas.image;
    }

    /** The pixels that differ between two images of the same size, in image
        pixels, leaving out those inside an allowed area.
    */
    struct Difference
    {
        int count = 0;
        juce::Rectangle<int> bounds;

        bool isEmpty() const noexcept { return count == 0; }
        juce::String toString() const { return juce::String (count) + " pixels in " + bounds.toString(); }
    };

    Difference difference (const juce::Image& a, const juce::Image& b, const juce::RectangleList<int>& allowed = {})
    {
        Difference d;
        const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
        const auto rowBytes = (size_t) (a.getWidth() * da.pixelStride);

        for (int y = 0; y < a.getHeight(); ++y)
        {
            const auto* ra = da.getLinePointer (y);
            const auto* rb = db.getLinePointer (y);

            if (std::memcmp (ra, rb, rowBytes) == 0)
                continue;

            for (int x = 0; x < a.getWidth(); ++x)
            {
                if (std::memcmp (ra + x * da.pixelStride, rb + x * db.pixelStride, (size_t) da.pixelStride) == 0
                    || allowed.containsPoint ({ x, y }))
                    continue;

                d.bounds = d.count == 0 ? juce::Rectangle<int> (x, y, 1, 1)
                                        : d.bounds.getUnion ({ x, y, 1, 1 });
                ++d.count;
            }
        }

        return d;
    }

    juce::String describe (const Frame& f)
    {
        return juce::String::formatted ("hasPitch %d, %.3f Hz, %.3f ct, note %d, hold %.2f, %s",
                                        (int) f.reading.hasPitch, (double) f.reading.frequencyHz,
                                        (double) f.reading.cents, f.reading.noteNumber,
                                        (double) f.holdLevel, f.showHz ? "Hz" : "ct");
    }

    /** Records the areas a component asks to have repainted, in its own
        pixels, instead of passing them on to a window.
    */
    struct RepaintRecorder : public juce::CachedComponentImage
    {
        explicit RepaintRecorder (juce::Component& c) : component (c) {}

        void paint (juce::Graphics&) override {}
        bool invalidateAll() override
        {
            asked.add (component.getLocalBounds());
            return false;
        }
        bool invalidate (const juce::Rectangle<int>& area) override
        {
            asked.add (area);
            return false;
        }
        void releaseResources() override {}

        juce::Component& component;
        juce::RectangleList<int> asked;
    };
}

//==============================================================================
// Every state of the gallery, reached through a real processor, comes out the
// same painted through the layers as painted directly: the layers hold the
// very pixels a direct paint draws first, they are copied one to one at a
// whole-number scale, and what follows is drawn with the same calls over the
// same pixels. So no rounding step is allowed: the match is exact, into an
// image with alpha and into one without, as a window's peer may use either.
TEST (DisplayCache, GalleryStatesMatchTheDirectPaintAtScaleOneAndTwo)
{
    ORVANTA_REQUIRE_FONT();

    // One painter for every case, so that its layers are reused across
    // states and drawn again when the scale changes.
    TunerDisplayPainter painter;
    const auto folder = EditorTestSupport::outputFolder ("display-cache");

    for (auto scale : { 1.0f, 2.0f })
    {
        for (auto format : { juce::Image::ARGB, juce::Image::RGB })
        {
            juce::Image idle;

            for (const auto& shot : galleryShots())
            {
                GalleryTuner tuner;
                shot.setUp (tuner);
                const auto frame = frameOf (tuner.editor);
                const auto what = juce::String (shot.fileName) + " at scale " + juce::String (scale)
                                  + (format == juce::Image::RGB ? " without alpha" : " with alpha");

                ASSERT_EQ (frame.reading.hasPitch, shot.live) << what;

                const auto direct = renderDirect (frame, scale, format);
                const auto cached = renderCached (painter, frame, scale, format);

                EXPECT_EQ (painter.getLayerScale(), scale) << what;
                ASSERT_EQ (cached.getBounds(), direct.getBounds()) << what;
                const auto differing = difference (direct, cached);
                EXPECT_TRUE (differing.isEmpty()) << what << ": " << differing.toString();

                // The states themselves differ, so the comparison has something to find.
                if (! idle.isValid())
                    idle = direct;
                else
                    EXPECT_FALSE (difference (idle, direct).isEmpty()) << what;

                if (format == juce::Image::ARGB)
                    EditorTestSupport::writePng (cached, folder.getChildFile (juce::String ("x") + juce::String (scale)
                                                                              + "-" + shot.fileName));
            }
        }
    }
}

//==============================================================================
namespace
{
    PitchReading pitched (float cents, int noteNumber = 69, float frequencyHz = 440.0f)
    {
        return { frequencyHz, cents, noteNumber, true };
    }

    /** Frames across the display's ranges: every note name, the colour and
        glow boundaries, the ends of the gauge, long readouts, the fade, a
        live reading without a note, and readings the display does not show.
    */
    std::vector<Frame> frameTable()
    {
        std::vector<Frame> frames {
            { {}, 0.0f, false },
            { { 0.0f, 13.0f, -1, false }, 0.0f, true }, // no pitch, stale cents: drawn as idle
            { pitched (3.0f), 0.0f, false },            // the hold has run out
            { pitched (0.0f), 1.0f, false },
            { pitched (0.0f), 1.0f, true },
            { pitched (-0.04f), 1.0f, false },
            { pitched (0.04f, 69, 440.01f), 1.0f, true },
            { pitched (-7.5f), 1.0f, false },
            { pitched (9.99f), 1.0f, false },
            { pitched (10.0f), 1.0f, false },
            { pitched (-12.0f), 1.0f, false },
            { pitched (25.0f), 1.0f, false },
            { pitched (-25.0f), 1.0f, false },
            { pitched (40.0f), 1.0f, false },
            { pitched (-50.0f), 1.0f, false },
            { pitched (50.0f), 1.0f, false },
            { pitched (-73.0f), 1.0f, false },
            { pitched (88.0f), 1.0f, false },
            { pitched (-49.9f, 127, 12543.9f), 1.0f, true },
            { pitched (2.0f, 21, 27.53f), 1.0f, true },
            { pitched (0.0f, -1, 0.0f), 1.0f, false }, // live without a note: the ball alone
            { pitched (0.0f), 0.88f, false },
            { pitched (0.0f), 0.52f, true },
            { pitched (5.0f), 0.04f, false },
            { pitched (-30.0f), 0.4f, false },
        };

        for (int note = 60; note < 72; ++note)
            frames.push_back ({ pitched (-3.0f + (float) (note - 60), note), 1.0f, false });

        return frames;
    }
}

// The same holds across the frame table, also on a short editor whose screen
// cuts through the gauge, and at a scale the layers cannot be copied at,
// where the painter draws directly.
TEST (DisplayCache, FramesMatchTheDirectPaintOnEverySizeAndScale)
{
    ORVANTA_REQUIRE_FONT();

    TunerDisplayPainter painter;

    for (auto height : { 350, 200, 120 })
    {
        const auto size = Geometry::forSize (440, height);

        for (auto scale : { 1.0f, 2.0f, 1.5f })
        {
            for (const auto& frame : frameTable())
            {
                const auto what = describe (frame) + " at 440 x " + juce::String (height) + ", scale " + juce::String (scale);
                const auto differing = difference (renderDirect (frame, scale, juce::Image::ARGB, size),
                                                   renderCached (painter, frame, scale, juce::Image::ARGB, size));
                EXPECT_TRUE (differing.isEmpty()) << what << ": " << differing.toString();
            }
        }
    }

    // The last scale was not a whole number: the layers were left as they were.
    EXPECT_EQ (painter.getLayerScale(), 2.0f);
}

// Any two frames differ only inside the area the display names as changed
// between them, so repainting that area alone turns one picture into the
// other. Frames that are said to draw the same must give the same pixels.
TEST (DisplayCache, FramesDifferOnlyInsideTheirChangedArea)
{
    ORVANTA_REQUIRE_FONT();

    const auto frames = frameTable();

    for (auto scale : { 1.0f, 2.0f })
    {
        std::vector<juce::Image> images;

        for (const auto& frame : frames)
            images.push_back (renderDirect (frame, scale));

        for (size_t i = 0; i < frames.size(); ++i)
        {
            for (size_t j = 0; j < frames.size(); ++j)
            {
                if (i == j)
                    continue;

                const auto what = describe (frames[i]) + " -> " + describe (frames[j]) + " at scale " + juce::String (scale);
                const auto changed = TunerDisplay::changedArea (geometry, frames[i], frames[j]);

                if (frames[i].drawsSameAs (frames[j]))
                {
                    EXPECT_TRUE (changed.isEmpty()) << what;
                    EXPECT_TRUE (difference (images[i], images[j]).isEmpty()) << what;
                    continue;
                }

                EXPECT_FALSE (changed.isEmpty()) << what;

                // In image pixels, every pixel that differs must be covered.
                juce::RectangleList<int> scaledChanged;
                for (const auto& r : changed)
                    scaledChanged.add (r * (int) scale);

                const auto missed = difference (images[i], images[j], scaledChanged);
                EXPECT_TRUE (missed.isEmpty()) << what << ": missed " << missed.toString();
            }
        }
    }
}

//==============================================================================
namespace
{
    /** A step a musician takes, then the tick that follows. */
    struct Step
    {
        const char* what;
        std::function<void (GalleryTuner&)> act;
    };

    const Step steps[] {
        { "in tune", [] (GalleryTuner& t) { t.play (0.0); } },
        { "a little sharp", [] (GalleryTuner& t) { t.play (6.0, QuillmarkAudioProcessor::analysisHop); } },
        { "sharper", [] (GalleryTuner& t) { t.play (18.0); } },
        { "far flat", [] (GalleryTuner& t) { t.play (-45.0); } },
        { "unit to hertz", [] (GalleryTuner& t) { t.clickUnit(); } },
        { "a fifth up", [] (GalleryTuner& t) { t.play (700.0); } },
        { "in tune again, in hertz", [] (GalleryTuner& t) { t.play (0.0); } },
        { "fading, two ticks", [] (GalleryTuner& t) { t.stopAndTick (2); } },
        { "unit back to cents", [] (GalleryTuner& t) { t.clickUnit(); } },
        { "fading, one tick", [] (GalleryTuner& t) { t.editor.timerCallback(); } },
        { "a tone mid-fade", [] (GalleryTuner& t) { t.play (-8.0); } },
        { "fading out", [] (GalleryTuner& t) { t.stopAndTick (12); } },
        { "a tone after the fade", [] (GalleryTuner& t) { t.play (30.0); } },
        { "one tick at a time", [] (GalleryTuner& t) { t.stopAndTick (1); t.editor.timerCallback(); } },
        { "back in tune", [] (GalleryTuner& t) { t.play (1.0); } },
    };
}

// A picture kept from frame to frame and repainted only where the editor
// asks stays equal to a full direct paint of every frame: a missed area
// would leave stale pixels behind.
TEST (DisplayCache, RepaintingOnlyTheAskedAreasKeepsThePictureWhole)
{
    ORVANTA_REQUIRE_FONT();

    for (auto scale : { 1.0f, 2.0f })
    {
        GalleryTuner tuner;
        auto& editor = tuner.editor;
        editor.setVisible (true);

        auto* recorder = new RepaintRecorder (editor);
        editor.setCachedComponentImage (recorder);

        Canvas picture (scale);
        editor.paintEntireComponent (*picture.graphics(), true);
        recorder->asked.clear();

        for (const auto& step : steps)
        {
            const auto what = juce::String (step.what) + " at scale " + juce::String (scale);
            step.act (tuner);

            for (const auto& area : recorder->asked)
            {
                auto g = picture.graphics();
                g->reduceClipRegion (area);
                editor.paintEntireComponent (*g, true);
            }

            EXPECT_FALSE (recorder->asked.isEmpty()) << what << ": every step changes the display";
            recorder->asked.clear();

            const auto expected = renderEditorDirect (editor, scale);
            const auto stale = difference (expected, picture.image);
            EXPECT_TRUE (stale.isEmpty()) << what << ": stale " << stale.toString();
        }

        editor.setCachedComponentImage (nullptr);
    }
}

// Once the hold has faded, ticks ask for no repaint at all; nor do ticks
// that find the same reading as the last, live or not. The fade itself and
// a unit click on a live reading are repainted at once.
TEST (DisplayCache, TicksThatChangeNothingAskForNoRepaint)
{
    GalleryTuner tuner;
    auto& editor = tuner.editor;
    editor.setVisible (true);
    auto* recorder = new RepaintRecorder (editor);
    editor.setCachedComponentImage (recorder);
    editor.repaint();
    ASSERT_FALSE (recorder->asked.isEmpty()) << "the recorder hears the editor's repaints";
    recorder->asked.clear();

    // A new editor before any sound.
    for (int i = 0; i < 5; ++i)
        editor.timerCallback();

    EXPECT_TRUE (recorder->asked.isEmpty()) << recorder->asked.getBounds().toString();

    tuner.play (0.0);
    EXPECT_TRUE (recorder->asked.containsRectangle (geometry.ballArea ({ geometry.centreX, 135.0f }).getIntersection (geometry.clip)));
    recorder->asked.clear();

    // The same reading again: the processor has heard nothing new.
    editor.timerCallback();
    EXPECT_TRUE (recorder->asked.isEmpty()) << "a live tick with the reading unchanged";

    tuner.clickUnit();
    EXPECT_TRUE (recorder->asked.containsRectangle (geometry.readoutBox.toNearestInt())) << "the unit click";
    recorder->asked.clear();

    feed (tuner.processor, std::vector<float> ((size_t) GalleryTuner::silenceLength, 0.0f));

    for (int tick = 1; tick <= 9; ++tick)
    {
        editor.timerCallback();
        EXPECT_FALSE (recorder->asked.isEmpty()) << "fade tick " << tick;
        recorder->asked.clear();
    }

    ASSERT_EQ (EditorStateProbe::holdLevel (editor), 0.0f);

    for (int tick = 10; tick <= 40; ++tick)
        editor.timerCallback();

    EXPECT_TRUE (recorder->asked.isEmpty()) << "after the fade: " << recorder->asked.getBounds().toString();

    // A unit click with nothing live changes nothing on the display.
    tuner.clickUnit();
    auto displayAsked = recorder->asked;
    displayAsked.subtract (EditorStateProbe::unitButton (editor).getBounds());
    EXPECT_TRUE (displayAsked.isEmpty()) << displayAsked.getBounds().toString();

    editor.setCachedComponentImage (nullptr);
}
