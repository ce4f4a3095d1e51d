#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

//==============================================================================
/** Opens a device when the set-up the device manager started from could not
    be opened.

    The device manager falls back on its own only within one device type: when
    the stored set-up's device is missing it opens the default device of that
    type or of the first type that lists any devices, and when that default
    device fails to open (ALSA's default routed to a sound server that is not
    running, an ASIO driver that is listed but will not load) it opens nothing,
    though another type (JACK beside ALSA, Windows Audio beside ASIO) would.
    Every later start then does the same, whatever the settings file holds.
*/
namespace AudioDeviceFallback
{
    /** When the manager has no device open, opens the default device of each
        other device type that lists devices, in the manager's order, until one
        opens; then, if none did, goes back to the type it started on, which
        opens that type's default device (one the manager had just failed to
        open is tried again only when another type was tried in between).

        The set-up the manager saves stays the one it was given, so that a
        device that comes back is the one opened next time; a device opened
        here is not recorded as chosen. If no device opens, the manager is left
        on the type it started on. Returns true when a device is open.

        Call it on the message thread, after AudioDeviceManager::initialise.
    */
    bool openDefaultDeviceIfNoneIsOpen (juce::AudioDeviceManager& manager);

    /** The set-up a start with no saved device begins from: the default input
        and output of type, named (a name stays empty where type lists no
        device of that kind).

        Given no names, the manager opens the first pair of its type's devices
        that share a sample rate, its default pair only if that pair does. On
        Linux, ALSA's list holds devices that lead to sound servers (the "jack",
        "pulse" and "pipewire" PCMs of ALSA's plugins), so a default device
        routed to a server that is not running would give way to ALSA's device
        of another server, in place of that server's own device type, which
        openDefaultDeviceIfNoneIsOpen would open. Named, the default pair opens
        or nothing does.
    */
    juce::AudioDeviceManager::AudioDeviceSetup defaultDevicesOf (juce::AudioIODeviceType& type);

    /** defaultDevicesOf the device type the manager starts on when nothing is
        saved, scanned for the purpose: on Linux, ALSA, when it lists devices.
        nullptr where the manager's own choice is kept (another system, or an
        ALSA that lists nothing, so that the manager starts on JACK).
    */
    std::unique_ptr<juce::AudioDeviceManager::AudioDeviceSetup> createStartingSetup();
}
