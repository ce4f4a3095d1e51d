// orvanta-analyze FILE|- [--reference HZ] [--block N] [--notes]
//
// Runs a recording through the tuner's own analysis, block by block as a
// host would, and prints one CSV line per analysis, or one per held note.

#include "NoteNames.h"
#include "PlainTuner.h"
#include "analyze/CommandLine.h"
#include "analyze/NoteSummary.h"
#include "analyze/RecordingReader.h"
#include "analyze/TakeAnalysis.h"

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace
{
    // The smallest number of samples that can yield one analysis; main refuses any input that
    // holds fewer.
    constexpr int samplesPerAnalysis = PlainTuner::analysisHop;

    // Every refusal exits with status 2; a run that prints its analyses returns 0.
    int fail (const std::string& message)
    {
        std::cerr << "orvanta-analyze: " << message << std::endl;
        return 2;
    }

    /** Where the analyses go. Nothing reaches stdout before the first
        analysis, so an input refused for being too short prints nothing.
    */
    class Output
    {
    public:
        // The tracker keeps a callback that captures this object, so an Output must stay where it
        // was built for as long as the tracker can call it.
        Output (bool notesOnly, double rate)
            : notes (notesOnly),
              sampleRate (rate),
              tracker ([this] (const NoteSummary::HeldNote& n) { printNote (n); })
        {
        }

        // In note mode a reading only feeds the tracker, and lines appear as held notes finish.
        // Otherwise every reading is one CSV line; an unpitched one still gives its note number
        // but leaves cents and frequency empty.
        void add (std::int64_t newestSample, const PitchReading& reading)
        {
            if (notes)
            {
                tracker.add (TakeAnalysis::forSummary (newestSample, sampleRate, reading));
                return;
            }

            printHeaderOnce ("sample,hasPitch,noteNumber,cents,frequencyHz");

            if (reading.hasPitch)
                std::printf ("%lld,1,%d,%.4f,%.4f\n", (long long) newestSample, reading.noteNumber,
                             (double) reading.cents, (double) reading.frequencyHz);
            else
                std::printf ("%lld,0,%d,,\n", (long long) newestSample, reading.noteNumber);
        }

        void finish()
        {
            if (notes)
            {
                tracker.finish();
                // Called after the tracker's last note, so note mode prints its header even when
                // no note was ever held.
                printHeaderOnce ("start,end,note,cents,spread");
            }

            // Flushes the analyses before main may write the shortfall line to standard error.
            std::fflush (stdout);
        }

    private:
        const bool notes;
        const double sampleRate;
        NoteSummary::NoteTracker tracker;
        bool headerPrinted = false;

        void printHeaderOnce (const char* header)
        {
            if (! headerPrinted)
                std::printf ("%s\n", header);

            headerPrinted = true;
        }

        void printNote (const NoteSummary::HeldNote& n)
        {
            printHeaderOnce ("start,end,note,cents,spread");
            std::printf ("%.3f,%.3f,%s,%+.1f,%.1f\n", n.startSeconds, n.endSeconds,
                         NoteNames::withOctave (n.noteNumber).c_str(), (double) n.medianCents, (double) n.spreadCents);
        }
    };
}

int main (int argc, char* argv[])
{
    // Skips argv[0], so the parser sees only the user's arguments.
    const std::vector<std::string> args (argv + 1, argv + argc);

    CommandLine options;
    if (const auto error = options.parse (args); ! error.empty())
        return fail (error);

    if (options.action == CommandLine::Action::showHelp)
    {
        std::printf ("%s", CommandLine::help().c_str());
        return 0;
    }

    if (options.action == CommandLine::Action::showVersion)
    {
        std::printf ("orvanta-analyze %s\n", ORVANTA_VERSION);
        return 0;
    }

    std::string error;
    auto recording = RecordingReader::open (options.path, error);

    if (recording == nullptr)
        return fail (error);

    // Created only after the recording opened, so an input that is refused leaves standard output
    // empty.
    Output output (options.notes, recording->getSampleRate());
    TakeAnalysis::run (*recording, options.referenceHz, options.blockSize,
                       [&output] (std::int64_t newestSample, const PitchReading& reading) { output.add (newestSample, reading); });

    const auto samples = recording->getSamplesRead();

    // The length is known only after the run. Because fewer samples than one hop never produced an
    // analysis, nothing has been printed when this refusal happens.
    if (samples < samplesPerAnalysis)
        return fail (std::to_string (samples) + " samples in " + options.path + ": fewer than the "
                     + std::to_string (samplesPerAnalysis) + " one analysis needs");

    // Comes after the length check, so a too-short input in note mode gets no header either.
    output.finish();

    // A shortfall is only a warning: the analyses already printed stand, and the exit status stays
    // 0.
    if (const auto shortfall = recording->describeShortfall(); ! shortfall.empty())
        std::cerr << "orvanta-analyze: " << shortfall << std::endl;

    return 0;
}
