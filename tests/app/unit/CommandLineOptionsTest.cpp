/*
 * Checks the command-line front end. `parse` maps the argument list to one `Action`, decided by
 * the first argument alone. `refusalText`, `helpText` and `versionText` build the texts printed
 * for the refuse, help and version actions. The help text must quote both exit statuses, and the
 * two statuses must differ.
 */
#include "CommandLineOptions.h"

#include <gtest/gtest.h>

namespace
{
    using CommandLineOptions::Action;
}

TEST (CommandLine, TheFirstArgumentDecides)
{
    struct Case
    {
        juce::StringArray arguments;
        Action action;
    };

    // Matching is exact and case-sensitive, so '--Help', '--help=yes' and '--versions' are all
    // refused. An empty string or '-' counts as an argument, not as no argument. Arguments after
    // the first are ignored: '--help --frobnicate' prints help, while 'take.wav --help' is
    // refused.
    const Case cases[] = {
        { {}, Action::runTuner },
        { { "--help" }, Action::printHelp },
        { { "-h" }, Action::printHelp },
        { { "--help", "--frobnicate" }, Action::printHelp },
        { { "--version" }, Action::printVersion },
        { { "--version", "--help" }, Action::printVersion },
        { { "--frobnicate" }, Action::refuse },
        { { "--Help" }, Action::refuse },
        { { "--help=yes" }, Action::refuse },
        { { "--versions" }, Action::refuse },
        { { "-" }, Action::refuse },
        { { "" }, Action::refuse },
        { { "take.wav", "--help" }, Action::refuse },
    };

    for (const auto& c : cases)
    {
        // Joining with " | " keeps the empty-string case visible in a failure message.
        SCOPED_TRACE (c.arguments.joinIntoString (" | "));
        const auto outcome = CommandLineOptions::parse (c.arguments);
        EXPECT_EQ (outcome.action, c.action);

        // Only a refusal is checked for the offending argument, which must be the first one, e.g.
        // 'take.wav' rather than '--help'.
        if (c.action == Action::refuse)
        {
            EXPECT_EQ (outcome.argument, c.arguments[0]);
        }
    }
}

TEST (CommandLine, ARefusalIsOneLineNamingTheArgument)
{
    // The empty argument must still be quoted, as '', in a one-line text.
    for (auto* argument : { "--frobnicate", "-", "" })
    {
        const auto text = CommandLineOptions::refusalText (argument);
        EXPECT_TRUE (text.endsWithChar ('\n')) << text;
        // The only newline sits at the last index, which proves the text is exactly one line.
        EXPECT_EQ (text.indexOfChar ('\n'), text.length() - 1) << text;
        EXPECT_TRUE (text.contains ("'" + juce::String (argument) + "'")) << text;
    }
}

TEST (CommandLine, HelpNamesTheOptionsTheSettingsFileAndTheExitStatuses)
{
    const auto help = CommandLineOptions::helpText();

    for (auto* wanted : { "Usage: orvanta", "--help", "--version", "Orvanta.settings", "Mute audio input" })
        EXPECT_TRUE (help.contains (wanted)) << wanted;

    EXPECT_TRUE (help.contains ("0 after a normal quit"));
    // Both statuses are taken from the constants, so the help text must follow any change to their
    // values.
    EXPECT_TRUE (help.contains (juce::String (CommandLineOptions::exitNoDisplay) + " when there is no display"));
    EXPECT_TRUE (help.contains (juce::String (CommandLineOptions::exitBadArguments) + " for an argument"));
    EXPECT_NE (CommandLineOptions::exitNoDisplay, CommandLineOptions::exitBadArguments);
}

TEST (CommandLine, VersionIsTheApplicationsOwn)
{
    const auto version = CommandLineOptions::versionText();
    // The name and version come from the build's `JucePlugin_` macros and must start the text,
    // followed by a newline.
    EXPECT_TRUE (version.startsWith (juce::String (JucePlugin_Name) + " " + JucePlugin_VersionString + "\n")) << version;
    EXPECT_TRUE (version.contains ("GPL-3.0-or-later"));
}
