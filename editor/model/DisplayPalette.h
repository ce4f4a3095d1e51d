#pragma once

#include "DisplayColour.h"

/** The editor's palette: every colour the display, the unit button, the
    caption and the reference control are drawn in, as literal ARGB values.
*/
namespace DisplayPalette
{
    constexpr DisplayColour backgroundColour { 0xff090b0c };   // fill of the whole window
    constexpr DisplayColour panelTopColour { 0xff353b3f };     // panel gradient, top
    constexpr DisplayColour panelBottomColour { 0xff191d20 };  // panel gradient, bottom
    constexpr DisplayColour panelEdgeColour { 0xff4a5155 };    // panel outline
    constexpr DisplayColour faceColour { 0xff24292c };         // inner face of the panel
    constexpr DisplayColour logoColour { 0xff58d8d0 };         // emblem; the reference control's drag marks
    constexpr DisplayColour titleColour { 0xffe8e1d2 };        // title; button and control text
    constexpr DisplayColour mutedTextColour { 0xff737d80 };    // subtitle and scale labels
    constexpr DisplayColour bezelColour { 0xe6090b0c };        // rim around the screen
    constexpr DisplayColour screenTopColour { 0xff151b1e };    // screen gradient, top
    constexpr DisplayColour screenBottomColour { 0xff0c1012 }; // screen gradient, bottom; centre well
    constexpr DisplayColour screenEdgeColour { 0xff343c40 };   // screen outline
    constexpr DisplayColour idleLineColour { 0xff3f484c };     // gauge curve when nothing is in tune
    constexpr DisplayColour tuneGreen { 0xff56e56a };          // in tune; glow, lit line and ring
    constexpr DisplayColour tuneAmber { 0xffffb13b };          // 12 cents off
    constexpr DisplayColour tuneRed { 0xffff5548 };            // 50 or more cents off
    constexpr DisplayColour ringColour { 0xb2737d80 };         // centre ring when unlit

    constexpr DisplayColour controlFaceColour { 0xff20262a }; // unit button face; reference box fill
    constexpr DisplayColour controlEdgeColour { 0xbf080a0b }; // reference box outline
    constexpr DisplayColour captionColour { 0xff858b8d };     // the "REFERENCE" caption
}
