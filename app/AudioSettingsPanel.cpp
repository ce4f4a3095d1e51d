#include "AudioSettingsPanel.h"

const char* const AudioSettingsPanel::dialogTitle = "Audio/MIDI Settings";

AudioSettingsPanel::AudioSettingsPanel (juce::StandalonePluginHolder& h, int maxInputChannels, int maxOutputChannels)
    : holder (h),
      deviceSelector (h.deviceManager,
                      0, maxInputChannels,
                      0, maxOutputChannels,
                      false, // no MIDI inputs: the tuner takes none
                      false, // no MIDI output
                      false, // single channels: the tuner listens to one
                      false)
{
    setOpaque (true);

    muteToggle.setClickingTogglesState (true);
    muteToggle.getToggleStateValue().referTo (holder.getMuteInputValue());

    addAndMakeVisible (deviceSelector);

    if (holder.getProcessorHasPotentialFeedbackLoop())
    {
        addAndMakeVisible (muteToggle);
        addAndMakeVisible (muteLabel);
        muteLabel.attachToComponent (&muteToggle, true);
    }

    setSize (500, 400);
    fitToSelector();
}

AudioSettingsPanel::~AudioSettingsPanel() = default;

void AudioSettingsPanel::showDialog (juce::StandalonePluginHolder& holder)
{
    auto* processor = holder.processor.get();

    if (processor == nullptr)
        return;

    const auto channelsOf = [processor] (bool isInput) {
        if (auto* bus = processor->getBus (isInput, 0))
            return juce::jmax (0, bus->getDefaultLayout().size());

        return 0;
    };

    // With no device at all the manager may have settled on no device type, and
    // the selector then shows only an empty list. Choosing the first type lets
    // it say in its own words that there is no device to open.
    auto& devices = holder.deviceManager;

    if (devices.getCurrentAudioDevice() == nullptr && devices.getCurrentAudioDeviceType().isEmpty())
        if (auto& types = devices.getAvailableDeviceTypes(); ! types.isEmpty())
            devices.setCurrentAudioDeviceType (types.getFirst()->getTypeName(), true);

    auto panel = std::make_unique<AudioSettingsPanel> (holder, channelsOf (true), channelsOf (false));

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = dialogTitle;
    options.dialogBackgroundColour = panel->getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.content.setOwned (panel.release());
    options.launchAsync();
}

juce::Rectangle<int> AudioSettingsPanel::getMuteToggleBounds() const
{
    return muteToggle.isVisible() ? muteToggle.getBounds() : juce::Rectangle<int>();
}

int AudioSettingsPanel::getToggleAreaHeight() const
{
    if (! holder.getProcessorHasPotentialFeedbackLoop())
        return 0;

    const auto rowHeight = deviceSelector.getItemHeight();
    return rowHeight + rowHeight / 2;
}

void AudioSettingsPanel::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void AudioSettingsPanel::resized()
{
    const juce::ScopedValueSetter<bool> laying (isLayingOut, true);

    auto area = getLocalBounds();

    if (holder.getProcessorHasPotentialFeedbackLoop())
    {
        // The toggle lines up with the selector's own rows, its caption to the left.
        const auto rowHeight = deviceSelector.getItemHeight();
        auto row = area.removeFromTop (getToggleAreaHeight());
        muteToggle.setBounds (row.getWidth() * 35 / 100, rowHeight / 2, row.getWidth() * 60 / 100, rowHeight);
    }

    deviceSelector.setBounds (area);
}

void AudioSettingsPanel::childBoundsChanged (juce::Component* child)
{
    // The selector grows and shrinks as device types change; the dialog follows.
    if (! isLayingOut && child == &deviceSelector)
        fitToSelector();
}

void AudioSettingsPanel::fitToSelector()
{
    setSize (getWidth(), deviceSelector.getHeight() + getToggleAreaHeight());
}
