#include "TunerDisplayPainter.h"

#include "EditorFonts.h"
#include "EditorPalette.h"

#include <cmath>

using namespace EditorPalette;
using TunerDisplay::Frame;
using TunerDisplay::Geometry;

namespace
{
    /** The window, panel, face, header, bezel and screen: nothing in them
        depends on the reading.
    */
    void paintCase (juce::Graphics& g, const Geometry& geometry)
    {
        g.fillAll (backgroundColour);

        const auto& panel = geometry.panelArea;
        g.setGradientFill (juce::ColourGradient (panelTopColour, panel.getX(), panel.getY(),
                                                 panelBottomColour, panel.getX(), panel.getBottom(), false));
        g.fillRoundedRectangle (panel, 14.0f);

        g.setColour (panelEdgeColour);
        g.drawRoundedRectangle (geometry.panelOutline, 14.0f, 1.0f);

        g.setColour (faceColour);
        g.fillRoundedRectangle (geometry.faceArea, 9.0f);

        // Header: a dot in a cup, the title and the subtitle.
        juce::Path cup;
        cup.addCentredArc (40.0f, 37.0f, 8.0f, 8.0f, 0.0f,
                           juce::MathConstants<float>::halfPi, 1.5f * juce::MathConstants<float>::pi, true);
        g.setColour (logoColour);
        g.strokePath (cup, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.fillEllipse (36.2f, 33.2f, 7.6f, 7.6f);

        g.setColour (titleColour);
        g.setFont (EditorFonts::bold (17.0f));
        g.drawText ("ORVANTA", geometry.titleBox, juce::Justification::centredLeft, true);

        g.setColour (mutedTextColour);
        g.setFont (EditorFonts::bold (9.0f));
        g.drawText ("CHROMATIC PITCH ANALYZER", geometry.subtitleBox, juce::Justification::centredRight, true);

        // Bezel and screen.
        g.setColour (bezelColour);
        g.fillRoundedRectangle (geometry.bezel, 8.0f);

        const auto& screen = geometry.screenArea;
        g.setGradientFill (juce::ColourGradient (screenTopColour, screen.getX(), screen.getY(),
                                                 screenBottomColour, screen.getX(), screen.getBottom(), false));
        g.fillRoundedRectangle (screen, 6.0f);

        g.setColour (screenEdgeColour);
        g.drawRoundedRectangle (screen, 6.0f, 1.0f);
    }

    /** The gauge line with its glow, the scale labels, the well and the
        ring, lit by the glow as far as the hold allows. With no glow this is
        the same every frame. Drawn inside the screen's clip.
    */
    void paintGauge (juce::Graphics& g, const Geometry& geometry, float glow, float holdLevel)
    {
        juce::Path gauge;
        gauge.startNewSubPath (geometry.gaugeLeftX, geometry.gaugeEndY);
        gauge.quadraticTo (geometry.centreX, geometry.gaugeControlY, geometry.gaugeRightX, geometry.gaugeEndY);

        if (glow > 0.0f)
        {
            g.setColour (TunerDisplay::glowColour (glow, holdLevel));
            g.strokePath (gauge, juce::PathStrokeType (Geometry::glowThickness));
        }

        g.setColour (idleLineColour.interpolatedWith (tuneGreen, holdLevel * glow));
        g.strokePath (gauge, juce::PathStrokeType (Geometry::lineThickness));

        g.setColour (mutedTextColour);
        g.setFont (EditorFonts::regular (13.0f));
        g.drawText ("-50", geometry.minusLabelBox, juce::Justification::centredRight, true);
        g.drawText ("+50", geometry.plusLabelBox, juce::Justification::centredLeft, true);
        g.setFont (EditorFonts::bold (11.0f));
        g.drawText ("0", geometry.zeroLabelBox, juce::Justification::centred, true);

        g.setColour (screenBottomColour);
        g.fillEllipse (geometry.centreCircle);

        g.setColour (ringColour.interpolatedWith (tuneGreen, glow * holdLevel));
        g.drawEllipse (geometry.centreCircle, Geometry::ringThickness);
    }

    /** The ball, the note name and the readout, faded with the hold. Drawn
        inside the screen's clip.
    */
    void paintReading (juce::Graphics& g, const Geometry& geometry, const Frame& frame)
    {
        const auto& reading = frame.reading;
        const auto fadedTuning = TunerDisplay::tuningColour (reading.cents).withMultipliedAlpha (frame.holdLevel);

        if (TunerDisplay::isReadingLive (reading, frame.holdLevel))
        {
            const auto centre = TunerDisplay::ballCentre (geometry, TunerDisplay::gaugePosition (reading.cents));
            const auto radius = Geometry::ballDiameter / 2.0f;
            g.setColour (fadedTuning);
            g.fillEllipse (centre.x - radius, centre.y - radius, Geometry::ballDiameter, Geometry::ballDiameter);
        }

        g.setColour (fadedTuning);
        g.setFont (EditorFonts::bold (52.0f));
        g.drawText (TunerDisplay::noteText (reading, frame.holdLevel), geometry.noteBox,
                    juce::Justification::centredRight, true);
        g.setFont (EditorFonts::bold (17.0f));
        g.drawText (TunerDisplay::readoutText (reading, frame.holdLevel, frame.showHz), geometry.readoutBox,
                    juce::Justification::centredLeft, true);
    }

    float glowOf (const Frame& frame) noexcept
    {
        return TunerDisplay::inTuneGlow (frame.reading.cents,
                                         TunerDisplay::isReadingLive (frame.reading, frame.holdLevel));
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
    paintCase (g, geometry);

    // Everything that shows the reading stays inside the screen.
    juce::Graphics::ScopedSaveState inScreen (g);
    g.reduceClipRegion (geometry.clip);

    paintGauge (g, geometry, glowOf (frame), frame.holdLevel);
    paintReading (g, geometry, frame);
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
