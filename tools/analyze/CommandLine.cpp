/*
 * Parses the tool's arguments into the CommandLine fields and builds its usage and help text.
 * parse walks the arguments once, from left to right. --help and --version stop the walk at once
 * and only set the action, so nothing after them is checked. Each error comes back as one line of
 * text, with the fields left as far as they had been filled. help prints its limits and defaults
 * from the declared constants, so the text follows them when they change.
 */
#include "CommandLine.h"

#include "PlainTuner.h"
#include "ReadableFormats.h"
#include "ToolText.h"

#include <cmath>
#include <cstdlib>
#include <optional>
#include <sstream>

namespace
{
    // Accepts only text that, once trimmed, is made of digits, signs, points and exponent letters,
    // and that strtod reads to its end as a finite value. "1-2" passes the character check but
    // fails because strtod stops at the second sign. "1e999" fails as infinite, and "inf" fails
    // the character check.
    std::optional<double> parseNumber (const std::string& text)
    {
        const auto trimmed = ToolText::trimmed (text);

        if (trimmed.empty() || trimmed.find_first_not_of ("0123456789.-+eE") != std::string::npos)
            return std::nullopt;

        char* end = nullptr;
        const double value = std::strtod (trimmed.c_str(), &end);

        if (end == nullptr || *end != '\0' || ! std::isfinite (value))
            return std::nullopt;

        return value;
    }

    /** A frequency as the help gives it: the nearest whole hertz. */
    long hertz (float value)
    {
        // lround rounds halves away from zero, so 440.5 is shown as 441.
        return std::lround (value);
    }
}

std::string CommandLine::usage()
{
    return "usage: orvanta-analyze FILE|- [--reference HZ] [--block N] [--notes]";
}

std::string CommandLine::help()
{
    const auto hop = PlainTuner::analysisHop;

    std::ostringstream text;
    text << usage() << "\n"
         << "\n"
         << "Runs a recording through the tuner's own analysis and prints what it heard.\n"
         << "FILE is a recording (" << ReadableFormats::list() << ").\n"
         << "- reads standard input: a WAV or AIFF stream from a pipe, to its end\n"
         << "(ffmpeg -i take.m4a -f wav - | orvanta-analyze -), or any of those formats\n"
         << "from a file it is redirected from (orvanta-analyze - < take.flac).\n"
         << "Only the first channel is analysed.\n"
         << "\n"
         << "  --reference HZ  the pitch of A4, clamped to " << hertz (ReferencePitch::minimumHz) << ".."
         << hertz (ReferencePitch::maximumHz) << " and rounded to whole hertz\n"
         << "                  as the tuner does (default " << hertz (ReferencePitch::defaultHz) << ")\n"
         << "  --block N       samples handed to the analysis at a time, 1.." << largestBlockSize
         << " (default " << defaultBlockSize << ")\n"
         << "  --notes         one line per held note instead of one per analysis\n"
         << "  --help          this text\n"
         << "  --version       the version\n"
         << "\n"
         << "Output: one CSV line per analysis (every " << hop << " samples), under the header\n"
         << "sample,hasPitch,noteNumber,cents,frequencyHz\n"
         << "  sample       index of the newest sample in the analysis window\n"
         << "  hasPitch     1 when a pitch was found, 0 when not\n"
         << "  noteNumber   MIDI note number of the nearest note (69 is A4), -1 without pitch\n"
         << "  cents        distance from that note, -50..+50; empty without pitch\n"
         << "  frequencyHz  the smoothed pitch in hertz; empty without pitch\n"
         << "\n"
         << "With --notes: one CSV line per held note, under the header\n"
         << "start,end,note,cents,spread\n"
         << "A note is held once three analyses in a row name it, each within 25 cents of\n"
         << "the one before; an analysis without pitch, or another note held, ends it.\n"
         << "  start, end   times of its first and last analyses, in seconds\n"
         << "  note         its name with octave, such as A4\n"
         << "  cents        the median of its cents\n"
         << "  spread       the middle half of its cents (third quartile minus first)\n"
         << "\n"
         << "Exit status: 0 when the recording held at least one analysis (" << hop << " samples);\n"
         << "2 for a bad option, or an input that is missing, unreadable, too short or\n"
         << "not a real recording (one line on standard error says why).\n";
    return text.str();
}

std::string CommandLine::parse (const std::vector<std::string>& args)
{
    // Options and the path may come in any order. A value option takes the next argument whatever
    // it looks like, so "--reference -5" reads -5 as its value.
    for (size_t i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];

        // Returns before the path check, so "--help" on its own succeeds without a FILE.
        if (arg == "--help" || arg == "-h")
        {
            action = Action::showHelp;
            return {};
        }

        if (arg == "--version")
        {
            action = Action::showVersion;
            return {};
        }

        if (arg == "--notes")
        {
            notes = true;
        }
        else if (arg == "--reference" || arg == "--block")
        {
            if (i + 1 >= args.size())
                return arg + " needs a value";

            // The value is taken with ++i, so the loop's own increment then moves past it. The
            // number is parsed once for both options and judged by each below.
            const auto value = parseNumber (args[++i]);

            if (arg == "--reference")
            {
                if (! value)
                    return "--reference takes a frequency in hertz, not \"" + args[i] + "\"";

                referenceHz = ReferencePitch::constrain ((float) *value);
            }
            else
            {
                // 512 passes; 512.5 fails the floor test; 0 and 2^20+1 fail the range; text fails
                // the optional. What passes converts exactly to int.
                if (! value || *value != std::floor (*value) || *value < 1.0 || *value > largestBlockSize)
                    return "--block takes a whole number of samples from 1 to " + std::to_string (largestBlockSize)
                           + ", not \"" + args[i] + "\"";

                blockSize = (int) *value;
            }
        }
        else if (ToolText::startsWith (arg, "-") && arg != "-")
        {
            return "unknown option " + arg;
        }
        else if (path.empty())
        {
            path = arg;
        }
        else
        {
            return "only one file can be analysed at a time";
        }
    }

    // With no path at all, the usage line itself is the error.
    if (path.empty())
        return usage();

    return {};
}
