// The settings file's checks, over any file.

#include "FuzzChecks.h"
#include "FuzzTargets.h"

#include "QuillmarkAudioProcessor.h"
#include "SettingsFileEncoding.h"
#include "TunerSettings.h"

#include <unistd.h>

namespace
{
    namespace Keys = TunerSettings::Keys;

    /** The application's own options, except that nothing is written until
        the file object goes (no timer, so no message thread is needed).
    */
    juce::PropertiesFile::Options optionsForFile()
    {
        auto options = TunerSettings::makeOptions ("OrvantaFuzz");
        options.millisecondsBeforeSaving = -1;
        return options;
    }

    /** A settings file of this process's own, gone again at the end. */
    struct ScratchFile
    {
        juce::File file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getChildFile ("orvanta-fuzz-settings-" + juce::String ((int) ::getpid()) + ".settings");
        ~ScratchFile() { file.deleteFile(); }
    };

    std::string describeBadValues (const juce::PropertySet& settings)
    {
        if (settings.containsKey (Keys::filterState))
        {
            const auto text = settings.getValue (Keys::filterState);
            juce::MemoryBlock block;

            if (! TunerSettings::isRestorableStateText (text) || ! block.fromBase64Encoding (text))
                return "\"filterState\" kept, but it does not restore: " + text.toStdString();

            if ((int) block.getSize() != text.upToFirstOccurrenceOf (".", false, false).getIntValue())
                return "\"filterState\" decodes to " + std::to_string (block.getSize()) + " bytes: " + text.toStdString();

            // One instance for every input: making a processor costs more
            // than all the rest here.
            static QuillmarkAudioProcessor processor;
            processor.setStateInformation (block.getData(), (int) block.getSize());
            juce::MemoryBlock state;
            processor.getStateInformation (state);

            if (const auto bad = FuzzChecks::describeBadStateBlock (state); ! bad.empty())
                return "\"filterState\" " + text.toStdString() + " restores to a " + bad;
        }

        if (settings.containsKey (Keys::shouldMuteInput))
        {
            const auto mute = settings.getValue (Keys::shouldMuteInput);

            if (mute != "0" && mute != "1")
                return "\"shouldMuteInput\" kept as \"" + mute.toStdString() + "\"";
        }

        return {};
    }

    /** Every key left has the value it had: the checks only ever remove. The
        device set-up is the device handling's own to mend as it sees fit.
    */
    std::string describeChanges (const juce::StringPairArray& before, const juce::StringPairArray& after)
    {
        for (const auto& key : after.getAllKeys())
            if (key != Keys::audioSetup && (! before.containsKey (key) || before[key] != after[key]))
                return "key \"" + key.toStdString() + "\" changed from \"" + before[key].toStdString() + "\" to \""
                       + after[key].toStdString() + "\"";

        return {};
    }

    std::string describeSecondLook (juce::PropertiesFile& settings, const char* when)
    {
        const auto before = settings.getAllProperties();

        if (TunerSettings::discardUnreadableValues (settings) || settings.getAllProperties() != before)
            return std::string ("a second look ") + when + " removed something";

        return {};
    }
}

std::string FuzzTargets::settings (const uint8_t* data, size_t size)
{
    const ScratchFile scratch;

    if (! scratch.file.replaceWithData (data, size))
        return {}; // no room in the temporary folder: nothing to test

    // As the application opens it.
    SettingsFileEncoding::mend (scratch.file);

    {
        juce::PropertiesFile settings (scratch.file, optionsForFile());
        const auto asRead = settings.getAllProperties();
        TunerSettings::discardUnreadableValues (settings);

        // A value that was good stays.
        for (auto* key : { Keys::filterState, Keys::shouldMuteInput })
        {
            const auto value = asRead.getValue (key, {});
            const bool good = juce::String (key) == Keys::filterState ? TunerSettings::isRestorableStateText (value)
                                                                      : (value == "0" || value == "1");

            if (asRead.containsKey (key) && good && ! settings.containsKey (key))
                return std::string ("a good \"") + key + "\" was removed: " + value.toStdString();
        }

        if (auto bad = describeBadValues (settings); ! bad.empty())
            return bad;

        if (auto bad = describeChanges (asRead, settings.getAllProperties()); ! bad.empty())
            return bad;

        if (auto bad = describeSecondLook (settings, "at once"); ! bad.empty())
            return bad;

        if (! settings.save())
            return {}; // as above
    }

    // What the application writes, it reads back whole at the next start.
    juce::PropertiesFile reread (scratch.file, optionsForFile());

    if (auto bad = describeBadValues (reread); ! bad.empty())
        return "after writing and reading the file again: " + bad;

    return describeSecondLook (reread, "after writing and reading the file again");
}
