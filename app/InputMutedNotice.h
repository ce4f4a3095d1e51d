#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

//==============================================================================
/** The strip shown above the tuner while the audio input is muted: it says
    why nothing is being heard and offers a way to the audio settings.
*/
class InputMutedNotice : public juce::Component
{
public:
    /** The strip's height in pixels; its width follows the editor's. */
    static constexpr int height = 30;

    /** The strip's fill, from the tuner's palette so that it reads as part of the panel below it. */
    static juce::Colour stripColour();

    /** Where the "Settings..." button lies on a strip of the given bounds: at its right end. */
    static juce::Rectangle<int> settingsButtonBounds (juce::Rectangle<int> stripBounds);

    InputMutedNotice();
    ~InputMutedNotice() override;

    /** Called when the "Settings..." button is clicked. */
    std::function<void()> onSettingsClicked;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    juce::Label message;
    juce::TextButton settingsButton { "Settings..." };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InputMutedNotice)
};
