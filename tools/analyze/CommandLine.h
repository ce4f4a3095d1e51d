#pragma once

#include "ReferencePitch.h"

#include <juce_core/juce_core.h>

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
    juce::String path; // "-" for standard input
    float referenceHz = ReferencePitch::defaultHz;
    int blockSize = defaultBlockSize;
    bool notes = false;

    /** Returns a one-line error, or an empty string when the arguments are good. */
    juce::String parse (const juce::StringArray& args);

    static juce::String usage();
    static juce::String help();
};
