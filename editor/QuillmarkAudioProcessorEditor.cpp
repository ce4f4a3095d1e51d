#include "QuillmarkAudioProcessorEditor.h"

#include "EditorFonts.h"
#include "EditorPalette.h"
#include "TunerDisplay.h"

#include "../analysis/QuillmarkAudioProcessor.h"
#include "../analysis/ReferencePitch.h"

QuillmarkAudioProcessorEditor::QuillmarkAudioProcessorEditor (QuillmarkAudioProcessor& p)
    : AudioProcessorEditor (p), tunerProcessor (p)
{
    setSize (editorWidth, editorHeight);
    setResizable (false, false);

    // No callback is installed yet, so showing the processor's value stores nothing back.
    referenceControl.setReference (tunerProcessor.referenceHz.load());
    referenceControl.onReferenceChange = [this] (float newHz)
    {
        tunerProcessor.referenceHz.store (ReferencePitch::constrain (newHz));
    };

    referenceLabel.setText ("REFERENCE", juce::dontSendNotification);
    referenceLabel.setColour (juce::Label::textColourId, EditorPalette::captionColour);
    referenceLabel.setFont (EditorFonts::bold (11.0f));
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

    startTimer (33);
}

QuillmarkAudioProcessorEditor::~QuillmarkAudioProcessorEditor() = default;

//==============================================================================
void QuillmarkAudioProcessorEditor::resized()
{
    const auto inner = getLocalBounds().reduced (18);
    auto row = inner.withTrimmedTop (inner.getHeight() - 43).reduced (12, 7);

    unitButton.setBounds (row.removeFromLeft (juce::jmin (42, row.getWidth())));

    auto group = row.removeFromRight (juce::jmin (176, row.getWidth()));
    referenceLabel.setBounds (group.removeFromLeft (juce::jmin (94, group.getWidth())));
    referenceControl.setBounds (group);
}

void QuillmarkAudioProcessorEditor::timerCallback()
{
    const auto snapshot = tunerProcessor.getReading();

    if (snapshot.hasPitch)
    {
        holdLevel = 1.0f;
        displayReading = snapshot;
    }
    else if (holdLevel > 0.0f)
    {
        // The last pitched reading stays on screen until the hold runs out.
        holdLevel = juce::jmax (holdLevel - holdDecayPerTick, 0.0f);

        if (holdLevel == 0.0f)
            displayReading = snapshot;
    }
    else
    {
        displayReading = snapshot;
    }

    repaint();
}

void QuillmarkAudioProcessorEditor::toggleUnit()
{
    showHz = ! showHz;
    unitButton.setButtonText (showHz ? "Hz" : "Ct");
    repaint();
}

//==============================================================================
void QuillmarkAudioProcessorEditor::paint (juce::Graphics& g)
{
    using namespace EditorPalette;
    const auto geometry = TunerDisplay::Geometry::forSize (getWidth(), getHeight());

    g.fillAll (backgroundColour);

    // Panel and face.
    const auto& panel = geometry.panelArea;
    g.setGradientFill (juce::ColourGradient (panelTopColour, panel.getX(), panel.getY(),
                                             panelBottomColour, panel.getX(), panel.getBottom(), false));
    g.fillRoundedRectangle (panel, 14.0f);

    g.setColour (panelEdgeColour);
    g.drawRoundedRectangle (geometry.panelOutline, 14.0f, 1.0f);

    g.setColour (faceColour);
    g.fillRoundedRectangle (geometry.faceArea, 9.0f);

    // Header: a dot in a cup, the title and the subtitle.
    juce::Path cup;
    cup.addCentredArc (40.0f, 37.0f, 8.0f, 8.0f, 0.0f,
                       juce::MathConstants<float>::halfPi, 1.5f * juce::MathConstants<float>::pi, true);
    g.setColour (logoColour);
    g.strokePath (cup, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.fillEllipse (36.2f, 33.2f, 7.6f, 7.6f);

    g.setColour (titleColour);
    g.setFont (EditorFonts::bold (17.0f));
    g.drawText ("ORVANTA", geometry.titleBox, juce::Justification::centredLeft, true);

    g.setColour (mutedTextColour);
    g.setFont (EditorFonts::bold (9.0f));
    g.drawText ("CHROMATIC PITCH ANALYZER", geometry.subtitleBox, juce::Justification::centredRight, true);

    // Bezel and screen.
    g.setColour (bezelColour);
    g.fillRoundedRectangle (geometry.bezel, 8.0f);

    const auto& screen = geometry.screenArea;
    g.setGradientFill (juce::ColourGradient (screenTopColour, screen.getX(), screen.getY(),
                                             screenBottomColour, screen.getX(), screen.getBottom(), false));
    g.fillRoundedRectangle (screen, 6.0f);

    g.setColour (screenEdgeColour);
    g.drawRoundedRectangle (screen, 6.0f, 1.0f);

    // Everything that shows the reading stays inside the screen.
    g.saveState();
    g.reduceClipRegion (geometry.clip);

    const auto cents = displayReading.cents;
    const auto live = TunerDisplay::isReadingLive (displayReading, holdLevel);
    const auto tuning = TunerDisplay::tuningColour (cents);
    const auto glow = TunerDisplay::inTuneGlow (cents, live);

    juce::Path gauge;
    gauge.startNewSubPath (geometry.gaugeLeftX, geometry.gaugeEndY);
    gauge.quadraticTo (geometry.centreX, geometry.gaugeControlY, geometry.gaugeRightX, geometry.gaugeEndY);

    if (glow > 0.0f)
    {
        g.setColour (TunerDisplay::glowColour (glow, holdLevel));
        g.strokePath (gauge, juce::PathStrokeType (7.0f));
    }

    g.setColour (idleLineColour.interpolatedWith (tuneGreen, holdLevel * glow));
    g.strokePath (gauge, juce::PathStrokeType (1.7f));

    g.setColour (mutedTextColour);
    g.setFont (EditorFonts::regular (13.0f));
    g.drawText ("-50", geometry.minusLabelBox, juce::Justification::centredRight, true);
    g.drawText ("+50", geometry.plusLabelBox, juce::Justification::centredLeft, true);
    g.setFont (EditorFonts::bold (11.0f));
    g.drawText ("0", geometry.zeroLabelBox, juce::Justification::centred, true);

    g.setColour (screenBottomColour);
    g.fillEllipse (geometry.centreCircle);

    g.setColour (ringColour.interpolatedWith (tuneGreen, glow * holdLevel));
    g.drawEllipse (geometry.centreCircle, 1.3f);

    const auto fadedTuning = tuning.withMultipliedAlpha (holdLevel);

    if (live)
    {
        const auto centre = TunerDisplay::ballCentre (geometry, TunerDisplay::gaugePosition (cents));
        const auto radius = TunerDisplay::Geometry::ballDiameter / 2.0f;
        g.setColour (fadedTuning);
        g.fillEllipse (centre.x - radius, centre.y - radius, TunerDisplay::Geometry::ballDiameter, TunerDisplay::Geometry::ballDiameter);
    }

    g.setColour (fadedTuning);
    g.setFont (EditorFonts::bold (52.0f));
    g.drawText (TunerDisplay::noteText (displayReading, holdLevel), geometry.noteBox, juce::Justification::centredRight, true);
    g.setFont (EditorFonts::bold (17.0f));
    g.drawText (TunerDisplay::readoutText (displayReading, holdLevel, showHz), geometry.readoutBox, juce::Justification::centredLeft, true);

    g.restoreState();
}
