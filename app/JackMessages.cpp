#include "JackMessages.h"

#include <jack/jack.h>

namespace JackMessages
{

    static void ignoreMessage (const char*) {}

    void silenceLibraryMessages()
    {
        // The program links libjack, and JUCE's dlopen of the same soname hands
        // back this library, so the handlers set here are the ones JUCE's calls
        // meet.
        jack_set_error_function (ignoreMessage);
        jack_set_info_function (ignoreMessage);
    }

} // namespace JackMessages
