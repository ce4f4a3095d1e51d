#include "QuillmarkAudioProcessor.h"
#include "QuillmarkAudioProcessorEditor.h"

// The processor's one member that needs the editor lives on the editor's
// side, so that the processor compiles without a single editor header.
juce::AudioProcessorEditor* QuillmarkAudioProcessor::createEditor()
{
    return new QuillmarkAudioProcessorEditor (*this);
}
