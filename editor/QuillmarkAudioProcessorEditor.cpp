/*
 * Shows the processor's reading on a custom-painted display and keeps the state that display is
 * drawn from. Each timer tick passes the held reading and hold level, together with the
 * processor's latest reading, through DisplayModel::nextTick. The tick and the unit button then
 * ask for repaints only of the areas where the new frame differs from the one last requested.
 * paint draws the display from the current frame, and the child controls paint themselves on top.
 * The reference control writes through to the processor's atomic referenceHz.
 */
#include "QuillmarkAudioProcessorEditor.h"

#include "EditorFonts.h"
#include "EditorPalette.h"
#include "WindowAlignedRepaint.h"

#include "QuillmarkAudioProcessor.h"
#include "ReferencePitch.h"

QuillmarkAudioProcessorEditor::QuillmarkAudioProcessorEditor (QuillmarkAudioProcessor& p)
    : AudioProcessorEditor (p), tunerProcessor (p)
{
    setSize (editorWidth, editorHeight);
    setResizable (false, false);

    // The display covers every pixel, so nothing behind it needs painting.
    setOpaque (true);

    // No callback is installed yet, so showing the processor's value stores nothing back.
    referenceControl.setReference (tunerProcessor.referenceHz.load());
    referenceControl.onReferenceChange = [this] (float newHz) {
        // Constraining before the store means the processor only ever sees constrained values.
        tunerProcessor.referenceHz.store (ReferencePitch::constrain (newHz));
    };

    referenceLabel.setText (DisplayModel::referenceCaption, juce::dontSendNotification);
    referenceLabel.setColour (juce::Label::textColourId, EditorPalette::captionColour);
    referenceLabel.setFont (EditorFonts::bold (DisplayModel::referenceCaptionFontHeight));
    referenceLabel.setJustificationType (juce::Justification::centredRight);

    unitButton.setColour (juce::TextButton::buttonColourId, EditorPalette::controlFaceColour);
    unitButton.setColour (juce::TextButton::buttonOnColourId, EditorPalette::controlFaceColour);
    unitButton.setColour (juce::TextButton::textColourOffId, EditorPalette::titleColour);
    unitButton.setColour (juce::TextButton::textColourOnId, EditorPalette::titleColour);
    unitButton.setColour (juce::ComboBox::outlineColourId, EditorPalette::backgroundColour);
    unitButton.onClick = [this] { toggleUnit(); };

    addAndMakeVisible (referenceControl);
    addAndMakeVisible (referenceLabel);
    addAndMakeVisible (unitButton);

    startTimer (DisplayModel::tickMilliseconds);
}

QuillmarkAudioProcessorEditor::~QuillmarkAudioProcessorEditor() = default;

//==============================================================================
void QuillmarkAudioProcessorEditor::resized()
{
    const auto inner = getLocalBounds().reduced (18);
    // At 440 × 350 the inset is 404 × 314 at (18, 18), and the row comes out at (30, 296, 380,
    // 29): 42 px for the unit button, then 94 px of label and 82 px of control ending at x 410.
    // jmin keeps the widths inside narrower rows.
    auto row = inner.withTrimmedTop (inner.getHeight() - 43).reduced (12, 7);

    unitButton.setBounds (row.removeFromLeft (juce::jmin (42, row.getWidth())));

    auto group = row.removeFromRight (juce::jmin (176, row.getWidth()));
    referenceLabel.setBounds (group.removeFromLeft (juce::jmin (94, group.getWidth())));
    referenceControl.setBounds (group);
}

void QuillmarkAudioProcessorEditor::timerCallback()
{
    // nextTick gets the previous held state, so the hold and fade carry across ticks.
    const auto held = DisplayModel::nextTick ({ displayReading, holdLevel }, tunerProcessor.getReading());
    displayReading = held.reading;
    holdLevel = held.holdLevel;

    repaintChangedDisplay();
}

void QuillmarkAudioProcessorEditor::toggleUnit()
{
    showHz = ! showHz;
    unitButton.setButtonText (DisplayModel::unitText (showHz));
    repaintChangedDisplay();
}

//==============================================================================
TunerDisplay::Frame QuillmarkAudioProcessorEditor::currentFrame() const noexcept
{
    return { displayReading, holdLevel, showHz };
}

void QuillmarkAudioProcessorEditor::repaintChangedDisplay()
{
    const auto frame = currentFrame();
    const auto changed = TunerDisplay::changedArea (TunerDisplay::Geometry::forSize (getWidth(), getHeight()),
                                                    requestedFrame, frame);

    for (const auto& area : changed)
        repaintAlignedToWindow (*this, area);

    // Updated after the requests so the next comparison is against what was last asked for; the
    // first one compares against a default-constructed frame.
    requestedFrame = frame;
}

void QuillmarkAudioProcessorEditor::paint (juce::Graphics& g)
{
    // Paints from the current frame rather than requestedFrame, so any repaint shows the latest
    // state.
    displayPainter.paint (g, TunerDisplay::Geometry::forSize (getWidth(), getHeight()), currentFrame());
}
