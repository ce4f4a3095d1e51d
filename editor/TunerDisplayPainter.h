#pragma once

#include "TunerDisplay.h"

/** Draws the tuner display for a frame.

    Most of the display never changes: the panel, the header, the screen, the
    gauge's scale labels and the centre well. Those are drawn once into
    layers at the context's physical pixel scale, and every frame copies
    them and draws only what shows the reading on top, with the same calls
    in the same order as a direct paint, so that each pixel comes out the
    same.
*/
class TunerDisplayPainter
{
public:
    TunerDisplayPainter() = default;

    /** Paints the frame through the cached layers, drawing them again first
        when the size or the scale has changed. Where a layer could not be
        copied pixel for pixel (a scale that is not a whole number), it paints
        directly instead.
    */
    void paint (juce::Graphics&, const TunerDisplay::Geometry&, const TunerDisplay::Frame&);

    /** Paints the whole display afresh, back to front, with nothing cached. */
    static void paintDirect (juce::Graphics&, const TunerDisplay::Geometry&, const TunerDisplay::Frame&);

    /** The scale the layers were last drawn at, 0 before the first. */
    float getLayerScale() const noexcept { return layerScale; }

private:
    //==============================================================================
    void updateLayers (const TunerDisplay::Geometry&, float scale);
    static void drawLayer (juce::Graphics&, const juce::Image&, float scale);

    /** The window, panel, header, bezel and screen; and the same with the
        unlit gauge, its labels, the well and the ring drawn on the screen.
    */
    juce::Image caseLayer, idleLayer;
    juce::Rectangle<float> layerBounds;
    float layerScale = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TunerDisplayPainter)
};
