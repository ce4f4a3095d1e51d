#include "DisplayCheck.h"

#if JUCE_LINUX || JUCE_BSD
// JUCE's X11 window system class is declared only along with the X headers;
// this file is the one place that needs them.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#endif

#include <juce_gui_basics/juce_gui_basics.h>

namespace DisplayCheck
{

    juce::String problemOpeningWindows ([[maybe_unused]] const juce::String& displayVariable)
    {
#if JUCE_LINUX || JUCE_BSD
        // JUCE would try ":0.0" in place of an unset DISPLAY, which on a shared
        // machine can be somebody else's screen; X programs refuse instead.
        if (displayVariable.isEmpty())
            return "orvanta: no display to open a window on: DISPLAY is not set\n";

        if (! juce::XWindowSystem::getInstance()->isX11Available())
            return "orvanta: cannot open the display DISPLAY=" + displayVariable + "\n";
#endif

        return {};
    }

} // namespace DisplayCheck
