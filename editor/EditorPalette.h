#pragma once

#include <juce_graphics/juce_graphics.h>

/** The editor's palette: every colour the display, the unit button, the
    caption and the reference control are drawn in, as literal ARGB values.
*/
namespace EditorPalette
{
    inline const juce::Colour backgroundColour { 0xff090b0c };   // fill of the whole window
    inline const juce::Colour panelTopColour { 0xff353b3f };     // panel gradient, top
    inline const juce::Colour panelBottomColour { 0xff191d20 };  // panel gradient, bottom
    inline const juce::Colour panelEdgeColour { 0xff4a5155 };    // panel outline
    inline const juce::Colour faceColour { 0xff24292c };         // inner face of the panel
    inline const juce::Colour logoColour { 0xff58d8d0 };         // emblem; the reference control's drag marks
    inline const juce::Colour titleColour { 0xffe8e1d2 };        // title; button and control text
    inline const juce::Colour mutedTextColour { 0xff737d80 };    // subtitle and scale labels
    inline const juce::Colour bezelColour { 0xe6090b0c };        // rim around the screen
    inline const juce::Colour screenTopColour { 0xff151b1e };    // screen gradient, top
    inline const juce::Colour screenBottomColour { 0xff0c1012 }; // screen gradient, bottom; centre well
    inline const juce::Colour screenEdgeColour { 0xff343c40 };   // screen outline
    inline const juce::Colour idleLineColour { 0xff3f484c };     // gauge curve when nothing is in tune
    inline const juce::Colour tuneGreen { 0xff56e56a };          // in tune; glow, lit line and ring
    inline const juce::Colour tuneAmber { 0xffffb13b };          // 12 cents off
    inline const juce::Colour tuneRed { 0xffff5548 };            // 50 or more cents off
    inline const juce::Colour ringColour { 0xb2737d80 };         // centre ring when unlit

    inline const juce::Colour controlFaceColour { 0xff20262a }; // unit button face; reference box fill
    inline const juce::Colour controlEdgeColour { 0xbf080a0b }; // reference box outline
    inline const juce::Colour captionColour { 0xff858b8d };     // the "REFERENCE" caption
}
