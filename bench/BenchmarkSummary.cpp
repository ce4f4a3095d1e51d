/*
 * Collects every benchmark run as it is reported to the console, then prints Markdown tables from
 * the kept results once all benchmarks have run. ReportRuns first passes the runs on to the
 * console reporter, then stores each by name: medians of repeated runs in medians, plain runs in
 * singles, and the name itself in names in first-seen order. find prefers a median over a single.
 * Each table picks its names with namesInGroup by first part and part count, sorts them, looks
 * each one up and writes a row, skipping any it cannot find. printTables is useful only after the
 * runs have been reported, since the maps fill as they arrive.
 */
#include "BenchmarkSummary.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <tuple>

namespace
{
    // Splits on '/', e.g. "processBlock/48000/64" gives {"processBlock", "48000", "64"}.
    std::vector<std::string> split (const std::string& name)
    {
        std::vector<std::string> parts;
        std::stringstream stream (name);
        std::string part;

        while (std::getline (stream, part, '/'))
            parts.push_back (part);

        return parts;
    }

    // The pattern must take exactly one double; snprintf cuts longer text to 63 characters.
    std::string format (const char* pattern, double value)
    {
        char text[64];
        std::snprintf (text, sizeof (text), pattern, value);
        return text;
    }

    // atof gives 0.0 for text that does not start with a number, so such parts sort first.
    double number (const std::string& text)
    {
        return std::atof (text.c_str());
    }
}

void BenchmarkSummary::ReportRuns (const std::vector<Run>& runs)
{
    ConsoleReporter::ReportRuns (runs);

    for (const auto& run : runs)
    {
        // A run that reports an error stores nothing, so its table row is later dropped when find
        // returns null.
        if (run.error_occurred)
            continue;

        Result result;

        // Every benchmark here reports in microseconds.
        result.cpuMicroseconds = run.GetAdjustedCPUTime();

        for (const auto& [counterName, counter] : run.counters)
            result.counters[counterName] = counter.value;

        // For benchmarks registered under a full name, such as "processBlock/48000/64",
        // function_name is that name; the aggregates of repeated runs carry the same name.
        const auto name = run.run_name.function_name;

        if (run.run_type == Run::RT_Aggregate)
        {
            // Only the median is kept; mean, stddev and any other aggregates are dropped.
            if (run.aggregate_name != "median")
                continue;

            medians[name] = result;
        }
        else
        {
            // Each repetition overwrites the last, so singles holds the latest plain run of a
            // name.
            singles[name] = result;
        }

        // Linear search keeps names free of duplicates when the aggregates arrive after their
        // repetitions.
        if (std::find (names.begin(), names.end(), name) == names.end())
            names.push_back (name);
    }
}

// With repetitions the median wins over the last repetition left in singles.
const BenchmarkSummary::Result* BenchmarkSummary::find (const std::string& name) const
{
    if (auto median = medians.find (name); median != medians.end())
        return &median->second;

    if (auto single = singles.find (name); single != singles.end())
        return &single->second;

    return nullptr;
}

std::vector<std::vector<std::string>> BenchmarkSummary::namesInGroup (const std::string& group, size_t numParts) const
{
    std::vector<std::vector<std::string>> rows;

    for (const auto& name : names)
    {
        auto parts = split (name);

        // The part count must match exactly: "paint/idle" matches ("paint", 2), but "paint/idle/x"
        // does not.
        if (parts.size() == numParts && parts[0] == group)
            rows.push_back (std::move (parts));
    }

    return rows;
}

double BenchmarkSummary::counter (const Result& result, const char* key)
{
    const auto it = result.counters.find (key);
    // A missing counter reads as 0.0, which the tables treat as having no value.
    return it != result.counters.end() ? it->second : 0.0;
}

void BenchmarkSummary::printTables()
{
    printEstimatorTable();
    printProcessBlockTable();
    printPaintTable();
}

