#pragma once

#include <cstdint>
#include <string>

/** The text the tool prints and the text it is given, handled as it always
    has been: numbers in its messages, UTF-8 arguments trimmed of whitespace,
    libsndfile's messages made into one line.
*/
namespace ToolText
{
    /** A number as a C++ stream writes it in the classic locale: six
        significant digits, exponent form where that is shorter
        ("44100.5", "1e+16", "-3.75", "nan").
    */
    std::string decimal (double value);

    /** Lowercase hexadecimal digits, no prefix, padded with zeros to at
        least `minimumDigits`.
    */
    std::string hex (std::uint32_t value, int minimumDigits = 1);

    /** The text without the white space at either end: space, tab, line
        feed, vertical tab, form feed and carriage return, the white space of
        the C locale the tool runs in.
    */
    std::string trimmed (const std::string& text);

    /** A C library's text (a message, a format's name) in UTF-8, each byte
        taken for the Latin-1 character of that value.
    */
    std::string latin1 (const char* text);

    /** A message of libsndfile's as part of one of ours: line breaks made
        spaces, no whitespace at the ends and no full stop at the end.
    */
    std::string oneLine (const char* message);

    bool startsWith (const std::string& text, const char* prefix) noexcept;
}
