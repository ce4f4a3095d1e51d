#pragma once

#include "DisplayScene.h"
#include "ReferencePitch.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

//==============================================================================
/** A small box showing the reference pitch of A4 ("440 Hz") that the user
    drags up or down to change it, 0.25 Hz per pixel, always a whole number
    of hertz from 410 to 480. A double-click returns it to 440.

    It knows nothing of the processor: its owner sets the starting value with
    setReference and passes each new value on through onReferenceChange.
*/
class ReferenceDragControl : public juce::Component
{
public:
    ReferenceDragControl();
    ~ReferenceDragControl() override;

    /** Called with the new reference after every drag event and after a
        double-click reset, on the message thread.
    */
    std::function<void (float)> onReferenceChange;

    /** Shows a new reference, clamped to 410..480 and rounded to whole hertz.
        Does not call onReferenceChange.
    */
    void setReference (float newHz);

    /** The reference shown, in hertz. */
    float getReference() const noexcept { return valueHz; }

    //==============================================================================
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    /** Size of the value box, which sits against the right edge, centred vertically. */
    static constexpr int boxWidth = DisplayScene::referenceBoxWidth;
    static constexpr int boxHeight = DisplayScene::referenceBoxHeight;

private:
    void notifyChange();

    float valueHz = ReferencePitch::defaultHz;
    float dragStartValueHz = ReferencePitch::defaultHz;
    float dragStartY = 0.0f;
    bool dragging = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReferenceDragControl)
};
