#include "AudioDeviceFallback.h"

#include "TunerSettings.h"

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

    static void openDefaultDeviceOfCurrentType (juce::AudioDeviceManager& manager)
    {
        // The manager keeps the channel counts it was initialised with, and
        // applies them to whatever is opened.
        auto& type = *manager.getCurrentDeviceTypeObject();
        auto setup = manager.getAudioDeviceSetup();
        setup.inputDeviceName = defaultDeviceName (type, true);
        setup.outputDeviceName = defaultDeviceName (type, false);
        manager.setAudioDeviceSetup (setup, false);
    }

    bool openDefaultDeviceIfNoneIsOpen (juce::AudioDeviceManager& manager)
    {
        if (manager.getCurrentAudioDevice() != nullptr)
            return true;

        const auto startingType = manager.getCurrentAudioDeviceType();

        // The manager has tried its type's default device already, unless it
        // was given a set-up that names no device: that opens nothing,
        // without an error. A default device that does not open may take
        // seconds to say so (one that never starts, five), so it is not
        // tried again for nothing.
        const auto chosen = manager.createStateXml();
        const auto triedStartingDefault = chosen == nullptr || TunerSettings::namesAnAudioDevice (*chosen);

        for (auto* type : manager.getAvailableDeviceTypes())
        {
            if (type->getTypeName() == startingType || ! listsDevices (*type))
                continue;

            // With no device open this opens the type's default device at
            // once, and records nothing as chosen.
            manager.setCurrentAudioDeviceType (type->getTypeName(), false);

            if (manager.getCurrentAudioDevice() != nullptr)
                return true;
        }

        // Back to the type it started on, which the settings dialog then
        // shows; going back opens that type's default device once more.
        if (manager.getCurrentAudioDeviceType() != startingType)
        {
            manager.setCurrentAudioDeviceType (startingType, false);
        }
        else if (auto* type = manager.getCurrentDeviceTypeObject();
                 type != nullptr && ! triedStartingDefault && listsDevices (*type))
        {
            openDefaultDeviceOfCurrentType (manager);
        }

        return manager.getCurrentAudioDevice() != nullptr;
    }

    juce::AudioDeviceManager::AudioDeviceSetup defaultDevicesOf (juce::AudioIODeviceType& type)
    {
        juce::AudioDeviceManager::AudioDeviceSetup setup;
        setup.inputDeviceName = defaultDeviceName (type, true);
        setup.outputDeviceName = defaultDeviceName (type, false);
        return setup;
    }

    std::unique_ptr<juce::AudioDeviceManager::AudioDeviceSetup> createStartingSetup()
    {
#if JUCE_LINUX || JUCE_BSD
        // The manager's first type on Linux, which it starts on when it lists devices.
        if (std::unique_ptr<juce::AudioIODeviceType> type { juce::AudioIODeviceType::createAudioIODeviceType_ALSA() })
        {
            type->scanForDevices();

            if (listsDevices (*type))
                return std::make_unique<juce::AudioDeviceManager::AudioDeviceSetup> (defaultDevicesOf (*type));
        }
#endif
        return nullptr;
    }

} // namespace AudioDeviceFallback
