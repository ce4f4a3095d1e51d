#pragma once

#include <cstdint>
#include <limits>

/** Numbers as the analyser's messages have always printed them, through
    JUCE's String (double) in its earlier build: the table that the analyser's
    own tests hold ToolText to, and that the tests beside JUCE check JUCE
    against, so that both say the same.
*/
namespace ToolTextCases
{
    struct Decimal
    {
        double value;
        const char* text;
    };

    // Rates that a damaged AIFF header can give and that are not a whole
    // number below 10^15: fractions, the rounding of the sixth digit (a tie
    // included), exponent forms at both ends, and NaN.
    constexpr Decimal decimals[] {
        { 44100.5, "44100.5" },
        { 0.125, "0.125" },
        { -3.75, "-3.75" },
        { -48000.5, "-48000.5" },
        { 0.1, "0.1" },
        { 0.0001, "0.0001" },
        { 1.5e-5, "1.5e-05" },
        { 99999.99, "100000" },
        { 7999.9999, "8000" },
        { 44100.0000001, "44100" },
        { 123456.5, "123456" },
        { 999999.5, "1e+06" },
        { 1234567.25, "1.23457e+06" },
        { 9999995.0, "1e+07" },
        { 1.0e15, "1e+15" },
        { 1.0e16, "1e+16" },
        { 9007199254740992.0, "9.0072e+15" },
        { 1.0e300, "1e+300" },
        { 1.7976931348623157e308, "1.79769e+308" },
        { 1.0e-300, "1e-300" },
        { 4.9406564584124654e-324, "4.94066e-324" },
        { std::numeric_limits<double>::quiet_NaN(), "nan" },
        { std::numeric_limits<double>::infinity(), "inf" },
    };

    struct Hex
    {
        std::uint32_t value;
        int minimumDigits;
        const char* text;
    };

    // WAV format tags (padded to four digits) and libsndfile's format codes.
    constexpr Hex hexes[] {
        { 0, 1, "0" },
        { 0, 4, "0000" },
        { 2, 4, "0002" },
        { 0xabcd, 4, "abcd" },
        { 0xfffe, 4, "fffe" },
        { 0x10000, 4, "10000" },
        { 0x230000, 1, "230000" },
        { 0xffffffff, 1, "ffffffff" },
        { 0x80000000, 4, "80000000" },
    };
}
