/*
 * Turns the display's geometry and a frame's reading into flat lists of drawing operations, back
 * to front, with every colour already resolved from the palette or from DisplayModel. Small local
 * builders each fill one Operation or PathStep and leave every other field at its default. display
 * stacks the case, which does not depend on the reading, then a saveAndClip, the gauge and the
 * reading, and closes with a restore, so everything drawn after the clip stays inside the screen.
 * The unit button, the reference caption and the reference control are built separately, each in
 * its own pixels from its width and height.
 */
#include "DisplayScene.h"

#include "DisplayPalette.h"
#include "NoteMath.h"

#include <algorithm>

namespace DisplayScene
{
    namespace
    {
        using Kind = Operation::Kind;
        using DisplayModel::Geometry;

        constexpr float pi = 3.14159265358979323846f;

        // Corner radii shrink from the outside in: 14 for the panel, 9 for the face, 8 for the
        // bezel and 6 for the screen; outlineThickness is shared by the panel, screen, button and
        // reference-box outlines.
        constexpr float panelCornerSize = 14.0f;
        constexpr float faceCornerSize = 9.0f;
        constexpr float bezelCornerSize = 8.0f;
        constexpr float screenCornerSize = 6.0f;
        constexpr float outlineThickness = 1.0f;

        constexpr Point emblemCentre { 40.0f, 37.0f };
        constexpr float emblemRadius = 8.0f;
        constexpr float emblemThickness = 1.8f;
        // The dot's box is centred on the emblem, since 36.2 + 7.6 / 2 = 40 and 33.2 + 7.6 / 2 =
        // 37, so a dot 7.6 across sits at the cup's centre, inside its radius of 8.
        constexpr Rect emblemDot { 36.2f, 33.2f, 7.6f, 7.6f };

        constexpr float referenceCornerSize = 4.0f;
        constexpr float referenceFontHeight = 14.0f;
        // Each corner mark drawn while the reference control is dragged has two arms of this
        // length, one along each edge.
        constexpr float markLength = 5.0f;
        constexpr float markThickness = 1.2f;

        // Every field not passed keeps the Operation default, so thickness stays 0 and hasGradient
        // stays false.
        Operation filled (Kind kind, Rect rect, DisplayColour colour, float cornerSize = 0.0f)
        {
            Operation op;
            op.kind = kind;
            op.rect = rect;
            op.colour = colour;
            op.cornerSize = cornerSize;
            return op;
        }

        // Same as filled plus a stroke width; the corner size still defaults to 0, which suits
        // ellipses.
        Operation stroked (Kind kind, Rect rect, DisplayColour colour, float thickness, float cornerSize = 0.0f)
        {
            auto op = filled (kind, rect, colour, cornerSize);
            op.thickness = thickness;
            return op;
        }

        /** A rounded rectangle filled with a gradient running down its left edge. */
        Operation verticalGradient (Rect rect, DisplayColour top, DisplayColour bottom, float cornerSize)
        {
            // The plain colour is set to the top colour as well, and both gradient points share
            // the rect's x, so the fill changes only from rect.y down to its bottom.
            auto op = filled (Kind::fillRoundedRectangle, rect, top, cornerSize);
            op.hasGradient = true;
            op.gradient = { top, { rect.x, rect.y }, bottom, { rect.x, rect.getBottom() } };
            return op;
        }

        // Defaults to mitered joints and butt ends, which the gauge curve and the corner marks
        // keep; only the emblem asks for curved joints and rounded caps.
        Operation path (std::vector<PathStep> steps, DisplayColour colour, float thickness,
                        Joint joint = Joint::mitered, Cap cap = Cap::butt)
        {
            Operation op;
            op.kind = Kind::strokePath;
            op.path = std::move (steps);
            op.colour = colour;
            op.thickness = thickness;
            op.joint = joint;
            op.cap = cap;
            return op;
        }

        // A default PathStep already has kind startNewSubPath, so moveTo only sets the point.
        PathStep moveTo (float x, float y) noexcept
        {
            PathStep step;
            step.x = x;
            step.y = y;
            return step;
        }

        // Reuses moveTo for the point, then switches the kind.
        PathStep lineTo (float x, float y) noexcept
        {
            auto step = moveTo (x, y);
            step.kind = PathStep::Kind::lineTo;
            return step;
        }

