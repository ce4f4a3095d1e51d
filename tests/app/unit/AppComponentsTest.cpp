/*
 * Tests the standalone window's parts on a real StandalonePluginHolder built over an in-memory
 * PropertySet: the options menu, the input-muted notice that TunerWindowContent puts above the
 * editor, restoring stored choices, and the mute toggle of AudioSettingsPanel. HolderFixture owns
 * the settings and the holder, and each test calls makeHolder itself so it can first write keys
 * into settings for the holder to read. The helpers in the anonymous namespace walk a component
 * tree with dynamic_cast to find children by type, by button text or by label text.
 */
#include "QuillmarkAudioProcessor.h"
#include "AudioSettingsPanel.h"
#include "TunerWindow.h"
#include "TunerWindowContent.h"

#include <gtest/gtest.h>

namespace
{
    /** A holder as the application makes it, on in-memory settings. Without a
        sound card it opens no device, which is what CI has.
    */
    struct HolderFixture : public ::testing::Test
    {
        // Tests that need stored choices write them here before makeHolder, since the holder reads
        // them when it is built.
        juce::PropertySet settings;
        std::unique_ptr<juce::StandalonePluginHolder> holder;

        void makeHolder()
        {
            // The holder is given the settings without taking ownership of them, no preferred
            // device name or set-up, an empty channel configuration list, and no automatic opening
            // of MIDI devices.
            holder = std::make_unique<juce::StandalonePluginHolder> (&settings, false, juce::String(), nullptr,
                                                                     juce::Array<juce::StandalonePluginHolder::PluginInOuts>(),
                                                                     false);
        }

        // Drops the holder at the end of each test, while the settings it was given still exist.
        void TearDown() override { holder = nullptr; }

        /** Sets the holder's mute and delivers the change now: Value listeners
            otherwise hear of it on a later turn of the message loop.
        */
        void setMuted (bool shouldMute)
        {
            auto& muted = holder->getMuteInputValue();
            muted.setValue (shouldMute);
            // Passing true dispatches synchronously, so the notice and the panel's toggle have
            // already changed when the next check runs.
            muted.getValueSource().sendChangeMessage (true);
        }
    };

    // Appends every descendant of parent that is a ComponentType, each child before its own
    // children, so results come in depth-first pre-order; parent itself is never tested.
    template <typename ComponentType>
    void collect (juce::Component& parent, juce::Array<ComponentType*>& found)
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* c = dynamic_cast<ComponentType*> (child))
                found.add (c);

            collect (*child, found);
        }
    }

    /** The first descendant of the given type that satisfies the predicate, or nullptr. */
    template <typename ComponentType, typename Predicate>
    ComponentType* findDescendant (juce::Component& root, Predicate&& predicate)
    {
        juce::Array<ComponentType*> found;
        collect (root, found);

        // The first match in that pre-order wins, so the predicate needs to single out one
        // component.
        for (auto* c : found)
            if (predicate (*c))
                return c;

        return nullptr;
    }

    template <typename ButtonType>
    ButtonType* findButton (juce::Component& root, const juce::String& text)
    {
        return findDescendant<ButtonType> (root, [&text] (ButtonType& b) { return b.getButtonText() == text; });
    }

    // True for any Label whose text contains MIDI in any case, and for any ListBox at all,
    // whatever it lists.
    bool mentionsMidi (juce::Component& root)
    {
        juce::Array<juce::Label*> labels;
        collect (root, labels);

        for (auto* label : labels)
            if (label->getText().containsIgnoreCase ("MIDI"))
                return true;

        juce::Array<juce::ListBox*> lists;
        collect (root, lists);
        return ! lists.isEmpty();
    }
}

//==============================================================================
TEST (OptionsMenu, HasTheTwoItemsWithTheirIds)
{
    auto menu = TunerWindow::createOptionsMenu();

    juce::StringArray seen;

    // Only top-level items are visited; separators appear as --- and the rest as id and text, so
    // one string comparison checks order, captions and the gap between ids 1 and 4.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        seen.add (item.isSeparator ? "---" : juce::String (item.itemID) + " " + item.text);
    }

    EXPECT_EQ (seen.joinIntoString ("|"), "1 Audio Settings...|---|4 Reset to default state");
}

