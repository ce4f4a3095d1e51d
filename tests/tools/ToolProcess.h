#pragma once

#include <string>
#include <vector>

/** Runs orvanta-analyze as a process, as a user would: arguments, optional
    bytes on standard input, and both output streams kept apart.
*/
namespace ToolProcess
{
    struct Result
    {
        int exitCode = -1; // -1 when it was killed or did not start
        bool timedOut = false;
        std::string standardOutput;
        std::string standardError;
    };

    /** Runs the tool and waits for it; after `timeoutSeconds` it is killed,
        which the result reports as timedOut.
    */
    Result run (const std::vector<std::string>& arguments, const std::string& standardInput = {},
                double timeoutSeconds = 60.0);

    /** Runs the tool with its standard input redirected from a file, as a
        shell's `< file` does.
    */
    Result runReading (const std::vector<std::string>& arguments, const std::string& inputPath,
                       double timeoutSeconds = 60.0);
}
