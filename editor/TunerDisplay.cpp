/*
 * Builds the tuner display's geometry in JUCE types by converting DisplayModel's plain geometry
 * field by field, and wraps DisplayModel's liveness, colour, glow, position and text functions for
 * JUCE callers. It also works out repaint rectangles: where the lit gauge, the reading's texts and
 * the ball can touch pixels. changedArea compares two frames and collects those rectangles for
 * each live frame into a fixed-size Area, which a caller repaints to turn one frame's picture into
 * the next.
 */
#include "TunerDisplay.h"

#include "ModelToJuce.h"

namespace TunerDisplay
{
    using ModelToJuce::toJuce;

    Geometry Geometry::forSize (int width, int height)
    {
        Geometry g;
        const auto& m = g.model = DisplayModel::Geometry::forSize (width, height);

        g.bounds = toJuce (m.bounds);
        g.panelArea = toJuce (m.panelArea);
        g.panelOutline = toJuce (m.panelOutline);
        g.faceArea = toJuce (m.faceArea);
        g.titleBox = toJuce (m.titleBox);
        g.subtitleBox = toJuce (m.subtitleBox);
        g.screenArea = toJuce (m.screenArea);
        g.bezel = toJuce (m.bezel);
        g.clip = toJuce (m.clip);

        g.gaugeLeftX = m.gaugeLeftX;
        g.gaugeRightX = m.gaugeRightX;
        g.centreX = m.centreX;
        g.gaugeEndY = m.gaugeEndY;
        g.gaugeControlY = m.gaugeControlY;

        g.minusLabelBox = toJuce (m.minusLabelBox);
        g.plusLabelBox = toJuce (m.plusLabelBox);
        g.zeroLabelBox = toJuce (m.zeroLabelBox);
        g.centreCircle = toJuce (m.centreCircle);
        g.noteBox = toJuce (m.noteBox);
        g.readoutBox = toJuce (m.readoutBox);

        // A quadratic curve lies inside the triangle of its end and control
        // points, but the apex is only halfway to the control point; the
        // glow's full thickness on every side also covers its butt ends.
        const auto apexY = (g.gaugeEndY + g.gaugeControlY) / 2.0f;
        // With an end y of 169 and a control y of 101, apexY is 135, so the curve's box runs from
        // y 135 to 169 between the gauge's two ends.
        const auto curve = juce::Rectangle<float>::leftTopRightBottom (g.gaugeLeftX, apexY, g.gaugeRightX, g.gaugeEndY);
        // The union is rounded outward to whole pixels before clipping, so partly covered edge
        // pixels stay inside the area.
        g.litGaugeArea = curve.expanded (glowThickness)
                             .getUnion (g.centreCircle.expanded (ringThickness + 1.0f))
                             .getSmallestIntegerContainer()
                             .getIntersection (g.clip);

        // Glyph outlines and their antialiasing may reach a little past the
        // advance widths and the font's height that the texts are laid out by.
        constexpr float glyphOverhang = 6.0f;
        g.readingTextArea = g.noteBox.getUnion (g.readoutBox).expanded (glyphOverhang).getSmallestIntegerContainer().getIntersection (g.clip);

        return g;
    }

    juce::Rectangle<int> Geometry::ballArea (juce::Point<float> centre) const noexcept
    {
        // One pixel more than the circle for its antialiased edge.
        const auto radius = ballDiameter / 2.0f + 1.0f;
        // If ballDiameter were 10, the radius would be 6 and the box 12 pixels square before it is
        // rounded outward.
        return juce::Rectangle<float> (centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius)
            .getSmallestIntegerContainer();
    }

    //==============================================================================
    bool isReadingLive (const PitchReading& reading, float holdLevel) noexcept
    {
        return DisplayModel::isReadingLive (reading, holdLevel);
    }

    juce::Colour tuningColour (float cents)
    {
        return toJuce (DisplayModel::tuningColour (cents));
    }

    float inTuneGlow (float cents, bool readingLive) noexcept
    {
        return DisplayModel::inTuneGlow (cents, readingLive);
    }

    juce::Colour glowColour (float glow, float holdLevel)
    {
        return toJuce (DisplayModel::glowColour (glow, holdLevel));
    }

    float gaugePosition (float cents) noexcept
    {
        return DisplayModel::gaugePosition (cents);
    }

    juce::Point<float> ballCentre (const Geometry& g, float t) noexcept
    {
        const auto centre = DisplayModel::ballCentre (g.model, t);
        return { centre.x, centre.y };
    }

    //==============================================================================
    bool Frame::drawsSameAs (const Frame& other) const noexcept
    {
        // A live frame and a non-live one always differ, and two non-live frames always draw the
        // same, whatever their other fields hold.
        const auto live = isReadingLive (reading, holdLevel);

        if (live != isReadingLive (other.reading, other.holdLevel))
            return false;

        if (! live)
            return true;

        // Exact float equality, so any change in a drawn field counts; showHz is only compared for
        // live frames, because the return above covers the rest.
        return reading.frequencyHz == other.reading.frequencyHz
               && reading.cents == other.reading.cents
               && reading.noteNumber == other.reading.noteNumber
               && holdLevel == other.holdLevel
               && showHz == other.showHz;
    }

    void Area::add (juce::Rectangle<int> r, juce::Rectangle<int> clip) noexcept
    {
        r = r.getIntersection (clip);

        if (r.isEmpty())
            return;

        // A rectangle inside an already stored part is skipped, so boxes shared by both frames are
        // stored once; a larger box added later is still stored beside smaller ones.
        for (size_t i = 0; i < count; ++i)
            if (parts[i].contains (r))
                return;

        jassert (count < parts.size());

        // Two frames add at most three rectangles each, which fits six slots; if more ever arrive,
        // the extra one is dropped instead of written past the array.
        if (count < parts.size())
            parts[count++] = r;
    }

    Area changedArea (const Geometry& geometry, const Frame& before, const Frame& after) noexcept
    {
        Area area;

        if (before.drawsSameAs (after))
            return area;

        // Whatever differs between the two frames is something that one of
        // them draws over the idle picture, inside the screen.
        for (const auto* frame : { &before, &after })
        {
            if (! isReadingLive (frame->reading, frame->holdLevel))
                continue;

            const auto cents = frame->reading.cents;
            area.add (geometry.ballArea (ballCentre (geometry, gaugePosition (cents))), geometry.clip);

            // Asked as live because liveness was checked above; a positive glow means this frame
            // draws the lit gauge.
            if (inTuneGlow (cents, true) > 0.0f)
                area.add (geometry.litGaugeArea, geometry.clip);

            // A negative note number means no texts are drawn, so their area is added only when
            // there is a note.
            if (frame->reading.noteNumber >= 0)
                area.add (geometry.readingTextArea, geometry.clip);
        }

        return area;
    }

    //==============================================================================
    juce::String noteText (const PitchReading& reading, float holdLevel)
    {
        return DisplayModel::noteText (reading, holdLevel);
    }

    juce::String readoutText (const PitchReading& reading, float holdLevel, bool showHz)
    {
        return DisplayModel::readoutText (reading, holdLevel, showHz);
    }
}
