#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
/** Whether the application has a display to open its window on.

    On Linux JUCE goes on without a window when it cannot reach an X server,
    and the tuner would then run unseen until it is killed. Asked before the
    window is made, this lets the application say so and stop at once.
*/
namespace DisplayCheck
{
    /** An empty string when windows can be opened, otherwise one line (with
        its newline) that says why not, naming the DISPLAY variable.
        displayVariable is the value of DISPLAY, which JUCE reads on its own.
    */
    juce::String problemOpeningWindows (const juce::String& displayVariable);
}
