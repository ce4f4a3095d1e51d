/*
 * Turns vertical mouse drags into a reference frequency. mouseDown records the press point and
 * value, and each mouseDrag recomputes the value from that start, stores it through setReference
 * and reports it through onReferenceChange. paint replays a scene built from the value and the
 * drag state. setReference never reports, so the owner can set the value without being called
 * back.
 */
#include "ReferenceDragControl.h"

#include "DisplayModel.h"
#include "DisplayScene.h"
#include "SceneReplay.h"
#include "WindowAlignedRepaint.h"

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
    // Always measured from the press, so the result depends only on the total distance moved and
    // not on the values of earlier drag events.
    setReference (DisplayModel::draggedReference (dragStartValueHz, dragStartY, e.position.y));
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
    SceneReplay::replay (g, DisplayScene::referenceControl (getWidth(), getHeight(), valueHz, dragging));
}
