/*
 * Checks the guards applied to stored settings before they are used. `isRestorableStateText`
 * accepts only the exact text that `MemoryBlock::toBase64Encoding` produces for one up to
 * `maximumStateBytes` bytes. `discardUnreadableValues` removes a damaged filterState, a
 * shouldMuteInput other than '0' or '1', and an audioSetup naming no device. It reports whether it
 * removed anything and leaves other keys alone. `makeOptions` fixes the storage format, the save
 * delay and, on Linux and BSD, the file path.
 */
#include "TunerSettings.h"

#include <gtest/gtest.h>

namespace
{
    // Produces JUCE's size-prefixed text for a block of `size` bytes all set to `fill`: the size,
    // a dot, then the characters, e.g. '4.' followed by six characters for four bytes.
    juce::String encodedBytes (size_t size, juce::uint8 fill)
    {
        juce::MemoryBlock block (size);
        block.fillWith (fill);
        return block.toBase64Encoding();
    }
}

//==============================================================================
TEST (SavedStateText, AcceptsWhatTheWrapperWrites)
{
    struct Case
    {
        size_t size;
        juce::uint8 fill;
    };

    // Fill bytes chosen so the encodings use '.', '+', digits and both cases.
    for (auto c : { Case { 1, 0x00 }, Case { 4, 0x43 }, Case { 4, 0xff }, Case { 7, 0x9c },
                    Case { (size_t) TunerSettings::maximumStateBytes, 0x5a } })
    {
        const auto text = encodedBytes (c.size, c.fill);
        // Each accepted text must also decode back to exactly the given size, so the check accepts
        // nothing the decoder would read differently.
        EXPECT_TRUE (TunerSettings::isRestorableStateText (text)) << text;

        juce::MemoryBlock decoded;
        ASSERT_TRUE (decoded.fromBase64Encoding (text));
        EXPECT_EQ (decoded.getSize(), c.size);
    }

    juce::MemoryBlock reference;
    juce::MemoryOutputStream (reference, false).writeFloat (440.0f);
    // A four-byte float written by `MemoryOutputStream` stands as a typical state.
    EXPECT_TRUE (TunerSettings::isRestorableStateText (reference.toBase64Encoding()));
}

TEST (SavedStateText, RefusesWhatTheDecoderWouldMisread)
{
    // Refused cases: a missing, signed or space-padded size, a size of zero or one too large to
    // allocate, a character count one off what the size needs, characters outside JUCE's alphabet,
    // and a trailing newline.
    const char* const damaged[] = {
        "",
        "4",
        ".AAAAAA",
        "0.",                // empty block: nothing to restore
        "-5.AAAAAA",         // would ask MemoryBlock for SIZE_MAX - 4 bytes
        "2000000000.AAAAAA", // would allocate two gigabytes
        "99999999999999.AAAAAA",
        "+4.AAAAAA",
        " 4.AAAAAA",
        "4.AAAAA",   // one character short of four bytes
        "4.AAAAAAA", // one character too many
        "4.AA/AAA",  // '/' is not in JUCE's alphabet
        "4.AA=AAA",
        "4.AA AAA",
        "abc.def",
        "4.AAAAAA\n",
    };

    for (auto* text : damaged)
        EXPECT_FALSE (TunerSettings::isRestorableStateText (text)) << '"' << text << '"';

    // One byte over the limit is refused even though the text is otherwise exactly what the
    // encoder writes.
    EXPECT_FALSE (TunerSettings::isRestorableStateText (encodedBytes ((size_t) TunerSettings::maximumStateBytes + 1, 0)));
}

TEST (SettingsCleanUp, RemovesOnlyDamagedValues)
{
    // Stored as filterState whenever a case leaves filterState null.
    const auto goodState = encodedBytes (4, 0x43);

    struct Case
    {
        const char* filterState;
        const char* shouldMuteInput;
        bool keepsState, keepsMute;
    };

    // A null filterState means the good state is stored. A null shouldMuteInput means that key is
    // never set. Only '0' and '1' survive for the mute, so 'true' and ' 1' are removed.
    const Case cases[] = {
        { nullptr, nullptr, true, true },
        { "@@@@", "1", false, true },
        { "-5.AAAAAA", "0", false, true },
        { nullptr, "maybe", true, false },
        { nullptr, "", true, false },
        { nullptr, "true", true, false }, // getBoolValue would read it as false
        { nullptr, " 1", true, false },
        { "", "2", false, false },
    };

    for (const auto& c : cases)
    {
        juce::PropertySet settings;
        settings.setValue ("filterState", c.filterState != nullptr ? juce::String (c.filterState) : goodState);
        // windowX is an unrelated key that must come through every case untouched.
        settings.setValue ("windowX", 12);

        if (c.shouldMuteInput != nullptr)
            settings.setValue ("shouldMuteInput", juce::String (c.shouldMuteInput));

        const auto removed = TunerSettings::discardUnreadableValues (settings);

        SCOPED_TRACE (juce::String (c.filterState) + " / " + juce::String (c.shouldMuteInput));
        // The result is true exactly when at least one of the two guarded keys was dropped.
        EXPECT_EQ (removed, ! (c.keepsState && c.keepsMute));
        EXPECT_EQ (settings.containsKey ("filterState"), c.keepsState);
        EXPECT_EQ (settings.containsKey ("shouldMuteInput"), c.shouldMuteInput != nullptr && c.keepsMute);
        EXPECT_EQ (settings.getIntValue ("windowX"), 12);

        // What is left must make the wrapper's reading safe: the mute defaults to on.
        EXPECT_EQ (settings.getBoolValue ("shouldMuteInput", true),
                   ! (c.keepsMute && juce::String (c.shouldMuteInput) == "0"));
    }
}

