#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

/** The console reporter, which also keeps every result so that the run can
    end with the tables docs/performance.md shows: the two estimator forms side by
    side with their ratio, processBlock as a share of one core with its
    slowest call, and paint per frame.

    Benchmarks are named "group/part/part/...". With repetitions the median
    of each benchmark is used, otherwise its single run.
*/
class BenchmarkSummary : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override;

    /** Prints the tables, in Markdown, to the reporter's output stream. */
    void printTables();

private:
    struct Result
    {
        double cpuMicroseconds = 0.0;
        std::map<std::string, double> counters;
    };

    const Result* find (const std::string& name) const;

    /** The names of one group with the given number of parts, split. */
    std::vector<std::vector<std::string>> namesInGroup (const std::string& group, size_t numParts) const;

    static double counter (const Result&, const char* key);

    void printEstimatorTable();
    void printProcessBlockTable();
    void printPaintTable();

    std::map<std::string, Result> singles, medians;
    std::vector<std::string> names;
};

/** Runs the benchmarks the command line selects and prints the tables of
    those that ran; the body of both benchmark programs' main.
*/
int runBenchmarksWithSummary (int argc, char** argv);
