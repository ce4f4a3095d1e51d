/*
 * Checks the repair of settings files whose bytes are not well-formed UTF-8.
 * `withMalformedBytesReplaced` rewrites a byte buffer, and `mend` applies it to a file on disk,
 * returning whether it rewrote anything. Each malformed byte becomes one replacement sequence, and
 * well-formed text passes through unchanged. A mended file then loads through `PropertiesFile`
 * with the keys around the damage intact. Files starting with a two-byte byte-order mark,
 * well-formed files and missing files are left alone.
 */
#include "SettingsFileEncoding.h"
#include "TunerSettings.h"

#include <gtest/gtest.h>

namespace
{
    // The sequence expected in place of each single malformed byte.
    const std::string fffd = "\xef\xbf\xbd";

    std::string mended (const std::string& bytes)
    {
        // Passing data and size, not a C string, keeps embedded NUL bytes in the input.
        return SettingsFileEncoding::withMalformedBytesReplaced (bytes.data(), bytes.size());
    }

    juce::File scratchFile (const char* name)
    {
        // Each test's files go into one folder under the build's test output directory, created on
        // demand.
        auto folder = juce::File (ORVANTA_TEST_OUTPUT_DIR).getChildFile ("settings-encoding");
        folder.createDirectory();
        return folder.getChildFile (name);
    }
}

//==============================================================================
TEST (SettingsFileEncoding, KeepsWellFormedTextAsItIs)
{
    // One to four bytes, and the edges of each range of RFC 3629's table.
    using namespace std::string_literals;

    // 'a\0b' is a std::string literal, so the NUL stays inside it and proves that the length, not
    // a terminator, bounds the scan.
    for (const auto& text : { ""s, "plain"s, "<VALUE name=\"x\" val=\"1\"/>"s, "\xc2\x80"s, "\xdf\xbf"s, "caf\xc3\xa9"s,
                              "\xe0\xa0\x80"s, "\xed\x9f\xbf"s, "\xee\x80\x80"s, "\xe2\x82\xac"s, "\xf0\x90\x80\x80"s,
                              "\xf4\x8f\xbf\xbf"s, "\xf0\x9d\x84\x9e"s, "a\0b"s })
        EXPECT_EQ (mended (text), text);
}

TEST (SettingsFileEncoding, ReplacesEachMalformedByte)
{
    struct Case
    {
        const char* what;
        std::string bytes, expected;
    };

    // Replacement is per byte, not per sequence. A three-byte lead cut short after two bytes gives
    // two replacements, and an overlong, surrogate or out-of-range form gives one per byte. The
    // byte after a failed lead is examined afresh, which is why the letter after the five-byte
    // lead survives as 'E'.
    const Case cases[] = {
        { "a lone continuation byte", "a\x80z", "a" + fffd + "z" },
        { "a five-byte lead before three letters", "</VAL\xfb\x45IES>", "</VAL" + fffd + "EIES>" },
        { "a lead byte at the very end", "ab\xe2", "ab" + fffd },
        { "a three-byte sequence cut short at the end", "ab\xe2\x82", "ab" + fffd + fffd },
        { "a sequence cut short by an ASCII byte", "\xe2\x82\x61", fffd + fffd + "a" },
        { "an overlong two-byte slash", "\xc0\xaf", fffd + fffd },
        { "an overlong three-byte form", "\xe0\x9f\xbf", fffd + fffd + fffd },
        { "a surrogate", "\xed\xa0\x80", fffd + fffd + fffd },
        { "above U+10FFFF", "\xf4\x90\x80\x80", fffd + fffd + fffd + fffd },
        { "bytes that never start anything", "\xfe\xff\xf5", fffd + fffd + fffd },
    };

    for (const auto& c : cases)
        EXPECT_EQ (mended (c.bytes), c.expected) << c.what;
}

TEST (SettingsFileEncoding, MendedFileKeepsTheKeysAroundTheDamage)
{
    const auto file = scratchFile ("damaged.settings");
    const std::string damaged = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                                "  <VALUE name=\"windowX\" val=\"120\"/>\n"
                                "  <VALUE name=\"note\" val=\"\xfb\xfb\"/>\n"
                                "  <VALUE name=\"filterState\" val=\"4.AAAc8D\"/>\n"
                                "</PROPERTIES>\xf0";
    ASSERT_TRUE (file.replaceWithData (damaged.data(), damaged.size()));

    // `mend` returns true only when it rewrote the file, so a second call on the repaired file
    // returns false.
    EXPECT_TRUE (SettingsFileEncoding::mend (file));
    EXPECT_FALSE (SettingsFileEncoding::mend (file)); // now well-formed

    juce::PropertiesFile settings (file, TunerSettings::makeOptions ("OrvantaTest"));
    EXPECT_EQ (settings.getValue ("windowX"), "120");
    EXPECT_EQ (settings.getValue ("filterState"), "4.AAAc8D");
    // The damaged value survives as two replacement sequences, one per bad byte, rather than being
    // dropped.
    EXPECT_EQ (settings.getValue ("note").toStdString(), fffd + fffd);
}

TEST (SettingsFileEncoding, LeavesGoodUtf16AndMissingFilesAlone)
{
    const auto good = scratchFile ("good.settings");
    const std::string text = "<PROPERTIES><VALUE name=\"windowX\" val=\"caf\xc3\xa9\"/></PROPERTIES>";
    ASSERT_TRUE (good.replaceWithData (text.data(), text.size()));
    // A well-formed file is reported unchanged and its bytes, including the two-byte 'é', are kept
    // exactly.
    EXPECT_FALSE (SettingsFileEncoding::mend (good));
    EXPECT_EQ (good.loadFileAsString().toStdString(), text);

    // JUCE reads a file with a byte-order mark as UTF-16 and converts it whole.
    const auto utf16 = scratchFile ("utf16.settings");
    const std::string bom ("\xff\xfe<\0P\0", 6);
    ASSERT_TRUE (utf16.replaceWithData (bom.data(), bom.size()));
    EXPECT_FALSE (SettingsFileEncoding::mend (utf16));
    // An unchanged size shows that the UTF-16 file was not rewritten.
    EXPECT_EQ (utf16.getSize(), (juce::int64) bom.size());

    // One byte of a mark is no mark: mended like any other byte.
    const auto oneByte = scratchFile ("one-byte.settings");
    ASSERT_TRUE (oneByte.replaceWithData ("\xff", 1));
    EXPECT_TRUE (SettingsFileEncoding::mend (oneByte));
    EXPECT_EQ (oneByte.loadFileAsString().toStdString(), fffd);

    const auto missing = scratchFile ("missing.settings");
    missing.deleteFile();
    // A missing file is reported unchanged and is not created by the attempt.
    EXPECT_FALSE (SettingsFileEncoding::mend (missing));
    EXPECT_FALSE (missing.exists());
}
