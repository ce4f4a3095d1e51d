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
}
