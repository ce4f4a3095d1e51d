#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
/** What the application does with the arguments it was started with. Only
    --help and --version are understood; they are answered without opening a
    window, so they work where there is no display.
*/
namespace CommandLineOptions
{
    enum class Action
    {
        runTuner, ///< no arguments: open the window
        printHelp,
        printVersion,
        refuse ///< anything else: a one-line complaint and exit status 2
    };

    struct Outcome
    {
        Action action;
        juce::String argument; ///< the argument refused, for the message
    };

    Outcome parse (const juce::StringArray& arguments);

    /** The text --help prints: usage, options, the settings file and the exit statuses. */
    juce::String helpText();

    /** The text --version prints: the name and version, and the licence. */
    juce::String versionText();

    /** The line printed for a refused argument. */
    juce::String refusalText (const juce::String& argument);

    /** Exit statuses of the application. */
    inline constexpr int exitSuccess = 0;
    inline constexpr int exitNoDisplay = 1;
    inline constexpr int exitBadArguments = 2;
}
