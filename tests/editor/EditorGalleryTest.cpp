// Renders the editor in the states a musician sees, fed by a real processor,
// and writes them as PNGs into the build folder's test-output/gallery for a
// person to look at. The in-tune render is the README's screenshot.

#include "EditorStateProbe.h"
#include "EditorTestSupport.h"

#include "../../analysis/QuillmarkAudioProcessor.h"
#include "support/ProcessorDriver.h"
#include "support/Signals.h"

#include <cmath>
#include <functional>

namespace
{
    constexpr double sampleRate = 44100.0;
    constexpr int settleLength = 32 * QuillmarkAudioProcessor::analysisHop;
    constexpr int silenceLength = 2 * QuillmarkAudioProcessor::captureLength;

    struct GalleryTuner
    {
        GalleryTuner()                      { processor.prepareToPlay (sampleRate, 512); }

        void play (double cents)
        {
            feed (processor, Signals::sine (440.0 * std::pow (2.0, cents / 1200.0), sampleRate, settleLength));
            editor.timerCallback();
        }

        void stopAndTick (int ticks)
        {
            feed (processor, std::vector<float> ((size_t) silenceLength, 0.0f));

            for (int i = 0; i < ticks; ++i)
                editor.timerCallback();
        }

        QuillmarkAudioProcessor processor;
        QuillmarkAudioProcessorEditor editor { processor };
    };

    struct Shot
    {
        const char* fileName;
        std::function<void (GalleryTuner&)> setUp;
        bool live;
    };
}

TEST (EditorGallery, WritesTheRenderedStates)
{
    ORVANTA_REQUIRE_FONT();

    const Shot shots[] {
        { "idle.png",        [] (GalleryTuner&) {}, false },
        { "in-tune.png",     [] (GalleryTuner& t) { t.play (0.0); }, true },
        { "minus-25-ct.png", [] (GalleryTuner& t) { t.play (-25.0); }, true },
        { "plus-40-ct.png",  [] (GalleryTuner& t) { t.play (40.0); }, true },
        { "hz-mode.png",     [] (GalleryTuner& t) { t.play (0.0); EditorStateProbe::unitButton (t.editor).onClick(); }, true },
        { "mid-fade.png",    [] (GalleryTuner& t) { t.play (0.0); t.stopAndTick (4); }, true },
    };

    const auto folder = EditorTestSupport::outputFolder ("gallery");

    for (const auto& shot : shots)
    {
        GalleryTuner tuner;
        shot.setUp (tuner);

        EXPECT_EQ (EditorStateProbe::displayReading (tuner.editor).hasPitch, shot.live) << shot.fileName;

        const auto file = folder.getChildFile (shot.fileName);
        ASSERT_TRUE (EditorTestSupport::writePng (EditorTestSupport::render (tuner.editor), file)) << file.getFullPathName();

        const auto readBack = juce::ImageFileFormat::loadFrom (file);
        EXPECT_EQ (readBack.getBounds(), juce::Rectangle<int> (0, 0, 440, 350)) << shot.fileName;
    }
}
