#pragma once

#include "InputMutedNotice.h"
#include "StandaloneWrapper.h"

//==============================================================================
/** What the tuner's window shows: the processor's editor and, while the input
    is muted to avoid a feedback loop, the notice strip above it.

    The component sizes itself to the editor plus the strip, so the window,
    which fits itself to its content, grows and shrinks with the mute choice.
*/
class TunerWindowContent : public juce::Component,
                           private juce::Value::Listener
{
public:
    /** Creates the editor through the processor's createEditorIfNeeded. */
    TunerWindowContent (juce::StandalonePluginHolder&, std::function<void()> onSettingsRequested);
    ~TunerWindowContent() override;

    /** The editor, or nullptr if the processor made none. */
    juce::AudioProcessorEditor* getEditor() const noexcept { return editor.get(); }

    bool isNoticeShown() const noexcept { return noticeShown; }

    void resized() override;

private:
    void valueChanged (juce::Value&) override;
    void showNotice (bool shouldShow);

    juce::StandalonePluginHolder& holder;
    InputMutedNotice notice;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::Value inputMuted;
    bool noticeShown = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TunerWindowContent)
};