        // An empty string adds no operation at all, so callers can pass a text from DisplayModel
        // without checking it first.
        void addText (Operations& ops, std::string text, Rect box, DisplayColour colour, float height, bool bold,
                      Justification justification)
        {
            if (text.empty())
                return;

            auto op = filled (Kind::text, box, colour);
            op.text = std::move (text);
            op.fontHeight = height;
            op.bold = bold;
            op.justification = justification;
            ops.push_back (std::move (op));
        }

        // Two steps: start at the left end, then one quadratic to the right end at the same height
        // gaugeEndY, bent towards (centreX, gaugeControlY). A fresh vector is built for each call
        // because path takes its steps by value and both the glow and the line need one.
        std::vector<PathStep> gaugeCurve (const Geometry& g)
        {
            PathStep curve;
            curve.kind = PathStep::Kind::quadraticTo;
            curve.controlX = g.centreX;
            curve.controlY = g.gaugeControlY;
            curve.x = g.gaugeRightX;
            curve.y = g.gaugeEndY;
            return { moveTo (g.gaugeLeftX, g.gaugeEndY), curve };
        }
    }

    //==============================================================================
    void addCase (Operations& ops, const Geometry& g)
    {
        using namespace DisplayPalette;

        // A default Operation has kind fillAll, so setting the colour is enough to paint the whole
        // window first.
        Operation background;
        background.colour = backgroundColour;
        ops.push_back (background);

        ops.push_back (verticalGradient (g.panelArea, panelTopColour, panelBottomColour, panelCornerSize));
        ops.push_back (stroked (Kind::strokeRoundedRectangle, g.panelOutline, panelEdgeColour, outlineThickness, panelCornerSize));
        ops.push_back (filled (Kind::fillRoundedRectangle, g.faceArea, faceColour, faceCornerSize));

        // Header: a dot in a cup, the lower half of a circle from its right
        // through its lowest point to its left; the title and the subtitle.
        PathStep cup;
        cup.kind = PathStep::Kind::centredArc;
        cup.x = emblemCentre.x;
        cup.y = emblemCentre.y;
        cup.radius = emblemRadius;
        // With angles measured clockwise from 12 o'clock, pi / 2 is 3 o'clock and 1.5 pi is 9
        // o'clock, passing 6 o'clock at pi.
        cup.fromRadians = pi / 2.0f;
        cup.toRadians = 1.5f * pi;
        // Curved joints and rounded caps give the open arc rounded ends.
        ops.push_back (path ({ cup }, logoColour, emblemThickness, Joint::curved, Cap::rounded));
        ops.push_back (filled (Kind::fillEllipse, emblemDot, logoColour));

        addText (ops, "ORVANTA", g.titleBox, titleColour, 17.0f, true, Justification::left);
        addText (ops, "CHROMATIC PITCH ANALYZER", g.subtitleBox, mutedTextColour, 9.0f, true, Justification::right);

        // The bezel goes first, then the screen gradient over it, then the outline on the very
        // same screen rect, so the outline lies on the gradient's edge.
        ops.push_back (filled (Kind::fillRoundedRectangle, g.bezel, bezelColour, bezelCornerSize));
        ops.push_back (verticalGradient (g.screenArea, screenTopColour, screenBottomColour, screenCornerSize));
        ops.push_back (stroked (Kind::strokeRoundedRectangle, g.screenArea, screenEdgeColour, outlineThickness, screenCornerSize));
    }

    void addGauge (Operations& ops, const Geometry& g, float glow, float holdLevel)
    {
        using namespace DisplayPalette;

        // With no glow the wide stroke is left out entirely, so the gauge adds one operation
        // fewer. When there is a glow it goes first, so the thin line is drawn over it.
        if (glow > 0.0f)
            ops.push_back (path (gaugeCurve (g), DisplayModel::glowColour (glow, holdLevel), Geometry::glowThickness));

        ops.push_back (path (gaugeCurve (g), DisplayModel::gaugeLineColour (glow, holdLevel), Geometry::lineThickness));

        addText (ops, "-50", g.minusLabelBox, mutedTextColour, 13.0f, false, Justification::right);
        addText (ops, "+50", g.plusLabelBox, mutedTextColour, 13.0f, false, Justification::left);
        addText (ops, "0", g.zeroLabelBox, mutedTextColour, 11.0f, true, Justification::centre);

        // The well is filled after the curve, so it hides any part of the line inside the centre
        // circle, and the ring is then stroked over the same circle.
        ops.push_back (filled (Kind::fillEllipse, g.centreCircle, screenBottomColour));
        ops.push_back (stroked (Kind::strokeEllipse, g.centreCircle, DisplayModel::ringLineColour (glow, holdLevel),
                                Geometry::ringThickness));
    }

