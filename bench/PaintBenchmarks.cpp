// One frame of the editor, painted with its children into an image of its
// own size, the way a repaint of the window draws it.

#include "../analysis/QuillmarkAudioProcessor.h"
#include "../editor/QuillmarkAudioProcessorEditor.h"
#include "support/Signals.h"

#include <benchmark/benchmark.h>

namespace
{
    /** Idle: nothing heard yet. Live: a steady tone, its note, gauge, ball
        and readout on screen.
    */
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

        // One tick takes the reading, as the editor's timer would without a
        // message loop running.
        QuillmarkAudioProcessorEditor editor (processor);
        editor.timerCallback();

        juce::Image frame (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);

        for (auto _ : state)
        {
            juce::Graphics g (frame);
            editor.paintEntireComponent (g, true);
            benchmark::ClobberMemory();
        }

        state.counters["width"] = editor.getWidth();
        state.counters["height"] = editor.getHeight();
    }
}

BENCHMARK_CAPTURE (paintFrame, idle, false)->Name ("paint/idle")->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (paintFrame, live, true)->Name ("paint/live")->Unit (benchmark::kMicrosecond);
