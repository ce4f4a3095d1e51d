/*
 * Pins the analyzer's command-line parser and its help text. Each Case lists the arguments and
 * either the one-line refusal parse must return or the options it must set; the defaults in Case
 * match what a plain file argument gives. The cases fix the parsing order: options are read left
 * to right, the first of --help, --version or an unknown option decides, and a later --block
 * replaces an earlier one. Numbers go through the reference rule or the block range, with
 * whole-string validation.
 */
#include "analyze/CommandLine.h"
#include "analyze/ReadableFormats.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    struct Case
    {
        std::vector<std::string> args;
        std::string error; // empty when the arguments are good
        // These defaults serve every good case that leaves fields out, so they must equal the
        // parser's own defaults.
        CommandLine::Action action = CommandLine::Action::analyse;
        std::string path;
        float referenceHz = 440.0f;
        int blockSize = 512;
        bool notes = false;
    };

    // Shared start of every --block refusal; each case adds the rejected text in quotes.
    const std::string blockRange = "--block takes a whole number of samples from 1 to 1048576, not ";
}

TEST (AnalyzerCommandLine, EachArgumentListGivesItsOptionsOrItsOneLineRefusal)
{
    using Action = CommandLine::Action;

    // Nothing, or only an empty argument, returns the usage line as the error. An empty argument
    // before a path is skipped, but one after a path counts as a second file. Help or version met
    // first wins over what follows, while an unknown option met first is refused. Reference
    // examples: 432.5 goes to the even 432 and 433.5 to 434; " 4.45e2\n" accepts the surrounding
    // whitespace and the exponent to give 445; +100 clamps to 410 and 1e30 to 480. Overflow, hex
    // and a trailing non-ASCII space are refused. Block takes 1e3 as 1000 but refuses fractions,
    // negatives, nan and 0 or more than 1048576.
    const Case cases[] {
        { {}, CommandLine::usage() },
        { { "" }, CommandLine::usage() },
        { { "take.wav" }, "", Action::analyse, "take.wav" },
        { { "", "take.wav" }, "", Action::analyse, "take.wav" },
        { { "-" }, "", Action::analyse, "-" },
        { { "take.wav", "--notes" }, "", Action::analyse, "take.wav", 440.0f, 512, true },
        { { "--help", "--bad" }, "", Action::showHelp },
        { { "x", "-h" }, "", Action::showHelp, "x" },
        { { "--version", "a", "b" }, "", Action::showVersion },
        { { "--bad", "--help" }, "unknown option --bad" },
        { { "-", "-x" }, "unknown option -x" },
        { { "a", "b" }, "only one file can be analysed at a time" },
        { { "a", "" }, "only one file can be analysed at a time" },
        { { "a", "--reference" }, "--reference needs a value" },
        { { "a", "--block" }, "--block needs a value" },
        // The reference rule: clamped, then whole hertz with a half to even.
        { { "a", "--reference", "432.4" }, "", Action::analyse, "a", 432.0f },
        { { "a", "--reference", "432.5" }, "", Action::analyse, "a", 432.0f },
        { { "a", "--reference", "433.5" }, "", Action::analyse, "a", 434.0f },
        { { "a", "--reference", " 4.45e2\n" }, "", Action::analyse, "a", 445.0f },
        { { "a", "--reference", "+100" }, "", Action::analyse, "a", 410.0f },
        { { "a", "--reference", "1e30" }, "", Action::analyse, "a", 480.0f },
        { { "a", "--reference", "1e999" }, "--reference takes a frequency in hertz, not \"1e999\"" },
        { { "a", "--reference", "A4" }, "--reference takes a frequency in hertz, not \"A4\"" },
        { { "a", "--reference", "0x1b8" }, "--reference takes a frequency in hertz, not \"0x1b8\"" },
        { { "a", "--reference", "440\xc2\xa0" }, "--reference takes a frequency in hertz, not \"440\xc2\xa0\"" },
        { { "a", "--reference", " " }, "--reference takes a frequency in hertz, not \" \"" },
        { { "a", "--block", "1e3" }, "", Action::analyse, "a", 440.0f, 1000 },
        { { "a", "--block", " 1048576 " }, "", Action::analyse, "a", 440.0f, 1048576 },
        { { "a", "--block", "1", "--block", "7" }, "", Action::analyse, "a", 440.0f, 7 },
        { { "a", "--block", "0" }, blockRange + "\"0\"" },
        { { "a", "--block", "1048577" }, blockRange + "\"1048577\"" },
        { { "a", "--block", "12.5" }, blockRange + "\"12.5\"" },
        { { "a", "--block", "-4" }, blockRange + "\"-4\"" },
        { { "a", "--block", "nan" }, blockRange + "\"nan\"" },
    };

    for (const auto& c : cases)
    {
        // Brackets each argument so empty and whitespace-only arguments show up in a failure
        // message.
        std::string shown;
        for (const auto& a : c.args)
            shown += "[" + a + "]";

        // A new parser per case, so no option carries over from the case before.
        CommandLine options;
        EXPECT_EQ (options.parse (c.args), c.error) << shown;

        // Refused arguments leave nothing promised about the fields, so only good cases check
        // them.
        if (! c.error.empty())
            continue;

        EXPECT_EQ (options.action, c.action) << shown;
        EXPECT_EQ (options.path, c.path) << shown;
        EXPECT_EQ (options.referenceHz, c.referenceHz) << shown;
        EXPECT_EQ (options.blockSize, c.blockSize) << shown;
        EXPECT_EQ (options.notes, c.notes) << shown;
    }
}

