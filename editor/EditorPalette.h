/*
 * Gives each DisplayPalette colour, under the same name, as a juce::Colour converted through
 * ModelToJuce::toJuce, so the JUCE widgets and painters draw with the model's own colours. Each
 * value is built from the model's ARGB word, so a colour is changed in DisplayPalette and this
 * file follows.
 */
#pragma once

#include "DisplayPalette.h"
#include "ModelToJuce.h"

/** The palette of DisplayPalette as juce::Colour, for the JUCE widgets and
    the painters.
*/
namespace EditorPalette
{
    using ModelToJuce::toJuce;

    inline const juce::Colour backgroundColour { toJuce (DisplayPalette::backgroundColour) };
    inline const juce::Colour panelTopColour { toJuce (DisplayPalette::panelTopColour) };
    inline const juce::Colour panelBottomColour { toJuce (DisplayPalette::panelBottomColour) };
    inline const juce::Colour panelEdgeColour { toJuce (DisplayPalette::panelEdgeColour) };
    inline const juce::Colour faceColour { toJuce (DisplayPalette::faceColour) };
    inline const juce::Colour logoColour { toJuce (DisplayPalette::logoColour) };
    inline const juce::Colour titleColour { toJuce (DisplayPalette::titleColour) };
    inline const juce::Colour mutedTextColour { toJuce (DisplayPalette::mutedTextColour) };
    inline const juce::Colour bezelColour { toJuce (DisplayPalette::bezelColour) };
    inline const juce::Colour screenTopColour { toJuce (DisplayPalette::screenTopColour) };
    inline const juce::Colour screenBottomColour { toJuce (DisplayPalette::screenBottomColour) };
    inline const juce::Colour screenEdgeColour { toJuce (DisplayPalette::screenEdgeColour) };
    inline const juce::Colour idleLineColour { toJuce (DisplayPalette::idleLineColour) };
    inline const juce::Colour tuneGreen { toJuce (DisplayPalette::tuneGreen) };
    inline const juce::Colour tuneAmber { toJuce (DisplayPalette::tuneAmber) };
    inline const juce::Colour tuneRed { toJuce (DisplayPalette::tuneRed) };
    inline const juce::Colour ringColour { toJuce (DisplayPalette::ringColour) };

    /* The editor's constructor sets controlFaceColour on the unit button and captionColour on the
       reference label, with backgroundColour as the button's outline. */
    inline const juce::Colour controlFaceColour { toJuce (DisplayPalette::controlFaceColour) };
    inline const juce::Colour controlEdgeColour { toJuce (DisplayPalette::controlEdgeColour) };
    inline const juce::Colour captionColour { toJuce (DisplayPalette::captionColour) };
}
