#pragma once

#include "DisplayModel.h"
#include "ReferenceDragControl.h"
#include "TunerDisplayPainter.h"

#include "PitchReading.h"

#include <juce_audio_processors/juce_audio_processors.h>

class QuillmarkAudioProcessor;

//==============================================================================
/** The tuner's editor: a custom-painted display of the processor's latest
    reading, with the unit button, the "REFERENCE" caption and the reference
    control along its bottom edge.

    A 33 ms timer copies the processor's reading. When the pitch is lost the
    last pitched reading stays on screen for eight more ticks while holdLevel
    falls by 0.12 a tick, and the display fades with it.

    Everything here runs on the message thread; the processor is touched only
    through getReading and its atomic referenceHz.
*/
class QuillmarkAudioProcessorEditor : public juce::AudioProcessorEditor,
                                      private juce::Timer
{
public:
    explicit QuillmarkAudioProcessorEditor (QuillmarkAudioProcessor&);
    ~QuillmarkAudioProcessorEditor() override;

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;

    /** One tick: takes the processor's reading under the hold rule and
        repaints what changed on the display; a tick that changes nothing
        that is drawn asks for no repaint at all.
    */
    void timerCallback() override;

    /** The editor's fixed size. */
    static constexpr int editorWidth = 440;
    static constexpr int editorHeight = 350;

    /** How much holdLevel falls on each tick without pitch. */
    static constexpr float holdDecayPerTick = DisplayModel::holdDecayPerTick;

private:
    //==============================================================================
    friend struct EditorStateProbe;

    void toggleUnit();
    TunerDisplay::Frame currentFrame() const noexcept;

    /** Asks for a repaint of the parts of the display that differ from the
        frame last asked for.
    */
    void repaintChangedDisplay();

    QuillmarkAudioProcessor& tunerProcessor;
    PitchReading displayReading;
    float holdLevel = 0.0f;
    ReferenceDragControl referenceControl;
    juce::Label referenceLabel { juce::String(), juce::String() };
    juce::TextButton unitButton { DisplayModel::unitText (false) };
    bool showHz = false;

    TunerDisplay::Frame requestedFrame;
    TunerDisplayPainter displayPainter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuillmarkAudioProcessorEditor)
};
