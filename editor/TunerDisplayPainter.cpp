#include "TunerDisplayPainter.h"

#include "SceneReplay.h"

#include <cmath>

using TunerDisplay::Frame;
using TunerDisplay::Geometry;

namespace
{
    /** The window, panel, face, header, bezel and screen: nothing in them
        depends on the reading.
    */
    void paintCase (juce::Graphics& g, const Geometry& geometry)
    {
        DisplayScene::Operations operations;
        DisplayScene::addCase (operations, geometry.model);
        SceneReplay::replay (g, operations);
    }

    /** The gauge, its labels, the well and the ring, lit by the glow as far
        as the hold allows. Drawn inside the screen's clip.
    */
    void paintGauge (juce::Graphics& g, const Geometry& geometry, float glow, float holdLevel)
    {
        DisplayScene::Operations operations;
        DisplayScene::addGauge (operations, geometry.model, glow, holdLevel);
        SceneReplay::replay (g, operations);
    }

    /** The ball, the note name and the readout, faded with the hold. Drawn
        inside the screen's clip.
    */
    void paintReading (juce::Graphics& g, const Geometry& geometry, const Frame& frame)
    {
        DisplayScene::Operations operations;
        DisplayScene::addReading (operations, geometry.model, frame.toModel());
        SceneReplay::replay (g, operations);
    }

    float glowOf (const Frame& frame) noexcept
    {
        return DisplayModel::inTuneGlow (frame.toModel());
    }

    /** A layer is copied one pixel to one pixel only when the editor's pixels
        map onto whole device pixels, which a whole-number scale guarantees;
        anything else would be resampled.
    */
    bool canCopyLayersAt (float scale) noexcept
    {
        return scale >= 1.0f && std::abs (scale - std::round (scale)) < 1.0e-4f;
    }
}

//==============================================================================
void TunerDisplayPainter::paintDirect (juce::Graphics& g, const Geometry& geometry, const Frame& frame)
{
    SceneReplay::replay (g, DisplayScene::display (geometry.model, frame.toModel()));
}

void TunerDisplayPainter::paint (juce::Graphics& g, const Geometry& geometry, const Frame& frame)
{
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();

    if (! canCopyLayersAt (scale))
    {
        paintDirect (g, geometry, frame);
        return;
    }

    updateLayers (geometry, scale);
    const auto glow = glowOf (frame);

    {
        // Where the gauge is lit, the unlit one would only be painted over.
        juce::Graphics::ScopedSaveState outsideLitGauge (g);

        if (glow > 0.0f)
            g.excludeClipRegion (geometry.litGaugeArea);

        drawLayer (g, idleLayer, scale);
    }

    juce::Graphics::ScopedSaveState inScreen (g);
    g.reduceClipRegion (geometry.clip);

    if (glow > 0.0f)
    {
        // The lit gauge is drawn over the bare screen, as a direct paint does.
        juce::Graphics::ScopedSaveState inGauge (g);
        g.reduceClipRegion (geometry.litGaugeArea);
        drawLayer (g, caseLayer, scale);
        paintGauge (g, geometry, glow, frame.holdLevel);
    }

    paintReading (g, geometry, frame);
}

//==============================================================================
void TunerDisplayPainter::updateLayers (const Geometry& geometry, float scale)
{
    const auto& bounds = geometry.bounds;

    if (scale == layerScale && bounds == layerBounds && caseLayer.isValid())
        return;

    const auto width = juce::jmax (1, juce::roundToInt (bounds.getWidth() * scale));
    const auto height = juce::jmax (1, juce::roundToInt (bounds.getHeight() * scale));

    caseLayer = juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());

    {
        juce::Graphics lg (caseLayer);
        lg.addTransform (juce::AffineTransform::scale (scale));
        paintCase (lg, geometry);
    }

    idleLayer = caseLayer.createCopy();

    {
        juce::Graphics lg (idleLayer);
        lg.addTransform (juce::AffineTransform::scale (scale));
        lg.reduceClipRegion (geometry.clip);
        paintGauge (lg, geometry, 0.0f, 0.0f);
    }

    layerBounds = bounds;
    layerScale = scale;
}

void TunerDisplayPainter::drawLayer (juce::Graphics& g, const juce::Image& layer, float scale)
{
    // At full opacity and without resampling, the copy is exact.
    g.setOpacity (1.0f);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed (layer, juce::AffineTransform::scale (1.0f / scale));
}