TEST_F (HolderFixture, FirstStartMutesTheInputAndShowsTheNotice)
{
    makeHolder();

    ASSERT_NE (holder->processor, nullptr);
    EXPECT_TRUE (holder->getProcessorHasPotentialFeedbackLoop());
    EXPECT_TRUE ((bool) holder->getMuteInputValue().getValue());

    TunerWindowContent content (*holder, {});
    ASSERT_NE (content.getEditor(), nullptr);
    EXPECT_TRUE (content.isNoticeShown());
    // With the notice shown, the content is the 440 by 350 editor plus the strip's height, and the
    // editor is moved down by that height.
    EXPECT_EQ (content.getLocalBounds(), juce::Rectangle<int> (440, 350 + InputMutedNotice::height));
    EXPECT_EQ (content.getEditor()->getBounds(), juce::Rectangle<int> (0, InputMutedNotice::height, 440, 350));

    // Unmuting takes the strip away at once, and muting brings it back.
    setMuted (false);
    EXPECT_FALSE (content.isNoticeShown());
    EXPECT_EQ (content.getLocalBounds(), juce::Rectangle<int> (440, 350));
    EXPECT_EQ (content.getEditor()->getPosition(), juce::Point<int>());

    setMuted (true);
    EXPECT_TRUE (content.isNoticeShown());
    EXPECT_EQ (content.getHeight(), 350 + InputMutedNotice::height);
}

TEST_F (HolderFixture, StoredChoicesAreRestoredBeforeTheEditorExists)
{
    juce::MemoryBlock state;
    // The stored state is one float, 432, which the processor is expected to read back as
    // referenceHz; the checks that follow run before any content exists.
    juce::MemoryOutputStream (state, false).writeFloat (432.0f);
    settings.setValue ("filterState", state.toBase64Encoding());
    settings.setValue ("shouldMuteInput", false);

    makeHolder();

    auto* processor = dynamic_cast<QuillmarkAudioProcessor*> (holder->processor.get());
    ASSERT_NE (processor, nullptr);
    EXPECT_EQ (processor->referenceHz.load(), 432.0f);
    EXPECT_FALSE ((bool) holder->getMuteInputValue().getValue());

    TunerWindowContent content (*holder, {});
    EXPECT_FALSE (content.isNoticeShown());
    EXPECT_EQ (processor->getActiveEditor(), content.getEditor());
}

TEST_F (HolderFixture, NoticeButtonAsksForTheSettings)
{
    makeHolder();

    int requests = 0;
    TunerWindowContent content (*holder, [&requests] { ++requests; });

    auto* settingsButton = findButton<juce::TextButton> (content, "Settings...");
    ASSERT_NE (settingsButton, nullptr);
    ASSERT_TRUE (settingsButton->onClick != nullptr);
    // onClick is called directly rather than through a simulated mouse click.
    settingsButton->onClick();
    EXPECT_EQ (requests, 1);

    EXPECT_NE (findDescendant<juce::Label> (content, [] (juce::Label& l) { return l.getText() == "Audio input is muted to avoid feedback loop"; }),
               nullptr);
}

TEST_F (HolderFixture, ContentTellsTheProcessorWhenItsEditorGoes)
{
    makeHolder();

    {
        TunerWindowContent content (*holder, {});
        EXPECT_NE (holder->processor->getActiveEditor(), nullptr);
    }

    // Once the content has been destroyed, the processor has no active editor any more.
    EXPECT_EQ (holder->processor->getActiveEditor(), nullptr);
}

TEST_F (HolderFixture, SettingsPanelOffersTheMuteToggleAndNoMidi)
{
    makeHolder();

    AudioSettingsPanel panel (*holder, 1, 1);
    panel.setSize (500, panel.getHeight());

    EXPECT_FALSE (mentionsMidi (panel));

    auto* mute = findButton<juce::ToggleButton> (panel, "Mute audio input");
    ASSERT_NE (mute, nullptr);
    EXPECT_EQ (mute->getBounds(), panel.getMuteToggleBounds());
    // On at the start, since a first start mutes the input.
    EXPECT_TRUE (mute->getToggleState());

    EXPECT_NE (findDescendant<juce::Label> (panel, [mute] (juce::Label& l) { return l.getText() == "Feedback Loop:" && l.getAttachedComponent() == mute; }),
               nullptr);

    // The toggle's state is the holder's mute, both ways.
    mute->setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE ((bool) holder->getMuteInputValue().getValue());

    setMuted (true);
    EXPECT_TRUE (mute->getToggleState());
}
