// A seeded run of the real tool over thousands of damaged recordings.

#include "RecordingFiles.h"
#include "ToolOutput.h"
#include "ToolProcess.h"
#include "support/SanitizerDetection.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <mutex>
#include <random>
#include <thread>

namespace
{
    using namespace RecordingFiles;

    // The sanitizer builds run each process many times slower; a share of
    // the same seeded run still reaches every kind of damage there.
#if ORVANTA_ADDRESS_SANITIZER || ORVANTA_THREAD_SANITIZER
    constexpr int damagedFiles = 300;
#else
    constexpr int damagedFiles = 2000;
#endif

    constexpr unsigned seed = 20261216;
    constexpr int parallelRuns = 4;
    constexpr int baseSamples = 10000;

    // Far more than a whole process needs for a file of a few kilobytes;
    // only a hang reaches it.
    constexpr double killAfterSeconds = 30.0;

    std::vector<Bytes> baseFiles() { return goodFiles (Signals::sine (220.0, 44100.0, baseSamples, 0.6)); }

    /** One damaged copy of a base file, the same for the same generator state. */
    Bytes damage (const Bytes& base, std::mt19937& rng)
    {
        auto b = base;
        const auto pick = [&rng] (size_t n) { return n == 0 ? (size_t) 0 : std::uniform_int_distribution<size_t> (0, n - 1) (rng); };
        const auto headerSpan = std::min (b.size(), (size_t) 96);

        switch (pick (6))
        {
            case 0: // flipped header bytes
                for (auto n = 1 + pick (8); n > 0; --n)
                    b[pick (headerSpan)] ^= (char) (1 + pick (255));
                break;

            case 1: // truncated
                b.resize (pick (b.size()));
                break;

            case 2: // the header kept, a random body of random length
            {
                b.resize (headerSpan);
                for (auto n = pick (30000); n > 0; --n)
                    b += (char) pick (256);
                break;
            }

            case 3: // one aligned 32-bit field of the header set to an extreme
            {
                static const uint32_t extremes[] { 0, 1, 0x7fffffff, 0x80000000, 0xfffffffe, 0xffffffff, 0x10000 };
                const auto at = pick (headerSpan / 2) * 2;
                const auto v = pick (2) == 0 ? extremes[pick (std::size (extremes))] : (uint32_t) rng();
                if (at + 4 <= b.size())
                    set32le (b, at, v);
                break;
            }

            case 4: // bytes flipped anywhere
                for (auto n = 1 + pick (16); n > 0; --n)
                    b[pick (b.size())] ^= (char) (1 + pick (255));
                break;

            default: // random bytes behind the first bytes of a real header
            {
                const auto keep = pick (std::min (b.size(), (size_t) 16));
                b.resize (keep);
                for (auto n = pick (6000); n > 0; --n)
                    b += (char) pick (256);
                break;
            }
        }

        return b;
    }

