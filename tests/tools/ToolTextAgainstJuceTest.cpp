// The analyser prints numbers and names paths without JUCE as it did through
// juce::String and juce::File: each of its pieces against JUCE's own, over
// tables of edge cases and many random values.

#include "analyze/FullPath.h"
#include "analyze/ToolText.h"
#include "analyze/ToolTextCases.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <unistd.h>

namespace
{
    // JUCE's String conversion of a double is the reference text that ToolText::decimal must
    // match.
    std::string juceDecimal (double v) { return juce::String (v).toStdString(); }

    // Half the values are raw bit patterns, which cover NaNs, infinities and subnormals. The other
    // half are magnitudes between 1e-8 and 1e20, rounded to eighths so the fractions are exact in
    // binary. A magnitude such as 3e-5 rounds to 0, so zeros and negative zeros also appear; one
    // value in four is negative.
    double randomDouble (std::mt19937_64& rng)
    {
        // Half of them any bit pattern, half a rate-like magnitude with a fraction.
        if (rng() % 2 == 0)
        {
            const auto bits = rng();
            double v;
            std::memcpy (&v, &bits, sizeof (v));
            return v;
        }

        const auto magnitude = std::pow (10.0, std::uniform_real_distribution<double> (-8.0, 20.0) (rng));
        return (rng() % 4 == 0 ? -1.0 : 1.0) * std::round (magnitude * 8.0) / 8.0;
    }
}

// Checks the fixed tables in ToolTextCases against JUCE itself, so the expected texts there are
// proven and not just assumed.
TEST (ToolTextAgainstJuce, TheTableIsWhatJuceStringPrinted)
{
    for (const auto& c : ToolTextCases::decimals)
        EXPECT_EQ (juceDecimal (c.value), c.text);

    for (const auto& c : ToolTextCases::hexes)
        EXPECT_EQ (juce::String::toHexString ((int) c.value).paddedLeft ('0', c.minimumDigits).toStdString(), c.text);
}

TEST (ToolTextAgainstJuce, DecimalAndHexPrintWhatJucePrintsForAnyValue)
{
    // The fixed seed makes any failure reproducible. ASSERT stops at the first mismatch, and
    // hexfloat prints the exact double that caused it.
    std::mt19937_64 rng (20261217);

    for (int i = 0; i < 200000; ++i)
    {
        const auto v = randomDouble (rng);
        ASSERT_EQ (ToolText::decimal (v), juceDecimal (v)) << std::hexfloat << v;

        const auto h = (std::uint32_t) rng();
        // Padding runs from 0 to 9 digits. The value is cast to int because that is the
        // toHexString overload used as the reference.
        const auto digits = (int) (rng() % 10);
        ASSERT_EQ (ToolText::hex (h, digits),
                   juce::String::toHexString ((int) h).paddedLeft ('0', digits).toStdString())
            << h;
    }
}

TEST (ToolTextAgainstJuce, TrimmedAndOneLineGiveWhatJuceStringGave)
{
    // Adjacent literals are split because a hex escape would otherwise swallow the digits after
    // it, for example turning the 4 of 440 into part of the escape. The cases put multi-byte UTF-8
    // characters and ASCII control bytes at either end.
    const char* texts[] { "440", " 440 ", "\t\n\v\f\r440\r\n", "   ", "", "4 40", "\xc2\xa0"
                                                                                  "440",
                          "440\xe3\x80\x80",
                          "\xe2\x80\x83", "\xc2\x85x", "x\xc2\x85", " \xc3\xa9 ", "\x1c"
                                                                                  "1\x1f",
                          "a\x7f" };

    for (const auto* t : texts)
        EXPECT_EQ (ToolText::trimmed (t), juce::String::fromUTF8 (t).trim().toStdString()) << '"' << t << '"';

    // Example: "Error : bad format.\nSee the log.\r\n" has its CR and LF turned into spaces, is
    // trimmed, and loses its trailing dots, giving "Error : bad format. See the log". For "a. . ."
    // only the last dot goes, leaving "a. . " with its trailing space.
    const char* messages[] { "Error : bad format.\nSee the log.\r\n", "File contains data in an unknown format...",
                             " ... ", ".", "", "chunk '\xe9\xff'.", "\xa0"
                                                                    "x\xa0",
                             "\x85"
                             "y\x85",
                             "a.\n", "a. . ." };

    for (const auto* m : messages)
        EXPECT_EQ (ToolText::oneLine (m),
                   juce::String (m).replaceCharacters ("\r\n", "  ").trim().trimCharactersAtEnd (".").toStdString())
            << '"' << m << '"';
}