void BenchmarkSummary::printEstimatorTable()
{
    // estimatePitch/<form>/<window>/<rate>: one row per window and rate.
    auto rows = namesInGroup ("estimatePitch", 4);
    // Keeping only the "fast" names gives one row per window and rate, and each row then looks up
    // its straightforward twin.
    rows.erase (std::remove_if (rows.begin(), rows.end(), [] (const auto& parts) { return parts[1] != "fast"; }),
                rows.end());

    if (rows.empty())
        return;

    // Repetitions may run interleaved in random order; rows go by rate.
    std::sort (rows.begin(), rows.end(), [] (const auto& a, const auto& b) {
        // Rates compare as numbers, so 44100 comes before 192000, which a string comparison would
        // put first.
        return std::make_tuple (number (a[3]), a[2]) < std::make_tuple (number (b[3]), b[2]);
    });

    auto& out = GetOutputStream();
    out << "\n| rate (Hz) | window | straightforward (µs) | fast (µs) | ratio |\n"
        << "|---:|---|---:|---:|---:|\n";

    for (const auto& parts : rows)
    {
        const auto* fast = find ("estimatePitch/fast/" + parts[2] + "/" + parts[3]);
        const auto* reference = find ("estimatePitch/straightforward/" + parts[2] + "/" + parts[3]);

        // A row needs both forms; if either is missing, the row is left out.
        if (fast == nullptr || reference == nullptr)
            continue;

        out << "| " << parts[3] << " | " << parts[2]
            << " | " << format ("%.1f", reference->cpuMicroseconds)
            << " | " << format ("%.1f", fast->cpuMicroseconds)
            << " | " << format ("%.0f", reference->cpuMicroseconds / fast->cpuMicroseconds) << " |\n";
    }
}

void BenchmarkSummary::printProcessBlockTable()
{
    // processBlock/<rate>/<block size>, each iteration about a second of audio.
    auto rows = namesInGroup ("processBlock", 3);

    if (rows.empty())
        return;

    std::sort (rows.begin(), rows.end(), [] (const auto& a, const auto& b) {
        return std::make_tuple (number (a[1]), number (a[2])) < std::make_tuple (number (b[1]), number (b[2]));
    });

    auto& out = GetOutputStream();
    out << "\n| rate (Hz) | block | share of one core | slowest call (µs) | deadline (µs) | slowest / deadline |\n"
        << "|---:|---:|---:|---:|---:|---:|\n";

    for (const auto& parts : rows)
    {
        const auto* result = find (parts[0] + "/" + parts[1] + "/" + parts[2]);

        if (result == nullptr)
            continue;

        const double slowest = counter (*result, "slowest_us");
        const double deadline = counter (*result, "deadline_us");
        // e.g. at 48000 Hz, audio_seconds is 48128 / 48000 ≈ 1.0027, so 5000 µs per iteration
        // gives 5000 / 1002667 × 100 ≈ 0.499 %.
        const double audioMicroseconds = counter (*result, "audio_seconds") * 1.0e6;

        // Zero counters print 0 rather than dividing by zero; e.g. 64 samples at 48000 Hz give a
        // deadline of 1333 µs.
        out << "| " << parts[1] << " | " << parts[2]
            << " | " << format ("%.3f %%", audioMicroseconds > 0.0 ? result->cpuMicroseconds / audioMicroseconds * 100.0 : 0.0)
            << " | " << format ("%.1f", slowest)
            << " | " << format ("%.0f", deadline)
            << " | " << format ("%.1f %%", deadline > 0.0 ? slowest / deadline * 100.0 : 0.0) << " |\n";
    }
}

void BenchmarkSummary::printPaintTable()
{
    // paint/<state>.
    auto rows = namesInGroup ("paint", 2);

    if (rows.empty())
        return;
    // Sorts by state name, so "idle" comes before "live".
    std::sort (rows.begin(), rows.end());

    auto& out = GetOutputStream();
    out << "\n| editor 440 × 350 | paint per frame (µs) | share of one core at 30 frames/s |\n"
        << "|---|---:|---:|\n";

    for (const auto& parts : rows)
    {
        const auto* result = find (parts[0] + "/" + parts[1]);

        if (result == nullptr)
            continue;

        out << "| " << parts[1]
            << " | " << format ("%.1f", result->cpuMicroseconds)
            << " | " << format ("%.2f %%", result->cpuMicroseconds * 30.0 / 1.0e6 * 100.0) << " |\n";
    }
}

//==============================================================================
int runBenchmarksWithSummary (int argc, char** argv)
{
    // Initialize takes the flags it knows out of argv; anything left over is reported and ends the
    // program with 1.
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    BenchmarkSummary summary;
    // The summary acts as the display reporter, so the console output still appears while the
    // results are kept.
    benchmark::RunSpecifiedBenchmarks (&summary);
    // The tables print after every selected benchmark has run and before the library shuts down.
    summary.printTables();
    benchmark::Shutdown();
    return 0;
}
