#pragma once

#include "QuillmarkAudioProcessorEditor.h"

/** Reads and sets the editor's display state and reaches its children, which
    the editor keeps to itself.
*/
struct EditorStateProbe
{
    static const PitchReading& displayReading (const QuillmarkAudioProcessorEditor& e) { return e.displayReading; }
    static float holdLevel (const QuillmarkAudioProcessorEditor& e) { return e.holdLevel; }
    static bool showHz (const QuillmarkAudioProcessorEditor& e) { return e.showHz; }
    static int timerInterval (const QuillmarkAudioProcessorEditor& e) { return e.getTimerInterval(); }

    static ReferenceDragControl& referenceControl (QuillmarkAudioProcessorEditor& e) { return e.referenceControl; }
    static juce::Label& referenceLabel (QuillmarkAudioProcessorEditor& e) { return e.referenceLabel; }
    static juce::TextButton& unitButton (QuillmarkAudioProcessorEditor& e) { return e.unitButton; }

    /** Puts the editor into a display state that a real processor cannot
        easily produce, such as exactly -50 cents.
    */
    static void show (QuillmarkAudioProcessorEditor& e, const PitchReading& reading, float holdLevel, bool showHz = false)
    {
        e.displayReading = reading;
        e.holdLevel = holdLevel;
        e.showHz = showHz;
    }
};
