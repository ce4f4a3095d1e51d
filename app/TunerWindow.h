#pragma once

#include "StandaloneWrapper.h"
#include "TunerWindowContent.h"

//==============================================================================
/** The tuner's desktop window: JUCE's StandalonePluginHolder runs the processor
    on the audio device and keeps the settings; this window shows the editor
    under a title bar with minimise, close and an "Options" menu.

    The window is fixed in size, since the editor is, and remembers its
    position in "windowX" and "windowY".
*/
class TunerWindow : public juce::DocumentWindow
{
public:
    /** Menu item ids of the Options menu. */
    enum MenuItem
    {
        audioSettingsItem = 1,
        resetToDefaultItem = 4
    };

    /** Creates the holder, which creates the processor, opens the device for
        the processor's main-bus channels, restores "filterState" and starts
        playback; opens another device type's default device if that opened
        none (AudioDeviceFallback); then builds the editor and places the
        window.

        The settings must outlive the window.
    */
    TunerWindow (const juce::String& title, juce::PropertySet& settings);
    ~TunerWindow() override;

    juce::StandalonePluginHolder& getPluginHolder() noexcept { return *pluginHolder; }

    /** The Options menu: "Audio Settings...", a separator, "Reset to default state". */
    static juce::PopupMenu createOptionsMenu();

    /** Carries out an Options menu item; 0 (dismissed) and unknown ids do nothing. */
    void handleMenuResult (int itemId);

    /** Replaces the processor and the editor by fresh ones and forgets the saved
        state; the device set-up and the mute choice stay as they are.
    */
    void resetToDefaultState();

    /** Puts into the settings what shutdown writes: the device set-up and the
        mute choice (the holder's), and the window's position. The application
        saves them with this before the window, and with it the audio device,
        is closed: a device that does not close cleanly then loses nothing.
    */
    void storeSettings();

    void closeButtonPressed() override;
    void resized() override;

private:
    void showContent();
    void placeOnScreen();
    void showIconInTaskbar();

    std::unique_ptr<juce::StandalonePluginHolder> pluginHolder;
    juce::TextButton optionsButton { "Options" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TunerWindow)
};
