/*
 * Draws a DisplayScene operation list on a juce::Graphics context by switching on each operation's
 * kind and calling the matching JUCE method. Helpers translate the scene's own enums and path
 * steps into JUCE justification, Path and PathStrokeType values. setFill picks a flat colour or a
 * linear gradient before each shape or text. Fill state carries over between operations, so every
 * drawing case sets its own fill first. saveAndClip and restore must come in matched pairs,
 * because each save pushes a state that only a later restore pops.
 */
#include "SceneReplay.h"

#include "EditorFonts.h"
#include "ModelToJuce.h"

namespace SceneReplay
{
    namespace
    {
        using DisplayScene::Operation;
        using DisplayScene::PathStep;

        using ModelToJuce::toJuce;

        juce::Justification justificationOf (DisplayScene::Justification j) noexcept
        {
            switch (j)
            {
                case DisplayScene::Justification::left: return juce::Justification::centredLeft;
                case DisplayScene::Justification::centre: return juce::Justification::centred;
                case DisplayScene::Justification::right: return juce::Justification::centredRight;
            }

            // Reached only for a value outside the three cases, which then falls back to left
            // alignment.
            return juce::Justification::centredLeft;
        }

        juce::Path pathOf (const std::vector<PathStep>& steps)
        {
            juce::Path p;

            for (const auto& step : steps)
            {
                switch (step.kind)
                {
                    case PathStep::Kind::startNewSubPath: p.startNewSubPath (step.x, step.y); break;
                    case PathStep::Kind::lineTo: p.lineTo (step.x, step.y); break;
                    case PathStep::Kind::quadraticTo: p.quadraticTo (step.controlX, step.controlY, step.x, step.y); break;
                    case PathStep::Kind::centredArc:
                        // Equal radii give a circular arc centred on (x, y) with no rotation; the
                        // final true starts it as a new sub-path instead of joining it to the
                        // previous point.
                        p.addCentredArc (step.x, step.y, step.radius, step.radius, 0.0f, step.fromRadians, step.toRadians, true);
                        break;
                }
            }

            return p;
        }

        juce::PathStrokeType strokeOf (const Operation& op) noexcept
        {
            // Curved joints and rounded caps map straight across; any other joint becomes mitered
            // and any other cap butt.
            return { op.thickness,
                     op.joint == DisplayScene::Joint::curved ? juce::PathStrokeType::curved : juce::PathStrokeType::mitered,
                     op.cap == DisplayScene::Cap::rounded ? juce::PathStrokeType::rounded : juce::PathStrokeType::butt };
        }

        void setFill (juce::Graphics& g, const Operation& op)
        {
            if (! op.hasGradient)
            {
                g.setColour (toJuce (op.colour));
                return;
            }

            const auto& gradient = op.gradient;
            g.setGradientFill (juce::ColourGradient (toJuce (gradient.colour1), gradient.point1.x, gradient.point1.y,
                                                     toJuce (gradient.colour2), gradient.point2.x, gradient.point2.y,
                                                     false));
        }
    }

    void replay (juce::Graphics& g, const DisplayScene::Operations& operations)
    {
        using Kind = Operation::Kind;

        for (const auto& op : operations)
        {
            switch (op.kind)
            {
                case Kind::fillAll:
                    // fillAll covers the whole current clip with op.colour alone, without going
                    // through setFill, so a gradient on this operation is not used.
                    g.fillAll (toJuce (op.colour));
                    break;

                case Kind::fillRoundedRectangle:
                    setFill (g, op);
                    g.fillRoundedRectangle (toJuce (op.rect), op.cornerSize);
                    break;

                case Kind::strokeRoundedRectangle:
                    setFill (g, op);
                    g.drawRoundedRectangle (toJuce (op.rect), op.cornerSize, op.thickness);
                    break;

                case Kind::fillEllipse:
                    setFill (g, op);
                    g.fillEllipse (toJuce (op.rect));
                    break;

                case Kind::strokeEllipse:
                    setFill (g, op);
                    g.drawEllipse (toJuce (op.rect), op.thickness);
                    break;

                case Kind::strokePath:
                    setFill (g, op);
                    g.strokePath (pathOf (op.path), strokeOf (op));
                    break;

                case Kind::text:
                    setFill (g, op);
                    g.setFont (op.bold ? EditorFonts::bold (op.fontHeight) : EditorFonts::regular (op.fontHeight));
                    // The final true shortens text that does not fit the rectangle with an
                    // ellipsis.
                    g.drawText (juce::String::fromUTF8 (op.text.c_str()), toJuce (op.rect), justificationOf (op.justification),
                                true);
                    break;

                case Kind::fittedText:
                    setFill (g, op);
                    g.setFont (op.bold ? EditorFonts::bold (op.fontHeight) : EditorFonts::regular (op.fontHeight));
                    // drawFittedText takes an integer rectangle, so the box is rounded to the
                    // nearest pixels; the text may be squashed or split over up to maximumLines
                    // lines.
                    g.drawFittedText (juce::String::fromUTF8 (op.text.c_str()), toJuce (op.rect).toNearestInt(),
                                      justificationOf (op.justification), op.maximumLines);
                    break;

                case Kind::saveAndClip:
                    g.saveState();
                    // The new clip is intersected with the current one and stays in force until
                    // the matching restore.
                    g.reduceClipRegion (toJuce (op.clip));
                    break;

                case Kind::restore:
                    g.restoreState();
                    break;
            }
        }
    }
}
