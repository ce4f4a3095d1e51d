#pragma once

#include "DisplayModel.h"

#include <string>
#include <vector>

/** The display as a list of drawing operations, back to front, with every
    colour resolved: what the editor's painter replays through
    juce::Graphics, and what a canvas replays on a page. Each operation maps
    onto one JUCE call, named beside it.
*/
namespace DisplayScene
{
    using DisplayModel::IntRect;
    using DisplayModel::Point;
    using DisplayModel::Rect;

    /** Where a text sits in its box; it is always centred vertically. */
    enum class Justification
    {
        left,   // Justification::centredLeft
        centre, // Justification::centred
        right   // Justification::centredRight
    };

    /** Joints and ends of a stroked path, as PathStrokeType names them. */
    enum class Joint
    {
        mitered,
        curved
    };

    enum class Cap
    {
        butt,
        rounded
    };

    /** One step of a path. */
    struct PathStep
    {
        enum class Kind
        {
            startNewSubPath, // Path::startNewSubPath (x, y)
            lineTo,          // Path::lineTo (x, y)
            quadraticTo,     // Path::quadraticTo (controlX, controlY, x, y)
            centredArc       // Path::addCentredArc (x, y, radius, radius, 0, fromRadians, toRadians, true)
        };

        Kind kind = Kind::startNewSubPath;
        float x = 0.0f, y = 0.0f;

        /** The control point of quadraticTo; the radius and the two angles of
            centredArc, clockwise from 12 o'clock.
        */
        float controlX = 0.0f, controlY = 0.0f;
        float radius = 0.0f, fromRadians = 0.0f, toRadians = 0.0f;
    };

    /** A linear gradient, as a ColourGradient that is not radial. */
    struct Gradient
    {
        DisplayColour colour1;
        Point point1;
        DisplayColour colour2;
        Point point2;
    };

    struct Operation
    {
        enum class Kind
        {
            fillAll,                // Graphics::fillAll (colour)
            fillRoundedRectangle,   // fillRoundedRectangle (rect, cornerSize), in colour or gradient
            strokeRoundedRectangle, // drawRoundedRectangle (rect, cornerSize, thickness)
            fillEllipse,            // fillEllipse (rect)
            strokeEllipse,          // drawEllipse (rect, thickness)
            strokePath,             // strokePath (path, PathStrokeType (thickness, joint, cap))
            text,                   // setFont (height, bold); drawText (text, rect, justification, true)
            saveAndClip,            // saveState(); reduceClipRegion (clip)
            restore,                // restoreState()
            fittedText              // setFont (height, bold); drawFittedText (text, rect, justification, maximumLines)
        };

        Kind kind = Kind::fillAll;
        DisplayColour colour;

        /** Fills with the gradient in place of the colour when set. */
        bool hasGradient = false;
        Gradient gradient;

        Rect rect;
        float cornerSize = 0.0f;
        float thickness = 0.0f;

        std::vector<PathStep> path;
        Joint joint = Joint::mitered;
        Cap cap = Cap::butt;

        std::string text;
        float fontHeight = 0.0f;
        bool bold = false;
        Justification justification = Justification::left;
        int maximumLines = 1;

        IntRect clip;
    };

    using Operations = std::vector<Operation>;

    /** The window, panel, face, header, bezel and screen: nothing in them
        depends on the reading.
    */
    void addCase (Operations&, const DisplayModel::Geometry&);

    /** The gauge line with its glow, the scale labels, the well and the
        ring, lit by the glow as far as the hold allows. With no glow this is
        the same every frame. Meant to be drawn inside the screen's clip.
    */
    void addGauge (Operations&, const DisplayModel::Geometry&, float inTuneGlow, float holdLevel);

    /** The ball, the note name and the readout, faded with the hold. Meant
        to be drawn inside the screen's clip. A reading that is not live adds
        nothing; neither does an empty text.
    */
    void addReading (Operations&, const DisplayModel::Geometry&, const DisplayModel::Frame&);

    /** The whole display for a frame, back to front, with the screen's clip. */
    Operations display (const DisplayModel::Geometry&, const DisplayModel::Frame&);

    //==============================================================================
    /** The reference control's box and its text, and its corner marks while
        it is dragged, in the control's own pixels.
    */
    Operations referenceControl (int width, int height, float valueHz, bool dragging);

    /** The unit button as JUCE's default look draws a TextButton in the
        editor's colours, in its own pixels: a rounded face, lighter while the
        pointer is over it and lighter still while pressed, more saturated
        while it has the keyboard focus, with its text ("Ct" or "Hz").
    */
    Operations unitButton (int width, int height, const std::string& text, bool highlighted, bool down, bool focused);

    /** The "REFERENCE" caption as JUCE's default look draws a Label in the
        editor's colours and font, in its own pixels (94 x 29 in the editor):
        the text against the right, inside the label's border of 5 pixels at
        the sides and 1 at top and bottom.
    */
    Operations referenceCaption (int width, int height);

    /** The size of the reference control's value box. */
    constexpr int referenceBoxWidth = 72;
    constexpr int referenceBoxHeight = 22;

    /** The reference control's value box: against the control's right edge,
        centred vertically, and of its own size whatever the control's.
    */
    IntRect referenceBox (int width, int height) noexcept;
}
