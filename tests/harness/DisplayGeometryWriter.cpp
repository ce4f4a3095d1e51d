// Writes the tuner display's numbers as JSON for the end-to-end scripts, so
// that they look where the application draws and expect what it draws there:
//     orvanta-display-geometry OUTPUT.json

#include "QuillmarkAudioProcessor.h"
#include "InputMutedNotice.h"
#include "EditorPalette.h"
#include "QuillmarkAudioProcessorEditor.h"
#include "ReferenceDragControl.h"
#include "DisplayModel.h"
#include "DisplayScene.h"
#include "ReferencePitch.h"
#include "TunerDisplay.h"
#include "support/DisplayProbes.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>
#include <set>

namespace
{
    // Colours are written as JUCE's display string with alpha, the "AARRGGBB" form that
    // BuildFacts::colour reads back with Colour::fromString.
    juce::var colourText (juce::Colour c)
    {
        return c.toDisplayString (true);
    }

    juce::var array (std::initializer_list<juce::var> values)
    {
        juce::Array<juce::var> a;
        for (const auto& v : values)
            a.add (v);
        return a;
    }

    // Points are written as [x, y], the form BuildFacts::point reads.
    juce::var pointValue (juce::Point<int> p)
    {
        return array ({ p.x, p.y });
    }

    // Properties are set in the order given, and a repeated name keeps its last value; the
    // returned var holds a reference to the new object and so keeps it alive.
    juce::var object (std::initializer_list<std::pair<const char*, juce::var>> properties)
    {
        auto* o = new juce::DynamicObject();
        for (const auto& [name, value] : properties)
            o->setProperty (name, value);
        return o;
    }

    // Every palette colour is written under its own name, so a script can compare a pixel with any
    // of them.
    juce::var palette()
    {
        using namespace EditorPalette;
        const std::pair<const char*, juce::Colour> colours[] {
            { "backgroundColour", backgroundColour }, { "panelTopColour", panelTopColour }, { "panelBottomColour", panelBottomColour }, { "panelEdgeColour", panelEdgeColour }, { "faceColour", faceColour }, { "logoColour", logoColour }, { "titleColour", titleColour }, { "mutedTextColour", mutedTextColour }, { "bezelColour", bezelColour }, { "screenTopColour", screenTopColour }, { "screenBottomColour", screenBottomColour }, { "screenEdgeColour", screenEdgeColour }, { "idleLineColour", idleLineColour }, { "tuneGreen", tuneGreen }, { "tuneAmber", tuneAmber }, { "tuneRed", tuneRed }, { "ringColour", ringColour }, { "controlFaceColour", controlFaceColour }, { "controlEdgeColour", controlEdgeColour }, { "captionColour", captionColour }
        };

        auto* o = new juce::DynamicObject();
        for (const auto& [name, c] : colours)
            o->setProperty (name, colourText (c));
        return o;
    }

    // Four cent offsets, from -50 to 50 with 0 and 25 between, each paired with where
    // DisplayProbes puts the ball and the colour that tuningColour gives it.
    juce::var balls (const TunerDisplay::Geometry& g)
    {
        juce::Array<juce::var> list;
        for (auto cents : { -50.0f, 0.0f, 25.0f, 50.0f })
            list.add (object ({ { "cents", cents },
                                { "centre", pointValue (DisplayProbes::ballCentre (g, cents)) },
                                { "colour", colourText (TunerDisplay::tuningColour (cents)) } }));
        return list;
    }

    // Five named points, each with the colour a script should find there; the screen's colour is
    // computed for its own point by screenColourAt, and the other four are fixed palette entries.
    juce::var probes (const TunerDisplay::Geometry& g)
    {
        const auto screen = DisplayProbes::screen (g);
        return object ({ { "background", object ({ { "point", pointValue (DisplayProbes::background (g)) },
                                                   { "colour", colourText (EditorPalette::backgroundColour) } }) },
                         { "face", object ({ { "point", pointValue (DisplayProbes::face (g)) },
                                             { "colour", colourText (EditorPalette::faceColour) } }) },
                         { "screen", object ({ { "point", pointValue (screen) },
                                               { "colour", colourText (DisplayProbes::screenColourAt (g, screen)) } }) },
                         { "gaugeLine", object ({ { "point", pointValue (DisplayProbes::gaugeLine (g)) },
                                                  { "colour", colourText (EditorPalette::idleLineColour) } }) },
                         { "well", object ({ { "point", pointValue (DisplayProbes::ballCentre (g, 0.0f)) },
                                             { "colour", colourText (EditorPalette::screenBottomColour) } }) } });
    }

    // The points DisplayProbes gives along the gauge line, in its order, as [x, y] pairs.
    juce::var gaugeLineAlong (const TunerDisplay::Geometry& g)
    {
        juce::Array<juce::var> points;
        for (auto p : DisplayProbes::gaugeLineAlong (g))
            points.add (pointValue (p));
        return points;
    }

    // Rectangles are written as [x, y, width, height]; an empty rectangle is written as [0, 0, 0,
    // 0].
    juce::var rectangleValue (juce::Rectangle<int> r)
    {
        return array ({ r.getX(), r.getY(), r.getWidth(), r.getHeight() });
    }

