#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Asks for a repaint of part of a component, together with the top-left
    pixel of its window.

    JUCE's software renderer works out antialiased edges in the coordinates
    of the area that a window repaints in one go, so an edge may come out a
    step lighter or darker when that area starts somewhere else. With the
    window's corner in every repaint, each one starts where the window's
    first full paint started, and a part repainted alone comes out exactly
    as it did in the full paint.
*/
inline void repaintAlignedToWindow (juce::Component& component, juce::Rectangle<int> area)
{
    component.repaint (area);
    component.getTopLevelComponent()->repaint (0, 0, 1, 1);
}
