#pragma once

#include "EditorStateProbe.h"

#include "QuillmarkAudioProcessor.h"
#include "support/ProcessorDriver.h"
#include "support/Signals.h"

#include <cmath>
#include <functional>

/** The editor over a real processor, brought into the states a musician
    sees: tones played, silence, the unit clicked.
*/
struct GalleryTuner
{
    static constexpr double sampleRate = 44100.0;
    static constexpr int settleLength = 32 * QuillmarkAudioProcessor::analysisHop;
    static constexpr int silenceLength = 2 * QuillmarkAudioProcessor::captureLength;

    GalleryTuner() { processor.prepareToPlay (sampleRate, 512); }

    /** A tone the given number of cents off A4, long enough to settle, and one tick. */
    void play (double cents, int length = settleLength)
    {
        feed (processor, Signals::sine (440.0 * std::pow (2.0, cents / 1200.0), sampleRate, length));
        editor.timerCallback();
    }

    void stopAndTick (int ticks)
    {
        feed (processor, std::vector<float> ((size_t) silenceLength, 0.0f));

        for (int i = 0; i < ticks; ++i)
            editor.timerCallback();
    }

    void clickUnit() { EditorStateProbe::unitButton (editor).onClick(); }

    QuillmarkAudioProcessor processor;
    QuillmarkAudioProcessorEditor editor { processor };
};

/** One of the gallery's states: its file name, how to reach it, and
    whether the display then shows a pitched reading.
*/
struct GalleryShot
{
    const char* fileName;
    std::function<void (GalleryTuner&)> setUp;
    bool live;
};

inline const std::vector<GalleryShot>& galleryShots()
{
    static const std::vector<GalleryShot> shots {
        { "idle.png", [] (GalleryTuner&) {}, false },
        { "in-tune.png", [] (GalleryTuner& t) { t.play (0.0); }, true },
        { "minus-25-ct.png", [] (GalleryTuner& t) { t.play (-25.0); }, true },
        { "plus-40-ct.png", [] (GalleryTuner& t) { t.play (40.0); }, true },
        { "hz-mode.png", [] (GalleryTuner& t) { t.play (0.0); t.clickUnit(); }, true },
        { "mid-fade.png", [] (GalleryTuner& t) { t.play (0.0); t.stopAndTick (4); }, true },
    };

    return shots;
}
