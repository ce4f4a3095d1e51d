#include "ReferenceDragControl.h"

#include "EditorFonts.h"
#include "EditorPalette.h"
#include "WindowAlignedRepaint.h"

namespace
{
    constexpr float hertzPerPixel = 0.25f;
    constexpr float cornerSize = 4.0f;
    constexpr float markLength = 5.0f;
}

ReferenceDragControl::ReferenceDragControl()
{
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    setTitle ("Reference frequency");
}

ReferenceDragControl::~ReferenceDragControl() = default;

void ReferenceDragControl::setReference (float newHz)
{
    valueHz = ReferencePitch::constrain (newHz);
    repaintAlignedToWindow (*this, getLocalBounds());
}

void ReferenceDragControl::notifyChange()
{
    if (onReferenceChange != nullptr)
        onReferenceChange (valueHz);
}

//==============================================================================
void ReferenceDragControl::mouseDown (const juce::MouseEvent& e)
{
    dragging = true;
    dragStartY = e.position.y;
    dragStartValueHz = valueHz;
    repaintAlignedToWindow (*this, getLocalBounds());
}

void ReferenceDragControl::mouseDrag (const juce::MouseEvent& e)
{
    // Always from the state saved at the press, so that a pointer dragged past
    // a limit and back finds the value it had at that height.
    setReference ((dragStartY - e.position.y) * hertzPerPixel + dragStartValueHz);
    notifyChange();
}

void ReferenceDragControl::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
    repaintAlignedToWindow (*this, getLocalBounds());
}

void ReferenceDragControl::mouseDoubleClick (const juce::MouseEvent&)
{
    setReference (ReferencePitch::defaultHz);
    notifyChange();
}

//==============================================================================
void ReferenceDragControl::paint (juce::Graphics& g)
{
    const auto x0 = juce::jmax (0, getWidth() - boxWidth);
    const auto y0 = juce::jmax (0, (getHeight() - boxHeight) / 2);
    const juce::Rectangle<int> box (x0, y0, boxWidth, boxHeight);

    g.setColour (EditorPalette::controlFaceColour);
    g.fillRoundedRectangle (box.toFloat(), cornerSize);

    g.setColour (EditorPalette::controlEdgeColour);
    g.drawRoundedRectangle (box.toFloat(), cornerSize, 1.0f);

    g.setColour (EditorPalette::titleColour);
    g.setFont (EditorFonts::bold (14.0f));
    g.drawText (juce::String (juce::roundToInt (valueHz)) + " Hz",
                box.reduced (5, 1).toFloat(), juce::Justification::centred, true);

    if (! dragging)
        return;

    const auto left = (float) x0;
    const auto top = (float) y0;
    const auto right = left + (float) boxWidth;
    const auto bottom = top + (float) boxHeight;

    juce::Path marks;
    const auto addMark = [&marks] (float x1, float y1, float x2, float y2, float x3, float y3) {
        marks.startNewSubPath (x1, y1);
        marks.lineTo (x2, y2);
        marks.lineTo (x3, y3);
    };

    addMark (left, top + markLength, left, top, left + markLength, top);
    addMark (right - markLength, top, right, top, right, top + markLength);
    addMark (left, bottom - markLength, left, bottom, left + markLength, bottom);
    addMark (right - markLength, bottom, right, bottom, right, bottom - markLength);

    g.setColour (EditorPalette::logoColour);
    g.strokePath (marks, juce::PathStrokeType (1.2f));
}
