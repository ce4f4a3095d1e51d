#pragma once

#include <juce_core/juce_core.h>

#include <string>

//==============================================================================
/** Keeps a damaged settings file from taking JUCE's XML parser past the end
    of its text.

    JUCE 7.0.5 steps over a UTF-8 character by the length its first byte
    announces, without looking at the bytes it steps over; a first byte of a
    long sequence in the last bytes of a file takes the parser past the text's
    terminating zero, and it reads on into memory that is not the file's. The
    settings file is made well-formed UTF-8 before PropertiesFile reads it:
    every byte that is not part of a well-formed sequence becomes U+FFFD, so
    the keys around a damaged spot are still read.
*/
namespace SettingsFileEncoding
{
    /** The bytes with each one that is not part of a well-formed UTF-8
        sequence (RFC 3629: no overlong forms, no surrogates, nothing above
        U+10FFFF) replaced by U+FFFD. Well-formed text comes back unchanged.
    */
    std::string withMalformedBytesReplaced (const void* data, size_t size);

    /** Rewrites the file when it is not well-formed UTF-8. A file that starts
        with a UTF-16 byte-order mark is left to JUCE, which converts it as a
        whole; a missing file is left missing. Returns true if it rewrote it.
    */
    bool mend (const juce::File& settingsFile);
}