    // Returns the bounds of the editor's first direct child whose type is ChildType, read after
    // the editor is sized to width by height, or an empty rectangle when no child matches. Each
    // call builds its own processor and editor, and both are gone when it returns.
    template <typename ChildType>
    juce::Rectangle<int> childBounds (int width, int height)
    {
        // The processor is declared first, so it is destroyed after the editor that was built on
        // it.
        QuillmarkAudioProcessor processor;
        QuillmarkAudioProcessorEditor editor (processor);
        editor.setSize (width, height);

        for (auto* child : editor.getChildren())
            if (dynamic_cast<ChildType*> (child) != nullptr)
                return child->getBounds();

        return {};
    }

    /** Every character the display, the unit button, the caption and the
        reference control can draw, taken from their scenes over every note,
        both units, every reference, and readouts with every digit and sign:
        what a font subset for a page must hold.
    */
    juce::String glyphsDrawn (const TunerDisplay::Geometry& g)
    {
        // A std::set keeps each character once and in byte order, so the result comes out sorted
        // and without duplicates.
        std::set<char> characters;
        // Operations whose text is empty add nothing.
        const auto addTexts = [&characters] (const DisplayScene::Operations& ops) {
            for (const auto& op : ops)
                characters.insert (op.text.begin(), op.text.end());
        };

        // Twelve notes with frequencies stepped by 1111.1 Hz from 1234.5 (note 11 gives 13456.6),
        // each with four cent values of both signs and zero, in both units, so that the readouts
        // use many digits, signs and points.
        for (int note = 0; note < 12; ++note)
            for (const auto showHz : { false, true })
                for (const auto cents : { -12.34f, 45.67f, 8.9f, 0.0f })
                    addTexts (DisplayScene::display (g.model, { { 1234.5f + (float) note * 1111.1f, cents, note, true }, 1.0f, showHz }));

        // Every whole reference from minimumHz to maximumHz, drawn in an 82 by 29 control;
        // fractional references are not tried.
        for (auto hz = (int) ReferencePitch::minimumHz; hz <= (int) ReferencePitch::maximumHz; ++hz)
            addTexts (DisplayScene::referenceControl (82, 29, (float) hz, false));

        // Both labels of the unit button, at 42 by 29.
        for (const auto showHz : { false, true })
            addTexts (DisplayScene::unitButton (42, 29, DisplayModel::unitText (showHz), false, false, false));

        // The caption is a plain string rather than a scene, so its characters are added directly.
        const std::string caption (DisplayModel::referenceCaption);
        characters.insert (caption.begin(), caption.end());

        return juce::String (std::string (characters.begin(), characters.end()));
    }
}

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: orvanta-display-geometry OUTPUT.json\n";
        return 2;
    }

    // JUCE's GUI must be set up before childBounds creates any editor or component.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    // The geometry, the child bounds and the "editor" entry all come from this one size, so they
    // agree with each other.
    constexpr int width = 440, height = 350;
    const auto g = TunerDisplay::Geometry::forSize (width, height);
    // Each lookup builds a separate editor at the same size and takes the first child of the
    // requested type.
    const auto control = childBounds<ReferenceDragControl> (width, height);
    const auto unitButton = childBounds<juce::TextButton> (width, height);
    const auto caption = childBounds<juce::Label> (width, height);

    // Only a missing reference control stops the run; a missing unit button or caption is written
    // as [0, 0, 0, 0].
    if (control.isEmpty())
    {
        std::cerr << "the editor has no reference control\n";
        return 1;
    }

    const auto json = object ({ { "editor", object ({ { "width", width }, { "height", height } }) },
                                { "notice", object ({ { "height", InputMutedNotice::height },
                                                      { "colour", colourText (InputMutedNotice::stripColour()) } }) },
                                { "palette", palette() },
                                { "thresholds", object ({ { "glowEndCents", TunerDisplay::glowEndCents },
                                                          { "amberCents", TunerDisplay::amberCents },
                                                          { "redCents", TunerDisplay::redCents } }) },
                                { "ballDiameter", TunerDisplay::Geometry::ballDiameter },
                                { "balls", balls (g) },
                                { "probes", probes (g) },
                                { "gaugeLineAlong", gaugeLineAlong (g) },
                                { "screenArea", rectangleValue (g.clip) },
                                { "referenceControl", rectangleValue (control) },
                                { "unitButton", rectangleValue (unitButton) },
                                { "referenceCaption", rectangleValue (caption) },
                                { "tickMilliseconds", DisplayModel::tickMilliseconds },
                                { "hertzPerPixel", DisplayModel::hertzPerPixel },
                                { "glyphs", glyphsDrawn (g) } });

    // A relative OUTPUT path is resolved against the working directory.
    const juce::File output (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    // The JSON ends with a newline; if the file cannot be written, the run ends with status 1.
    if (! output.replaceWithText (juce::JSON::toString (json) + "\n"))
    {
        std::cerr << "cannot write " << output.getFullPathName() << "\n";
        return 1;
    }

    return 0;
}
