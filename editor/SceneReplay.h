#pragma once

#include "DisplayScene.h"

#include <juce_graphics/juce_graphics.h>

/** Draws a display scene through juce::Graphics, one JUCE call for each
    operation, in order.
*/
namespace SceneReplay
{
    void replay (juce::Graphics&, const DisplayScene::Operations&);
}
