/*
 * Turns the program's arguments into one action and supplies the text printed for each action that
 * opens no window. parse decides from the arguments alone. helpText, versionText and refusalText
 * only build strings; printing them and exiting is left to the caller. helpText streams the
 * exit-status constants from the header, so the statuses it prints follow those constants.
 */
#include "CommandLineOptions.h"

namespace CommandLineOptions
{

    Outcome parse (const juce::StringArray& arguments)
    {
        // The first argument decides: a help request followed by anything is
        // still a help request, as with most command-line programs.
        if (arguments.isEmpty())
            return { Action::runTuner, {} };

        // Only the first argument is read and later ones are ignored, so "--version --bogus"
        // prints the version and "--bogus --help" is refused, naming "--bogus".
        const auto& first = arguments[0];

        if (first == "--help" || first == "-h")
            return { Action::printHelp, {} };

        if (first == "--version")
            return { Action::printVersion, {} };

        // Any other first argument is refused, including an empty string or a lone "-". It travels
        // in the Outcome so that refusalText can quote it.
        return { Action::refuse, first };
    }

    // The path is shown the way a user would type it on that platform, with the environment
    // variable or tilde left unexpanded.
    static juce::String settingsFileForHelp()
    {
#if JUCE_WINDOWS
        return "%APPDATA%\\Orvanta\\Orvanta.settings";
#else
        return "~/.config/Orvanta/Orvanta.settings";
#endif
    }

    juce::String helpText()
    {
        juce::String text;
        // The two statuses come from exitNoDisplay and exitBadArguments, so the text prints 1 and
        // 2 only while those constants hold those values.
        text << "Usage: orvanta [--help | --version]\n"
             << "\n"
             << "Orvanta is a chromatic tuner. It listens to the first input channel of the\n"
             << "audio device chosen in Options > \"Audio Settings...\" and shows the nearest\n"
             << "note, a -50..+50 cent gauge and the deviation in cents or hertz. On a first\n"
             << "start the input is muted; clear \"Mute audio input\" in the audio settings.\n"
             << "\n"
             << "Options:\n"
             << "  -h, --help   print this help and exit\n"
             << "  --version    print the version and exit\n"
             << "\n"
             << "Settings (audio device, input mute, reference A4, window position):\n"
             << "  " << settingsFileForHelp() << "\n"
             << "\n"
             << "Exit status: 0 after a normal quit, " << exitNoDisplay << " when there is no display to open\n"
             << "a window on, " << exitBadArguments << " for an argument it does not know.\n";
        return text;
    }

    juce::String versionText()
    {
        juce::String text;
        text << JucePlugin_Name << " " << JucePlugin_VersionString << "\n"
             << "Licence GPL-3.0-or-later: <https://www.gnu.org/licenses/gpl-3.0.html>\n"
             << "This is free software: you are free to change and redistribute it.\n"
             << "There is NO WARRANTY, to the extent permitted by law.\n";
        return text;
    }

    juce::String refusalText (const juce::String& argument)
    {
        // The argument is quoted exactly as given, with no escaping, and the line ends in its own
        // newline.
        return "orvanta: unknown argument '" + argument + "' (orvanta --help lists the options)\n";
    }

} // namespace CommandLineOptions