// FullPath::of must match JUCE's getChildFile from the current directory, from three working
// directories and with six HOME settings, since tilde expansion depends on HOME.
TEST (ToolTextAgainstJuce, FullPathIsTheFullPathNameOfJuceFile)
{
    // mkdtemp replaces the XXXXXX and creates a unique directory; the a/b tree inside it gives the
    // ".." cases real directories to climb.
    char made[] = "/tmp/orvanta-juce-path-XXXXXX";
    ASSERT_NE (mkdtemp (made), nullptr);
    const std::string top = made;
    const auto deep = top + "/a/b";
    juce::File (deep).createDirectory();

    char here[4096];
    ASSERT_NE (getcwd (here, sizeof (here)), nullptr);
    const char* savedHome = std::getenv ("HOME");
    // The value is copied because the pointer that getenv returns may not stay valid after the
    // setenv calls below.
    const std::string previousHome = savedHome != nullptr ? savedHome : "";

    const std::string paths[] {
        "take.wav",
        "./take.wav",
        ".//./take.wav",
        "../take.wav",
        "../../../../../../../x",
        "sub/../take.wav",
        "sub/./x",
        "sub//x/",
        "x/",
        "x//",
        ".hidden",
        "..hidden",
        "...",
        ".../x",
        "a/.../b",
        "a/.b/c",
        "a..b/c",
        ".",
        "..",
        "./.",
        "../..",
        "x/.",
        "x/..",
        "./../x",
        "a/./b",
        "a/../b",
        "a/../../b",
        "/",
        "//",
        "///",
        "//x",
        "//x/y",
        "///a//b/",
        "/a/b/../../c",
        "/..",
        "/../x",
        "/../../x",
        "/./x",
        "/x/./",
        "~",
        "~/",
        "~/x",
        "~//x",
        "~/../x",
        "~root",
        "~root/x",
        "~no-such-user-here",
        "~no-such-user-here/x/../y",
        "sp ace/g w.wav",
        "\xff\xfe.wav",
        "\xc3\xa9.wav",
        "\xf0\x9f\x98\x80/x",
        "back\\slash",
        "tab\there",
        "new\nline",
        "-",
        "--x",
        top + "/a/./b/../x",
        top + "//a",
        top + "/a/b/",
        "./~",
        "x/~/y",
    };

    // nullptr stands for HOME being unset, and an empty string for HOME set to nothing.
    const char* homes[] { "/home/player", "/home/player/", "/", "relative/home", "", nullptr };
    const std::string directories[] { deep, top, "/" };

    for (const auto& directory : directories)
    {
        ASSERT_EQ (chdir (directory.c_str()), 0);

        for (const auto* home : homes)
        {
            if (home != nullptr)
                setenv ("HOME", home, 1);
            else
                unsetenv ("HOME");

            for (const auto& p : paths)
                EXPECT_EQ (FullPath::of (p),
                           juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (p.c_str())).getFullPathName().toStdString())
                    << "path \"" << p << "\" from " << directory << " with HOME " << (home != nullptr ? home : "(unset)");
        }
    }

    // Restores the working directory and HOME so that later tests in the same process see the
    // settings they started with.
    EXPECT_EQ (chdir (here), 0);
    if (savedHome != nullptr)
        setenv ("HOME", previousHome.c_str(), 1);
    else
        unsetenv ("HOME");

    juce::File (top).deleteRecursively();
}
