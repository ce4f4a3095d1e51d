#pragma once

//==============================================================================
/** Keeps libjack's own messages off the terminal.

    JUCE asks libjack for a server whenever it scans its device types, and
    without a running server libjack prints half a dozen lines about sockets
    and shared memory to stderr, although the application simply goes on with
    ALSA. Once a JACK device is open JUCE installs its own, silent, error
    handler; until then these stand in for libjack's default printers.
*/
namespace JackMessages
{
    /** Replaces libjack's error and info printers with ones that print nothing.
        Call it on the message thread before the audio devices are scanned.
    */
    void silenceLibraryMessages();
}
