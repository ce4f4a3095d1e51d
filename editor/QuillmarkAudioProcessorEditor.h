#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class QuillmarkAudioProcessor;

//==============================================================================
/** The tuner's editor. */
class QuillmarkAudioProcessorEditor  : public juce::AudioProcessorEditor
{
public:
    explicit QuillmarkAudioProcessorEditor (QuillmarkAudioProcessor&);
    ~QuillmarkAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;

private:
    QuillmarkAudioProcessor& tunerProcessor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuillmarkAudioProcessorEditor)
};
