#include "QuillmarkAudioProcessorEditor.h"

#include "../analysis/QuillmarkAudioProcessor.h"

QuillmarkAudioProcessorEditor::QuillmarkAudioProcessorEditor (QuillmarkAudioProcessor& p)
    : AudioProcessorEditor (p), tunerProcessor (p)
{
    setSize (440, 350);
    setResizable (false, false);
}

QuillmarkAudioProcessorEditor::~QuillmarkAudioProcessorEditor() = default;

void QuillmarkAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff090b0c));
}