    void addReading (Operations& ops, const Geometry& g, const DisplayModel::Frame& frame)
    {
        const auto& reading = frame.reading;

        // When DisplayModel judges the reading not live at this hold level, the ball and both
        // texts are skipped together.
        if (! DisplayModel::isReadingLive (reading, frame.holdLevel))
            return;

        // One colour, taken from the cents and the hold level, is shared by the ball, the note and
        // the readout.
        const auto colour = DisplayModel::readingColour (reading.cents, frame.holdLevel);
        const auto centre = DisplayModel::ballCentre (g, DisplayModel::gaugePosition (reading.cents));
        // The ball's box is built from its centre: a centre (cx, cy) and a diameter d give (cx - d
        // / 2, cy - d / 2, d, d).
        const auto radius = Geometry::ballDiameter / 2.0f;
        ops.push_back (filled (Kind::fillEllipse,
                               { centre.x - radius, centre.y - radius, Geometry::ballDiameter, Geometry::ballDiameter },
                               colour));

        // Either text may come back empty from DisplayModel; addText then drops it while the ball
        // still shows.
        addText (ops, DisplayModel::noteText (reading, frame.holdLevel), g.noteBox, colour, 52.0f, true, Justification::right);
        addText (ops, DisplayModel::readoutText (reading, frame.holdLevel, frame.showHz), g.readoutBox, colour, 17.0f, true,
                 Justification::left);
    }

    // The order matters: the case is drawn before the clip so it is not confined to the screen,
    // and the saveAndClip is always closed by the restore at the end.
    Operations display (const Geometry& g, const DisplayModel::Frame& frame)
    {
        Operations ops;
        addCase (ops, g);

        // Everything that shows the reading stays inside the screen.
        Operation clip;
        clip.kind = Kind::saveAndClip;
        clip.clip = g.clip;
        ops.push_back (clip);

        addGauge (ops, g, DisplayModel::inTuneGlow (frame), frame.holdLevel);
        addReading (ops, g, frame);

        Operation restore;
        restore.kind = Kind::restore;
        ops.push_back (restore);
        return ops;
    }

    //==============================================================================
    Operations unitButton (int width, int height, const std::string& text, bool highlighted, bool down, bool focused)
    {
        using namespace DisplayPalette;

        // The face, half a pixel inside the bounds, in the button's colour
        // made a little less saturated (more with the focus) and lit by the
        // pointer; outlined in the colour the editor gives combo boxes.
        constexpr float cornerSize = 6.0f;
        // Sizes below 1 clamp to 0. A 40 x 24 button gets the face (0.5, 0.5, 39, 23).
        const Rect face { 0.5f, 0.5f, std::max (0.0f, (float) width - 1.0f), std::max (0.0f, (float) height - 1.0f) };

        // Saturation is scaled by 1.3 with the focus and by 0.9 without; the alpha factor of 1
        // leaves the alpha as it is.
        auto colour = controlFaceColour.withMultipliedSaturation (focused ? 1.3f : 0.9f).withMultipliedAlpha (1.0f);

        // Pressing wins over hovering: the colour is shifted by 0.2 while down and by 0.05 when
        // only highlighted.
        if (down || highlighted)
            colour = colour.contrasting (down ? 0.2f : 0.05f);

        Operations ops;
        ops.push_back (filled (Kind::fillRoundedRectangle, face, colour, cornerSize));
        ops.push_back (stroked (Kind::strokeRoundedRectangle, face, backgroundColour, outlineThickness, cornerSize));

        // The text: the default face at 60 % of the height, at most 16, in a
        // box indented from the rounded ends and from the top and bottom.
        const auto fontHeight = std::min (16.0f, (float) height * 0.6f);
        // Worked for 40 x 24: fontHeight = min (16, 14.4) = 14.4; yIndent = min (4, round (7.2)) =
        // 4; buttonCorner = 24 / 2 = 12; indent = min (round (8.64), 2 + 6) = 8; textWidth = 40 -
        // 16 = 24, so the text box is (8, 4, 24, 16).
        const auto yIndent = std::min (4, NoteMath::roundToNearestInt ((float) height * 0.3f));
        const auto buttonCorner = std::min (height, width) / 2;
        const auto indent = std::min (NoteMath::roundToNearestInt (fontHeight * 0.6f), 2 + buttonCorner / 2);
        const auto textWidth = width - 2 * indent;

        // A button too narrow for its indents, or with no text, gets only its face and outline.
        if (textWidth > 0 && ! text.empty())
        {
            auto op = filled (Kind::fittedText, { (float) indent, (float) yIndent, (float) textWidth, (float) (height - 2 * yIndent) },
                              titleColour);
            op.text = text;
            op.fontHeight = fontHeight;
            op.justification = Justification::centre;
            op.maximumLines = 2;
            ops.push_back (std::move (op));
        }

        return ops;
    }

