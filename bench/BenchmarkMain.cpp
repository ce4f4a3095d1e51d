// Runs the benchmarks of the shared code under one JUCE initialiser (the
// editor needs the message manager and fonts), then prints their tables.

#include "BenchmarkSummary.h"

#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return runBenchmarksWithSummary (argc, argv);
}
