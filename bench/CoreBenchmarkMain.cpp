// Runs the core's benchmarks, which need nothing of JUCE, then prints their
// table.

#include "BenchmarkSummary.h"

int main (int argc, char** argv)
{
    return runBenchmarksWithSummary (argc, argv);
}
