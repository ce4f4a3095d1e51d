// Runs every benchmark under one JUCE initialiser (the editor needs the
// message manager and fonts), then prints the summary tables.

#include "BenchmarkSummary.h"

#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    BenchmarkSummary summary;
    benchmark::RunSpecifiedBenchmarks (&summary);
    summary.printTables();
    benchmark::Shutdown();
    return 0;
}
