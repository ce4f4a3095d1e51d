/*
 * Builds what the tuner window shows: the processor's editor, with the muted-input notice strip
 * above it when the holder reports a possible feedback loop. The constructor ties inputMuted to
 * the holder's mute value and listens to it, so each change calls showNotice, which sizes the
 * component to the editor plus the strip and lays both out again. The destructor stops listening
 * and tells the processor before the editor is deleted.
 */
#include "TunerWindowContent.h"

TunerWindowContent::TunerWindowContent (juce::StandalonePluginHolder& h, std::function<void()> onSettingsRequested)
    : holder (h)
{
    notice.onSettingsClicked = std::move (onSettingsRequested);
    // Added hidden; showNotice alone decides whether it appears.
    addChildComponent (notice);

    if (auto* processor = holder.processor.get())
        if (processor->hasEditor())
            editor.reset (processor->createEditorIfNeeded());

    if (editor != nullptr)
        addAndMakeVisible (*editor);

    if (holder.getProcessorHasPotentialFeedbackLoop())
    {
        inputMuted.referTo (holder.getMuteInputValue());
        inputMuted.addListener (this);
        showNotice ((bool) inputMuted.getValue());
    }
    else
    {
        // With no feedback loop the notice never shows, and the size is the editor's alone.
        showNotice (false);
    }
}

TunerWindowContent::~TunerWindowContent()
{
    inputMuted.removeListener (this);

    if (editor != nullptr)
    {
        // The processor keeps a pointer to its active editor; it must hear of
        // the deletion before the editor goes.
        if (auto* processor = holder.processor.get())
            processor->editorBeingDeleted (editor.get());

        editor = nullptr;
    }
}

void TunerWindowContent::resized()
{
    auto area = getLocalBounds();

    if (noticeShown)
        notice.setBounds (area.removeFromTop (InputMutedNotice::height));

    if (editor != nullptr)
        editor->setTopLeftPosition (area.getPosition());
}

void TunerWindowContent::valueChanged (juce::Value& value)
{
    showNotice ((bool) value.getValue());
}

void TunerWindowContent::showNotice (bool shouldShow)
{
    noticeShown = shouldShow;
    notice.setVisible (shouldShow);

    const auto editorSize = editor != nullptr ? editor->getLocalBounds() : juce::Rectangle<int>();
    const auto stripHeight = shouldShow ? InputMutedNotice::height : 0;

    // For example, a 300x200 editor with the notice shown gives 300 by 200 plus
    // InputMutedNotice::height.
    setSize (editorSize.getWidth(), editorSize.getHeight() + stripHeight);
    // Called directly so the strip and the editor are laid out even when setSize leaves the size
    // unchanged.
    resized();
}
