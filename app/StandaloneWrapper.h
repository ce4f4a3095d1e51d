#pragma once

// JUCE's standalone wrapper classes, for the parts of the application that
// reuse them. The plugin's factory, createPluginFilter, is declared by JUCE's
// audio processors module.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>
