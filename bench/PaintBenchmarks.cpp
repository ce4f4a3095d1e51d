// One frame of the editor, painted with its children into an image of its
// own size, the way a repaint of the window draws it.

#include "../analysis/QuillmarkAudioProcessor.h"
#include "support/Signals.h"

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace
{
    /** Lets the editor take the processor's latest reading, as its timer
        does, without a message loop running.
    */
    void tick (juce::AudioProcessorEditor& editor)
    {
        if (auto* timer = dynamic_cast<juce::Timer*> (&editor))
            timer->timerCallback();
    }

    void paintFrame (benchmark::State& state, bool live)
    {
        constexpr double sampleRate = 48000.0;

        QuillmarkAudioProcessor processor;
        processor.prepareToPlay (sampleRate, 512);

        if (live)
        {
            // A slightly sharp A, long enough for the smoothing to settle.
            auto tone = Signals::sine (442.0, sampleRate, 16 * 1024, 0.5);
            float* channel = tone.data();
            juce::AudioBuffer<float> buffer (&channel, 1, (int) tone.size());
            juce::MidiBuffer midi;
            processor.processBlock (buffer, midi);

            if (! processor.getReading().hasPitch)
                state.SkipWithError ("the tone was not analysed");
        }

        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        tick (*editor);

        juce::Image frame (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);

        for (auto _ : state)
        {
            juce::Graphics g (frame);
            editor->paintEntireComponent (g, false);
            benchmark::ClobberMemory();
        }

        state.counters["width"] = editor->getWidth();
        state.counters["height"] = editor->getHeight();
    }
}

BENCHMARK_CAPTURE (paintFrame, idle, false)->Name ("paint/idle")->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (paintFrame, live, true)->Name ("paint/live")->Unit (benchmark::kMicrosecond);
