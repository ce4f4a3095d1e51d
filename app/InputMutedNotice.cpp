/*
 * Draws the muted-input strip and lays out its message and "Settings..." button. paint draws a
 * one-pixel accent line along the bottom and a three-pixel accent bar on the left, then fills the
 * rest with stripColour. contentArea trims that same bar plus a 5-pixel margin. resized and the
 * static settingsButtonBounds both go through contentArea, so the position a caller computes
 * matches the one actually laid out.
 */
#include "InputMutedNotice.h"

#include "EditorPalette.h"

namespace
{
    // The tuner's own palette, so the strip reads as part of the panel below it.
    const juce::Colour& accentColour = EditorPalette::tuneAmber;
    const juce::Colour& textColour = EditorPalette::titleColour;

    constexpr int settingsButtonWidth = 70;

    // Insets 5 pixels on every side, then 3 more on the left to clear the accent bar. On a 400x30
    // strip this gives x 8, y 5, 387 wide and 20 high.
    juce::Rectangle<int> contentArea (juce::Rectangle<int> stripBounds)
    {
        auto area = stripBounds.reduced (5);
        area.removeFromLeft (3);
        return area;
    }
}

juce::Colour InputMutedNotice::stripColour()
{
    return EditorPalette::controlFaceColour;
}

InputMutedNotice::InputMutedNotice()
    : message ({}, "Audio input is muted to avoid feedback loop")
{
    setOpaque (true);

    message.setColour (juce::Label::textColourId, textColour);
    message.setJustificationType (juce::Justification::centredLeft);

    settingsButton.setColour (juce::TextButton::buttonColourId, EditorPalette::panelTopColour);
    settingsButton.setColour (juce::TextButton::textColourOffId, textColour);
    settingsButton.setColour (juce::ComboBox::outlineColourId, accentColour.withAlpha (0.6f));
    // The button can be clicked before the owner sets onSettingsClicked; the check makes such a
    // click do nothing.
    settingsButton.onClick = [this] {
        if (onSettingsClicked != nullptr)
            onSettingsClicked();
    };

    addAndMakeVisible (message);
    addAndMakeVisible (settingsButton);
}

InputMutedNotice::~InputMutedNotice() = default;

void InputMutedNotice::paint (juce::Graphics& g)
{
    auto area = getLocalBounds();

    // The bottom line is taken first, so it spans the full width, and the left bar stops one pixel
    // above the bottom.
    g.setColour (accentColour);
    g.fillRect (area.removeFromBottom (1));
    g.fillRect (area.removeFromLeft (3));

    g.setColour (stripColour());
    g.fillRect (area);
}

juce::Rectangle<int> InputMutedNotice::settingsButtonBounds (juce::Rectangle<int> stripBounds)
{
    // Uses the same arithmetic as resized, so no laid-out strip is needed. On the 400x30 strip the
    // button starts at x 325 (8 + 387 - 70).
    return contentArea (stripBounds).removeFromRight (settingsButtonWidth);
}

void InputMutedNotice::resized()
{
    auto area = contentArea (getLocalBounds());

    // The message gets whatever width remains after the 70-pixel button.
    settingsButton.setBounds (area.removeFromRight (settingsButtonWidth));
    message.setBounds (area);
}