    /** Runs the tool over `fileCount` damaged copies of the bases, made from
        `runSeed`, and checks each ending; the faults are kept in `folderName`.
    */
    void runDamaged (const std::vector<Bytes>& bases, unsigned runSeed, int fileCount, const char* folderName)
    {
        for (const auto& b : bases)
            ASSERT_FALSE (b.empty());

        const auto folder = juce::File (ORVANTA_TEST_OUTPUT_DIR).getChildFile (folderName);
        folder.deleteRecursively();
        folder.createDirectory();

        // Generated in one sequence, so the run is the same whatever the threads do.
        std::mt19937 rng (runSeed);
        std::vector<Bytes> files;
        files.reserve ((size_t) fileCount);

        for (int i = 0; i < fileCount; ++i)
            files.push_back (damage (bases[(size_t) i % bases.size()], rng));

        std::mutex failuresLock;
        std::vector<std::string> failures;
        std::atomic<int> next { 0 }, accepted { 0 }, refused { 0 };
        const auto started = std::chrono::steady_clock::now();

        const auto work = [&] (int worker) {
            const auto scratch = folder.getChildFile ("worker-" + juce::String (worker) + ".bin");

            for (int i = next++; i < fileCount; i = next++)
            {
                const auto& bytes = files[(size_t) i];
                scratch.replaceWithData (bytes.data(), bytes.size());
                const auto result = ToolProcess::run ({ scratch.getFullPathName().toStdString() }, {}, killAfterSeconds);

                std::string fault;
                std::vector<ToolOutput::Analysis> analyses;
                std::string bad;

                if (result.timedOut)
                    fault = "still running after " + std::to_string (killAfterSeconds) + " s";
                else if (std::count (result.standardError.begin(), result.standardError.end(), '\n') > 1)
                    fault = "more than one line on stderr";
                else if (result.exitCode == 2 && ! result.standardOutput.empty())
                    fault = "refused but printed on stdout";
                else if (result.exitCode == 2)
                    ++refused;
                else if (result.exitCode != 0)
                    fault = "exit status " + std::to_string (result.exitCode);
                else if (! ToolOutput::parseAnalyses (result.standardOutput, analyses, bad))
                    fault = "bad line: " + bad;
                else if (analyses.empty())
                    fault = "accepted without a single analysis";
                else if ((bytes.rfind ("RIFF", 0) == 0 || bytes.rfind ("FORM", 0) == 0)
                         && (size_t) analyses.size() * 1024 > bytes.size())
                    fault = "more samples than the file has bytes";
                else
                    ++accepted;

                if (! fault.empty())
                {
                    const auto kept = folder.getChildFile ("failed-" + juce::String (i) + ".bin");
                    kept.replaceWithData (bytes.data(), bytes.size());
                    std::lock_guard<std::mutex> lock (failuresLock);
                    failures.push_back (kept.getFullPathName().toStdString() + ": " + fault + " | " + result.standardError);
                }
            }
        };

        // The tool spends most of its short life starting and reading; a few
        // at once keep both cores busy.
        std::vector<std::thread> workers;

        for (int w = 1; w < parallelRuns; ++w)
            workers.emplace_back (work, w);

        work (0);

        for (auto& w : workers)
            w.join();

        const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
        std::cout << "[ damaged  ] " << fileCount << " files (seed " << runSeed << "): " << accepted << " accepted, "
                  << refused << " refused, " << failures.size() << " faults, in " << seconds << " s" << std::endl;

        for (size_t i = 0; i < std::min (failures.size(), (size_t) 20); ++i)
            ADD_FAILURE() << failures[i];

        EXPECT_TRUE (failures.empty());

        // A run that refused or accepted everything would be damaging too little or too much.
        EXPECT_GT (accepted.load(), fileCount / 20);
        EXPECT_GT (refused.load(), fileCount / 20);
    }
}

TEST (AnalyzeToolDamagedFiles, EveryFileEndsWithZeroOrTwoAndCleanOutput)
{
    runDamaged (baseFiles(), seed, damagedFiles, "damaged");
}

TEST (AnalyzeToolDamagedFiles, TheFormatsLibsndfileParsesAloneEndTheSameWay)
{
    // No check of ours reads these headers first: libsndfile's parsers and
    // decoders meet the damage by themselves.
    const auto tone = Signals::sine (220.0, 48000.0, baseSamples, 0.6);
    const std::vector<Bytes> bases {
        written (SF_FORMAT_W64 | SF_FORMAT_PCM_16, tone, 48000),
        written (SF_FORMAT_W64 | SF_FORMAT_FLOAT, tone, 44100, 2),
        written (SF_FORMAT_CAF | SF_FORMAT_PCM_24, tone, 48000),
        written (SF_FORMAT_CAF | SF_FORMAT_ALAC_16, tone, 44100),
        written (SF_FORMAT_FLAC | SF_FORMAT_PCM_24, tone, 96000),
        written (SF_FORMAT_OGG | SF_FORMAT_OPUS, tone, 48000),
        written (SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, tone, 44100),
    };

    runDamaged (bases, seed + 1, damagedFiles / 2, "damaged-libsndfile");
}
