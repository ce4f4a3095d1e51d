/*
 * Formats numbers and cleans up text for the tool's messages. Decimals are written without regard
 * to the global locale, hex is lowercase and zero-padded, whitespace is trimmed, and Latin-1 bytes
 * become UTF-8. oneLine combines the last two to fold a libsndfile message into a single line.
 */
#include "ToolText.h"

#include <algorithm>
#include <cstring>
#include <locale>
#include <sstream>

namespace
{
    // What the C locale, which the tool runs in, counts as white space.
    bool isWhitespace (char c) noexcept
    {
        return c == ' ' || (c >= '\t' && c <= '\r');
    }
}

namespace ToolText
{
    std::string decimal (double value)
    {
        std::ostringstream stream;
        // With the classic locale the decimal point stays a full stop and no digit grouping
        // appears, whatever the global locale is.
        stream.imbue (std::locale::classic());
        stream << value;
        return stream.str();
    }

    std::string hex (std::uint32_t value, int minimumDigits)
    {
        static constexpr char digits[] = "0123456789abcdef";
        std::string text;

        // A do-while loop, so zero still gives one digit. For example, 0x1f gives "1f", and with
        // minimumDigits 4 it gives "001f".
        do
        {
            text.insert (text.begin(), digits[value & 15]);
            value >>= 4;
        } while (value != 0);

        if ((int) text.size() < minimumDigits)
            text.insert (0, (size_t) minimumDigits - text.size(), '0');

        return text;
    }

    std::string trimmed (const std::string& text)
    {
        size_t start = 0, end = text.size();

        while (start < end && isWhitespace (text[start]))
            ++start;

        while (end > start && isWhitespace (text[end - 1]))
            --end;

        return text.substr (start, end - start);
    }

    std::string latin1 (const char* text)
    {
        std::string utf8;

        // A null pointer is read as empty text, which gives an empty result.
        for (auto* c = text != nullptr ? text : ""; *c != 0; ++c)
        {
            const auto byte = (unsigned char) *c;

            if (byte < 0x80)
            {
                utf8 += (char) byte;
            }
            else
            {
                // Each byte from 0x80 to 0xff becomes a two-byte UTF-8 sequence: 0xe9 gives 0xc3
                // (0xc0 | 3) then 0xa9 (0x80 | 0x29).
                utf8 += (char) (0xc0 | (byte >> 6));
                utf8 += (char) (0x80 | (byte & 0x3f));
            }
        }

        return utf8;
    }

    std::string oneLine (const char* message)
    {
        auto text = latin1 (message);
        std::replace (text.begin(), text.end(), '\r', ' ');
        std::replace (text.begin(), text.end(), '\n', ' ');
        text = trimmed (text);

        // Trimming comes first, so a full stop followed by a line break still goes. Every trailing
        // stop is removed, so "failed..." becomes "failed".
        while (! text.empty() && text.back() == '.')
            text.pop_back();

        return text;
    }

    bool startsWith (const std::string& text, const char* prefix) noexcept
    {
        return text.compare (0, std::strlen (prefix), prefix) == 0;
    }
}
