#include "SettingsFileEncoding.h"

#include <cstdint>
#include <cstring>

namespace SettingsFileEncoding
{
    /** The length of the well-formed sequence at `p`, or 0 when there is none
        (RFC 3629's table of well-formed byte sequences).
    */
    static size_t wellFormedLength (const uint8_t* p, size_t available) noexcept
    {
        const auto lead = p[0];

        if (lead < 0x80)
            return 1;

        size_t length = 0;
        uint8_t low = 0x80, high = 0xbf; // the range of the second byte

        if (lead >= 0xc2 && lead <= 0xdf)
            length = 2;
        else if (lead >= 0xe0 && lead <= 0xef)
        {
            length = 3;
            low = lead == 0xe0 ? 0xa0 : 0x80;  // no overlong forms
            high = lead == 0xed ? 0x9f : 0xbf; // no surrogates
        }
        else if (lead >= 0xf0 && lead <= 0xf4)
        {
            length = 4;
            low = lead == 0xf0 ? 0x90 : 0x80;  // no overlong forms
            high = lead == 0xf4 ? 0x8f : 0xbf; // nothing above U+10FFFF
        }
        else
        {
            return 0;
        }

        if (available < length || p[1] < low || p[1] > high)
            return 0;

        for (size_t i = 2; i < length; ++i)
            if (p[i] < 0x80 || p[i] > 0xbf)
                return 0;

        return length;
    }

    std::string withMalformedBytesReplaced (const void* data, size_t size)
    {
        static constexpr char replacement[] = "\xef\xbf\xbd"; // U+FFFD
        const auto* bytes = static_cast<const uint8_t*> (data);
        std::string text;
        text.reserve (size);

        for (size_t i = 0; i < size;)
        {
            if (const auto n = wellFormedLength (bytes + i, size - i); n > 0)
            {
                text.append (reinterpret_cast<const char*> (bytes + i), n);
                i += n;
            }
            else
            {
                text += replacement;
                ++i;
            }
        }

        return text;
    }

    bool mend (const juce::File& settingsFile)
    {
        juce::MemoryBlock bytes;

        if (! settingsFile.existsAsFile() || ! settingsFile.loadFileAsData (bytes) || bytes.isEmpty())
            return false;

        // Both marks are two bytes long, and so is the shortest file either may start.
        if (bytes.getSize() >= 2
            && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (bytes.getData())
                || juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (bytes.getData())))
            return false;

        const auto text = withMalformedBytesReplaced (bytes.getData(), bytes.getSize());

        if (text.size() == bytes.getSize() && std::memcmp (text.data(), bytes.getData(), text.size()) == 0)
            return false;

        return settingsFile.replaceWithData (text.data(), text.size());
    }
}