TEST (SettingsFile, IsNamedAfterTheApplicationUnderTheConfigFolder)
{
    const auto options = TunerSettings::makeOptions ("Orvanta");

    EXPECT_EQ (options.storageFormat, juce::PropertiesFile::storeAsXML);
    // Settings are stored as XML and saved 3000 ms after a change.
    EXPECT_EQ (options.millisecondsBeforeSaving, 3000);

#if JUCE_LINUX || JUCE_BSD
    // The path is checked only on Linux and BSD, where it sits in a folder named after the
    // application under ~/.config.
    EXPECT_EQ (options.getDefaultFile().getFullPathName(),
               juce::File ("~/.config/Orvanta/Orvanta.settings").getFullPathName());
#endif
}

TEST (SettingsCleanUp, RemovesADeviceSetupThatNamesNoDevice)
{
    struct Case
    {
        const char* xml;
        bool kept;
    };

    // A DEVICESETUP element is dropped when none of audioOutputDeviceName, audioInputDeviceName
    // and audioDeviceName is non-empty, and one non-empty name is enough to keep it. Text that
    // does not parse, or an element with another tag, is kept.
    const Case cases[] = {
        // What one start without any device and a look at the settings dialog leaves.
        { R"(<DEVICESETUP deviceType="ALSA" audioOutputDeviceName="" audioInputDeviceName="" audioDeviceRate="44100.0"/>)", false },
        { R"(<DEVICESETUP deviceType="JACK" audioOutputDeviceName="" audioInputDeviceName=""/>)", false },
        { R"(<DEVICESETUP deviceType="ALSA"/>)", false },
        { R"(<DEVICESETUP/>)", false },
        { R"(<DEVICESETUP deviceType="ALSA" audioDeviceName="" audioInputDeviceName=""/>)", false },
        { R"(<DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"/>)", true },
        { R"(<DEVICESETUP deviceType="JACK" audioOutputDeviceName="" audioInputDeviceName="system"/>)", true },
        { R"(<DEVICESETUP deviceType="ALSA" audioOutputDeviceName="hw:0" audioInputDeviceName=""/>)", true },
        { R"(<DEVICESETUP deviceType="ALSA" audioDeviceName="hw:1"/>)", true },
        // A device that is gone makes the device manager fall back by itself.
        { R"(<DEVICESETUP deviceType="ALSA" audioOutputDeviceName="no-such-card" audioInputDeviceName="no-such-card"/>)", true },
        // Not a set-up at all: the wrapper opens the default device anyway.
        { R"(<SOMETHING deviceType="ALSA"/>)", true },
        { "<<<", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.xml);
        juce::PropertySet settings;
        settings.setValue ("audioSetup", juce::String (c.xml));
        // The mute and windowX values are valid, so the returned flag reflects only the audioSetup
        // decision.
        settings.setValue ("shouldMuteInput", "0");
        settings.setValue ("windowX", 12);

        EXPECT_EQ (TunerSettings::discardUnreadableValues (settings), ! c.kept);
        EXPECT_EQ (settings.containsKey ("audioSetup"), c.kept);
        EXPECT_EQ (settings.getValue ("shouldMuteInput"), "0");
        EXPECT_EQ (settings.getIntValue ("windowX"), 12);
    }
}

TEST (SettingsCleanUp, KeepsTheDeviceSetupTheDeviceManagerWrites)
{
    // The element as AudioDeviceManager::createStateXml writes it for a named device.
    juce::XmlElement setup ("DEVICESETUP");
    setup.setAttribute ("deviceType", "JACK");
    setup.setAttribute ("audioOutputDeviceName", "system");
    setup.setAttribute ("audioInputDeviceName", "system");
    setup.setAttribute ("audioDeviceRate", 48000.0);
    setup.setAttribute ("audioDeviceBufferSize", 256);

    juce::PropertySet settings;
    // Passing an `XmlElement` stores it as XML text under the key, the same way the device state
    // is saved.
    settings.setValue ("audioSetup", &setup);

    // `namesAnAudioDevice` is the test `discardUnreadableValues` applies to the stored element.
    EXPECT_TRUE (TunerSettings::namesAnAudioDevice (setup));
    EXPECT_FALSE (TunerSettings::discardUnreadableValues (settings));
    ASSERT_NE (settings.getXmlValue ("audioSetup"), nullptr);

    // Emptying both names is enough for removal, even with the type, rate and buffer size still
    // set.
    setup.setAttribute ("audioOutputDeviceName", "");
    setup.setAttribute ("audioInputDeviceName", "");
    settings.setValue ("audioSetup", &setup);

    EXPECT_FALSE (TunerSettings::namesAnAudioDevice (setup));
    EXPECT_TRUE (TunerSettings::discardUnreadableValues (settings));
    EXPECT_FALSE (settings.containsKey ("audioSetup"));
}
