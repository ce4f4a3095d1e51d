/*
 * Holds ToolText to fixed texts: decimal and hex run over the shared ToolTextCases tables, while
 * trimmed and oneLine use cases written here. Each expectation streams the case's text, so a
 * failure inside a loop names the row that broke.
 */
#include "ToolTextCases.h"

#include "analyze/ToolText.h"

#include <gtest/gtest.h>

#include <string>

TEST (ToolText, DecimalsPrintAsTheToolAlwaysPrintedThem)
{
    for (const auto& c : ToolTextCases::decimals)
        EXPECT_EQ (ToolText::decimal (c.value), c.text) << c.text;
}

TEST (ToolText, HexHasLowercaseDigitsPaddedToTheWidthAsked)
{
    for (const auto& c : ToolTextCases::hexes)
        EXPECT_EQ (ToolText::hex (c.value, c.minimumDigits), c.text) << c.text;
}

TEST (ToolText, TrimmedTakesWhitespaceOffBothEndsOnly)
{
    const struct
    {
        const char* text;
        const char* trimmed;
    } cases[] {
        { "440", "440" },
        { " 440", "440" },
        { "440 ", "440" },
        { " \t\n\v\f\r440\r\n", "440" },
        { "4 40", "4 40" },
        { "   ", "" },
        { "", "" },
        { " \xc3\xa9 ", "\xc3\xa9" }, // é, not whitespace
        // Spaces beyond ASCII are none in the C locale the tool runs in.
        { "\xe2\x80\x83"
          "440",
          "\xe2\x80\x83"
          "440" },
        { "440\xc2\xa0", "440\xc2\xa0" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ToolText::trimmed (c.text), c.trimmed) << '"' << c.text << '"';
}

TEST (ToolText, OneLineMakesAMessageOneLineWithoutAFullStop)
{
    // The inner newline becomes one space, the trailing CR LF goes, and only the final full stop
    // is dropped; the one after "format" stays.
    EXPECT_EQ (ToolText::oneLine ("Error : bad format.\nSee the log.\r\n"), "Error : bad format. See the log");
    EXPECT_EQ (ToolText::oneLine ("File contains data in an unknown format..."), "File contains data in an unknown format");
    // A message of nothing but dots and spaces comes out empty, and so does a null pointer.
    EXPECT_EQ (ToolText::oneLine (" ... "), "");
    EXPECT_EQ (ToolText::oneLine (nullptr), "");

    // Bytes beyond ASCII are Latin-1 characters, written as UTF-8.
    EXPECT_EQ (ToolText::oneLine ("chunk '\xe9\xff'"), "chunk '\xc3\xa9\xc3\xbf'");
}
