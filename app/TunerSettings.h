#pragma once

#include <juce_data_structures/juce_data_structures.h>

//==============================================================================
/** Where and how the application keeps its settings file, and the checks that
    keep a damaged file from reaching the standalone wrapper.

    The wrapper reads "filterState" and "shouldMuteInput" without question, so
    anything in them that it would misread is removed before it looks: the
    tuner then starts from its defaults (reference 440, input muted) and writes
    a good file when it shuts down.
*/
namespace TunerSettings
{
    /** The keys of the settings file. JUCE's standalone wrapper writes the
        first three under these names; the window position is the window's.
    */
    namespace Keys
    {
        inline constexpr const char* audioSetup = "audioSetup";
        inline constexpr const char* shouldMuteInput = "shouldMuteInput";
        inline constexpr const char* filterState = "filterState";
        inline constexpr const char* windowX = "windowX";
        inline constexpr const char* windowY = "windowY";
    }

    /** Options for the application's PropertiesFile: "<name>.settings", XML,
        in a folder named after the application under the user's
        application-data folder (~/.config on Linux).
    */
    juce::PropertiesFile::Options makeOptions (const juce::String& applicationName);

    /** True when text is a state block in the wrapper's Base64 form
        ("<size>.<characters>") that decodes to exactly the bytes it announces,
        with a size from 1 byte up to a small limit.

        MemoryBlock::fromBase64Encoding trusts the size in front of the dot,
        so a negative or huge one would make it allocate without bound; text
        like that is refused here before it is ever decoded.
    */
    bool isRestorableStateText (const juce::String& text);

    /** True when a saved device set-up ("DEVICESETUP") names an input or an
        output device. One that names neither is what a start without any
        device leaves behind; the device manager would open it as "no device"
        without an error, and so never fall back to the default device.
    */
    bool namesAnAudioDevice (const juce::XmlElement& deviceSetup);

    /** Removes "filterState" when it is not restorable, "shouldMuteInput"
        when it is not the "0" or "1" the wrapper writes (so that the input
        starts muted rather than live after a damaged value), and an
        "audioSetup" that names no device, so that the default device opens.
        Returns true if anything was removed.
    */
    bool discardUnreadableValues (juce::PropertySet& settings);

    /** The largest state block accepted from the settings file. The tuner's own
        block is 4 bytes; the limit only has to stop absurd sizes.
    */
    inline constexpr int maximumStateBytes = 4096;
}
