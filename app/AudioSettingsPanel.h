#pragma once

#include "StandaloneWrapper.h"

//==============================================================================
/** The content of the "Audio/MIDI Settings" dialog: JUCE's device selector for
    at most the processor's main-bus channels, without MIDI lists, and, when the
    processor could feed its output back into its input, the "Mute audio input"
    toggle under "Feedback Loop:".

    The toggle is bound to the holder's mute value, so a click takes effect at
    once and the choice is stored by the holder at shutdown.
*/
class AudioSettingsPanel : public juce::Component
{
public:
    AudioSettingsPanel (juce::StandalonePluginHolder&, int maxInputChannels, int maxOutputChannels);
    ~AudioSettingsPanel() override;

    /** Opens the dialog for the holder's processor and device manager. */
    static void showDialog (juce::StandalonePluginHolder&);

    /** The dialog's title. */
    static const char* const dialogTitle;

    /** The bounds of the feedback-loop toggle, empty when it is not shown. */
    juce::Rectangle<int> getMuteToggleBounds() const;

    void paint (juce::Graphics&) override;
    void resized() override;
    void childBoundsChanged (juce::Component*) override;

private:
    void fitToSelector();
    int getToggleAreaHeight() const;

    juce::StandalonePluginHolder& holder;
    juce::AudioDeviceSelectorComponent deviceSelector;
    juce::Label muteLabel { {}, "Feedback Loop:" };
    juce::ToggleButton muteToggle { "Mute audio input" };
    bool isLayingOut = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioSettingsPanel)
};
