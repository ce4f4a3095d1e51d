/*
 * Times one full repaint of the editor into an ARGB image of its own size, either idle or after a
 * 440 Hz sine has been processed so that a reading is shown. Setup and one timer tick happen
 * before the timed loop, so only paintEntireComponent is measured.
 */
#include "../analysis/QuillmarkAudioProcessor.h"
#include "../editor/QuillmarkAudioProcessorEditor.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
    /** One repaint of the whole editor into an image, as every 33 ms tick
        asks for: idle (range 0) or live with a 440 Hz tone (range 1).
    */
    void paintEditor (benchmark::State& state)
    {
        juce::ScopedJuceInitialiser_GUI juceInitialiser;

        QuillmarkAudioProcessor processor;
        processor.prepareToPlay (44100.0, 512);

        if (state.range (0) != 0)
        {
            juce::AudioBuffer<float> buffer (1, 512);
            juce::MidiBuffer midi;

            // 64 blocks of 512 samples are 32768 samples, about 0.74 s at 44.1 kHz.
            for (int block = 0; block < 64; ++block)
            {
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample (0, i, 0.5f * (float) std::sin (6.283185307179586 * 440.0 * (block * 512 + i) / 44100.0));

                processor.processBlock (buffer, midi);
            }
        }

        QuillmarkAudioProcessorEditor editor (processor);
        editor.timerCallback();

        juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);

        for (auto _ : state)
        {
            juce::Graphics g (image);
            editor.paintEntireComponent (g, true);
            benchmark::ClobberMemory();
        }
    }
}

// Registered as "paintEditor" with arguments 0 and 1.
BENCHMARK (paintEditor)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
