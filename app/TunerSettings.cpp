#include "TunerSettings.h"

namespace TunerSettings
{

    juce::PropertiesFile::Options makeOptions (const juce::String& applicationName)
    {
        juce::PropertiesFile::Options options;
        options.applicationName = applicationName;
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
        options.storageFormat = juce::PropertiesFile::storeAsXML;
#if JUCE_LINUX || JUCE_BSD
        // An absolute folder, since PropertiesFile would otherwise put the file
        // straight into the folder it is given; the user's data then lives in a
        // folder of its own, ~/.config/<name>/<name>.settings.
        options.folderName = juce::File ("~/.config").getChildFile (applicationName).getFullPathName();
#else
        options.folderName = applicationName;
#endif
        return options;
    }

    static bool isBase64Character (juce::juce_wchar c) noexcept
    {
        // The alphabet of MemoryBlock::toBase64Encoding, which is JUCE's own:
        // '.' stands for zero and there is no '/'.
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
               || c == '+' || c == '.';
    }

    bool isRestorableStateText (const juce::String& text)
    {
        const auto dot = text.indexOfChar ('.');

        if (dot <= 0 || dot > 5)
            return false;

        const auto sizeText = text.substring (0, dot);

        if (! sizeText.containsOnly ("0123456789"))
            return false;

        const auto numBytes = sizeText.getIntValue();

        if (numBytes < 1 || numBytes > maximumStateBytes)
            return false;

        const auto characters = text.substring (dot + 1);

        for (auto p = characters.getCharPointer(); ! p.isEmpty(); ++p)
            if (! isBase64Character (*p))
                return false;

        // Six bits per character, rounded up to whole characters, as the encoder writes them.
        return characters.length() == (numBytes * 8 + 5) / 6;
    }

    static bool isStoredBool (const juce::String& text)
    {
        // What PropertySet writes for a bool. PropertySet::getBoolValue reads only
        // numbers, so "true" would come back as false and unmute the input.
        return text == "0" || text == "1";
    }

    bool namesAnAudioDevice (const juce::XmlElement& deviceSetup)
    {
        // The attributes AudioDeviceManager::createStateXml writes, and the one
        // name it reads in place of both.
        for (auto* attribute : { "audioDeviceName", "audioInputDeviceName", "audioOutputDeviceName" })
            if (deviceSetup.getStringAttribute (attribute).isNotEmpty())
                return true;

        return false;
    }

    static bool isDeviceSetupWithoutDevice (const juce::PropertySet& settings)
    {
        // Anything else the wrapper cannot use (no XML, another element) already
        // makes it open the default device.
        const auto setup = settings.getXmlValue (Keys::audioSetup);
        return setup != nullptr && setup->hasTagName ("DEVICESETUP") && ! namesAnAudioDevice (*setup);
    }

    bool discardUnreadableValues (juce::PropertySet& settings)
    {
        bool removedAny = false;

        if (settings.containsKey (Keys::filterState) && ! isRestorableStateText (settings.getValue (Keys::filterState)))
        {
            settings.removeValue (Keys::filterState);
            removedAny = true;
        }

        if (settings.containsKey (Keys::shouldMuteInput) && ! isStoredBool (settings.getValue (Keys::shouldMuteInput)))
        {
            settings.removeValue (Keys::shouldMuteInput);
            removedAny = true;
        }

        if (settings.containsKey (Keys::audioSetup) && isDeviceSetupWithoutDevice (settings))
        {
            settings.removeValue (Keys::audioSetup);
            removedAny = true;
        }

        return removedAny;
    }

} // namespace TunerSettings