    Operations referenceCaption (int width, int height)
    {
        // Widths under 10 and heights under 2 clamp the area to zero size instead of going
        // negative.
        const Rect textArea { 5.0f, 1.0f, (float) std::max (0, width - 10), (float) std::max (0, height - 2) };

        Operations ops;
        auto op = filled (Kind::fittedText, textArea, DisplayPalette::captionColour);
        op.text = DisplayModel::referenceCaption;
        op.fontHeight = DisplayModel::referenceCaptionFontHeight;
        op.bold = true;
        op.justification = Justification::right;
        // As many whole lines of the caption's font height as fit, and never fewer than one, so a
        // short label still draws the caption.
        op.maximumLines = std::max (1, (int) (textArea.height / DisplayModel::referenceCaptionFontHeight));
        ops.push_back (std::move (op));
        return ops;
    }

    IntRect referenceBox (int width, int height) noexcept
    {
        // x puts the box against the right edge and clamps to 0 when the control is narrower than
        // 72. y halves the spare height with integer division and also clamps to 0. A 100 x 30
        // control gives (28, 4, 72, 22).
        return { std::max (0, width - referenceBoxWidth), std::max (0, (height - referenceBoxHeight) / 2),
                 referenceBoxWidth, referenceBoxHeight };
    }

    Operations referenceControl (int width, int height, float valueHz, bool dragging)
    {
        using namespace DisplayPalette;

        const auto box = referenceBox (width, height);
        const Rect area { (float) box.x, (float) box.y, (float) box.width, (float) box.height };

        Operations ops;
        ops.push_back (filled (Kind::fillRoundedRectangle, area, controlFaceColour, referenceCornerSize));
        ops.push_back (stroked (Kind::strokeRoundedRectangle, area, controlEdgeColour, outlineThickness, referenceCornerSize));

        // The text's box is the value box less 5 pixels at the sides and 1 at top and bottom.
        const Rect textBox { (float) (box.x + 5), (float) (box.y + 1), (float) (box.width - 10), (float) (box.height - 2) };
        addText (ops, DisplayModel::referenceText (valueHz), textBox, titleColour, referenceFontHeight, true,
                 Justification::centre);

        // Without dragging, the result is only the box, its outline and the text.
        if (! dragging)
            return ops;

        // Four corner marks, two strokes along the box's edges each, in one path.
        const auto left = area.x, top = area.y, right = area.getRight(), bottom = area.getBottom();
        const auto m = markLength;
        // Each corner starts a new sub-path with moveTo, so the four L shapes are not joined. The
        // top-left one runs from (left, top + 5) up to the corner and then right to (left + 5,
        // top). The default mitered joint keeps each corner square.
        ops.push_back (path ({ moveTo (left, top + m), lineTo (left, top), lineTo (left + m, top),
                               moveTo (right - m, top), lineTo (right, top), lineTo (right, top + m),
                               moveTo (left, bottom - m), lineTo (left, bottom), lineTo (left + m, bottom),
                               moveTo (right - m, bottom), lineTo (right, bottom), lineTo (right, bottom - m) },
                             logoColour, markThickness));
        return ops;
    }
}