TEST (AnalyzerCommandLine, HelpIsTheTextItHasAlwaysBeen)
{
    // The full help is compared character for character; only the format list comes from
    // ReadableFormats and may vary.
    const auto expected = CommandLine::usage() + "\n"
                          + "\n"
                            "Runs a recording through the tuner's own analysis and prints what it heard.\n"
                            "FILE is a recording ("
                          + ReadableFormats::list() + ").\n"
                                                      "- reads standard input: a WAV or AIFF stream from a pipe, to its end\n"
                                                      "(ffmpeg -i take.m4a -f wav - | orvanta-analyze -), or any of those formats\n"
                                                      "from a file it is redirected from (orvanta-analyze - < take.flac).\n"
                                                      "Only the first channel is analysed.\n"
                                                      "\n"
                                                      "  --reference HZ  the pitch of A4, clamped to 410..480 and rounded to whole hertz\n"
                                                      "                  as the tuner does (default 440)\n"
                                                      "  --block N       samples handed to the analysis at a time, 1..1048576 (default 512)\n"
                                                      "  --notes         one line per held note instead of one per analysis\n"
                                                      "  --help          this text\n"
                                                      "  --version       the version\n"
                                                      "\n"
                                                      "Output: one CSV line per analysis (every 1024 samples), under the header\n"
                                                      "sample,hasPitch,noteNumber,cents,frequencyHz\n"
                                                      "  sample       index of the newest sample in the analysis window\n"
                                                      "  hasPitch     1 when a pitch was found, 0 when not\n"
                                                      "  noteNumber   MIDI note number of the nearest note (69 is A4), -1 without pitch\n"
                                                      "  cents        distance from that note, -50..+50; empty without pitch\n"
                                                      "  frequencyHz  the smoothed pitch in hertz; empty without pitch\n"
                                                      "\n"
                                                      "With --notes: one CSV line per held note, under the header\n"
                                                      "start,end,note,cents,spread\n"
                                                      "A note is held once three analyses in a row name it, each within 25 cents of\n"
                                                      "the one before; an analysis without pitch, or another note held, ends it.\n"
                                                      "  start, end   times of its first and last analyses, in seconds\n"
                                                      "  note         its name with octave, such as A4\n"
                                                      "  cents        the median of its cents\n"
                                                      "  spread       the middle half of its cents (third quartile minus first)\n"
                                                      "\n"
                                                      "Exit status: 0 when the recording held at least one analysis (1024 samples);\n"
                                                      "2 for a bad option, or an input that is missing, unreadable, too short or\n"
                                                      "not a real recording (one line on standard error says why).\n";

    EXPECT_EQ (CommandLine::help(), expected);
    // The usage line is also the refusal for empty arguments, as the cases above show.
    EXPECT_EQ (CommandLine::usage(), "usage: orvanta-analyze FILE|- [--reference HZ] [--block N] [--notes]");
}
