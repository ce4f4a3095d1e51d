#pragma once

#include "ReferencePitch.h"

#include <string>
#include <vector>

/** The options of orvanta-analyze and the text of --help. */
struct CommandLine
{
    static constexpr int defaultBlockSize = 512;
    static constexpr int largestBlockSize = 1 << 20;

    enum class Action
    {
        analyse,
        showHelp,
        showVersion
    };

    Action action = Action::analyse;
    std::string path; // "-" for standard input
    float referenceHz = ReferencePitch::defaultHz;
    int blockSize = defaultBlockSize;
    bool notes = false;

    /** Returns a one-line error, or an empty string when the arguments are good. */
    std::string parse (const std::vector<std::string>& args);

    static std::string usage();
    static std::string help();
};
