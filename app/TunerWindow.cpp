#include "TunerWindow.h"

#include "AudioDeviceFallback.h"
#include "AudioSettingsPanel.h"
#include "TitleBarLayout.h"
#include "TunerSettings.h"

#if JUCE_LINUX || JUCE_BSD
#include <OrvantaAppResources.h>
#endif

namespace
{
    constexpr int positionNotStored = -100;
}

TunerWindow::TunerWindow (const juce::String& title, juce::PropertySet& settings)
    : DocumentWindow (title,
                      juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                      DocumentWindow::minimiseButton | DocumentWindow::closeButton)
{
    setTitleBarButtonsRequired (DocumentWindow::minimiseButton | DocumentWindow::closeButton, false);

    Component::addAndMakeVisible (optionsButton);
    optionsButton.setTriggeredOnMouseDown (true);
    optionsButton.onClick = [this] {
        createOptionsMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (optionsButton),
                                           [safeThis = juce::Component::SafePointer<TunerWindow> (this)] (int result) {
                                               if (safeThis != nullptr)
                                                   safeThis->handleMenuResult (result);
                                           });
    };

    // No preferred channel configurations, and MIDI inputs are not opened:
    // the holder takes its channel counts from the processor's main buses.
    // With no saved device it opens the starting type's default pair or none.
    const auto startingSetup = AudioDeviceFallback::createStartingSetup();
    pluginHolder = std::make_unique<juce::StandalonePluginHolder> (&settings, false, juce::String(), startingSetup.get(),
                                                                   juce::Array<juce::StandalonePluginHolder::PluginInOuts>(),
                                                                   false);
    // The holder has tried the stored set-up and its own fallback within one
    // device type; a default device that did not open must not leave the
    // tuner deaf while another type's would open.
    AudioDeviceFallback::openDefaultDeviceIfNoneIsOpen (pluginHolder->deviceManager);
    showContent();
    setResizable (false, false);
    placeOnScreen();
    showIconInTaskbar();
}

TunerWindow::~TunerWindow()
{
    storeSettings();

    // The editor goes first, while its processor still exists.
    pluginHolder->stopPlaying();
    clearContentComponent();
    pluginHolder = nullptr;
}

juce::PopupMenu TunerWindow::createOptionsMenu()
{
    juce::PopupMenu menu;
    menu.addItem (audioSettingsItem, "Audio Settings...");
    menu.addSeparator();
    menu.addItem (resetToDefaultItem, "Reset to default state");
    return menu;
}

void TunerWindow::handleMenuResult (int itemId)
{
    switch (itemId)
    {
        case audioSettingsItem: AudioSettingsPanel::showDialog (*pluginHolder); break;
        case resetToDefaultItem: resetToDefaultState(); break;
        default: break;
    }
}

void TunerWindow::resetToDefaultState()
{
    pluginHolder->stopPlaying();
    clearContentComponent();
    pluginHolder->deletePlugin();

    if (auto* settings = pluginHolder->settings.get())
        settings->removeValue (TunerSettings::Keys::filterState);

    pluginHolder->createPlugin();
    showContent();
    pluginHolder->startPlaying();
}

void TunerWindow::storeSettings()
{
    if (auto* settings = pluginHolder->settings.get())
    {
        pluginHolder->saveAudioDeviceState();
        settings->setValue (TunerSettings::Keys::windowX, getX());
        settings->setValue (TunerSettings::Keys::windowY, getY());
    }
}

void TunerWindow::closeButtonPressed()
{
    pluginHolder->savePluginState();
    juce::JUCEApplicationBase::quit();
}

void TunerWindow::resized()
{
    DocumentWindow::resized();
    jassert (getTitleBarHeight() == TitleBarLayout::height);
    optionsButton.setBounds (TitleBarLayout::optionsButton());
}

void TunerWindow::showContent()
{
    setContentOwned (new TunerWindowContent (*pluginHolder, [this] { AudioSettingsPanel::showDialog (*pluginHolder); }),
                     true);
}

void TunerWindow::showIconInTaskbar()
{
#if JUCE_LINUX || JUCE_BSD
    // Given to the peer only: DocumentWindow::setIcon would also draw it in the
    // title bar, beside the title.
    if (auto* peer = getPeer())
        peer->setIcon (juce::ImageCache::getFromMemory (OrvantaAppResources::OrvantaIcon_png,
                                                        OrvantaAppResources::OrvantaIcon_pngSize));
#endif
    // Elsewhere the window keeps the icons its class took from the
    // executable's resources, drawn for each size; one image scaled by the
    // system would replace the small one.
}

void TunerWindow::placeOnScreen()
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    auto bounds = getBounds();

    const auto x = pluginHolder->settings->getIntValue (TunerSettings::Keys::windowX, positionNotStored);
    const auto y = pluginHolder->settings->getIntValue (TunerSettings::Keys::windowY, positionNotStored);

    if (x != positionNotStored && y != positionNotStored)
    {
        // A stored position is kept on the screen it belongs to, so a window
        // last seen on a display that has gone does not open out of reach.
        const auto* display = displays.getDisplayForRect (bounds.withPosition (x, y));
        const auto screen = display != nullptr ? display->userArea : bounds.withPosition (x, y);

        bounds.setPosition (juce::jlimit (screen.getX(), juce::jmax (screen.getX(), screen.getRight() - bounds.getWidth()), x),
                            juce::jlimit (screen.getY(), juce::jmax (screen.getY(), screen.getBottom() - bounds.getHeight()), y));
    }
    else if (const auto* primary = displays.getPrimaryDisplay())
    {
        bounds.setCentre (primary->userArea.getCentre());
    }

    setBounds (bounds);
}
