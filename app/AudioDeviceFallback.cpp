#include "AudioDeviceFallback.h"

namespace AudioDeviceFallback
{

    static bool listsDevices (juce::AudioIODeviceType& type)
    {
        return ! type.getDeviceNames (false).isEmpty() || ! type.getDeviceNames (true).isEmpty();
    }

    static juce::String defaultDeviceName (juce::AudioIODeviceType& type, bool forInput)
    {
        return type.getDeviceNames (forInput)[juce::jmax (0, type.getDefaultDeviceIndex (forInput))];
    }

    bool openDefaultDeviceIfNoneIsOpen (juce::AudioDeviceManager& manager)
    {
        if (manager.getCurrentAudioDevice() != nullptr)
            return true;

        const auto startingType = manager.getCurrentAudioDeviceType();
        juce::StringArray typesToTry;

        for (auto* type : manager.getAvailableDeviceTypes())
            if (type->getTypeName() != startingType && listsDevices (*type))
                typesToTry.add (type->getTypeName());

        // The type it started on comes last, so that when nothing opens the
        // manager is back on it without opening its default device once more
        // than needed. Its default device may not have been tried at all: a
        // stored set-up that names no device opens nothing, without an error.
        if (auto* type = manager.getCurrentDeviceTypeObject(); type != nullptr && listsDevices (*type))
            typesToTry.add (startingType);

        for (const auto& typeName : typesToTry)
        {
            if (typeName != manager.getCurrentAudioDeviceType())
            {
                // With no device open this opens the type's default device at
                // once, and records nothing as chosen.
                manager.setCurrentAudioDeviceType (typeName, false);
            }
            else
            {
                // The manager keeps the channel counts it was initialised
                // with, and applies them to whatever is opened.
                auto& type = *manager.getCurrentDeviceTypeObject();
                auto setup = manager.getAudioDeviceSetup();
                setup.inputDeviceName = defaultDeviceName (type, true);
                setup.outputDeviceName = defaultDeviceName (type, false);
                manager.setAudioDeviceSetup (setup, false);
            }

            if (manager.getCurrentAudioDevice() != nullptr)
                return true;
        }

        return false;
    }

} // namespace AudioDeviceFallback
