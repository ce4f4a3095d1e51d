// Frames of the editor, painted into an image of its own size the way a
// repaint of the window draws them: the whole editor with its children, the
// same painted the direct way with nothing cached, and the areas that one
// tick of a steady tone asks to have repainted. And the display model's
// part of a frame: its list of drawing operations, as the editor replays it
// and as its C interface hands it to a page.

#include "DisplayApi.h"
#include "DisplayScene.h"
#include "QuillmarkAudioProcessor.h"
#include "QuillmarkAudioProcessorEditor.h"
#include "TunerDisplayPainter.h"
#include "editor/EditorStateProbe.h"
#include "support/Signals.h"

#include <benchmark/benchmark.h>

namespace
{
    constexpr double sampleRate = 48000.0;

    enum class Frame
    {
        idle,
        live,
        liveDirect,
        liveTick
    };

    void playTone (QuillmarkAudioProcessor& processor, int length)
    {
        // A slightly sharp A.
        auto tone = Signals::sine (442.0, sampleRate, length, 0.5);
        float* channel = tone.data();
        juce::AudioBuffer<float> buffer (&channel, 1, (int) tone.size());
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
    }

    TunerDisplay::Frame frameOf (const QuillmarkAudioProcessorEditor& editor)
    {
        return { EditorStateProbe::displayReading (editor), EditorStateProbe::holdLevel (editor),
                 EditorStateProbe::showHz (editor) };
    }

    /** The editor as it painted itself before anything was cached: the
        display drawn afresh, then its children.
    */
    void paintDirect (juce::Graphics& g, QuillmarkAudioProcessorEditor& editor)
    {
        TunerDisplayPainter::paintDirect (g, TunerDisplay::Geometry::forSize (editor.getWidth(), editor.getHeight()),
                                          frameOf (editor));

        for (auto* child : editor.getChildren())
        {
            juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (child->getBounds());
            g.setOrigin (child->getPosition());
            child->paintEntireComponent (g, false);
        }
    }

    void paintFrame (benchmark::State& state, Frame kind)
    {
        QuillmarkAudioProcessor processor;
        processor.prepareToPlay (sampleRate, 512);

        if (kind != Frame::idle)
        {
            // Long enough for the smoothing to settle.
            playTone (processor, 16 * 1024);

            if (! processor.getReading().hasPitch)
                state.SkipWithError ("the tone was not analysed");
        }

        // One tick takes the reading, as the editor's timer would without a
        // message loop running.
        QuillmarkAudioProcessorEditor editor (processor);
        editor.timerCallback();

        juce::Image frame (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);

        // What the next tick of the tone, one analysis later, asks to have repainted.
        juce::RectangleList<int> tickArea (editor.getLocalBounds());

        if (kind == Frame::liveTick)
        {
            const auto before = frameOf (editor);
            playTone (processor, QuillmarkAudioProcessor::analysisHop);
            editor.timerCallback();
            tickArea.clear();

            for (const auto& r : TunerDisplay::changedArea (TunerDisplay::Geometry::forSize (editor.getWidth(), editor.getHeight()),
                                                            before, frameOf (editor)))
                tickArea.add (r);

            if (tickArea.isEmpty())
                state.SkipWithError ("the tick changed nothing");
        }

        for (auto _ : state)
        {
            juce::Graphics g (frame);

            if (kind == Frame::liveDirect)
            {
                paintDirect (g, editor);
            }
            else
            {
                g.reduceClipRegion (tickArea);
                editor.paintEntireComponent (g, true);
            }

            benchmark::ClobberMemory();
        }

        state.counters["width"] = editor.getWidth();
        state.counters["height"] = editor.getHeight();
        state.counters["painted_pixels"] = [&tickArea] {
            double pixels = 0.0;

            for (const auto& r : tickArea)
                pixels += (double) r.getWidth() * r.getHeight();

            return pixels;
        }();
    }
}

BENCHMARK_CAPTURE (paintFrame, idle, Frame::idle)->Name ("paint/idle")->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (paintFrame, live, Frame::live)->Name ("paint/live")->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (paintFrame, liveDirect, Frame::liveDirect)->Name ("paint/live-uncached")->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (paintFrame, liveTick, Frame::liveTick)->Name ("paint/live-tick")->Unit (benchmark::kMicrosecond);

namespace
{
    // A live frame 7.5 cents flat, part-way through its fade.
    void buildScene (benchmark::State& state)
    {
        const auto geometry = DisplayModel::Geometry::forSize (440, 350);
        const DisplayModel::Frame frame { { 437.0f, -7.5f, 69, true }, 0.76f, false };

        for (auto _ : state)
        {
            auto operations = DisplayScene::display (geometry, frame);
            benchmark::DoNotOptimize (operations.data());
        }
    }

    void buildFlatScene (benchmark::State& state)
    {
        const OrvantaDisplayFrame frame { 437.0f, -7.5f, 69, 1, 0.76f, 0 };

        for (auto _ : state)
            benchmark::DoNotOptimize (orvanta_display_scene (440, 350, &frame));
    }
}

BENCHMARK (buildScene)->Name ("paint/display-scene")->Unit (benchmark::kMicrosecond);
BENCHMARK (buildFlatScene)->Name ("paint/display-flat-scene")->Unit (benchmark::kMicrosecond);
