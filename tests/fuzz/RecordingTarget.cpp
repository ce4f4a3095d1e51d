// The recording reader and the analysis of orvanta-analyze, over any bytes.

#include "FuzzChecks.h"
#include "FuzzInput.h"
#include "FuzzTargets.h"

#include "QuillmarkAudioProcessor.h"
#include "ReferencePitch.h"
#include "analyze/NoteSummary.h"
#include "analyze/RecordingLimits.h"
#include "analyze/RecordingReader.h"
#include "analyze/TakeAnalysis.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace
{
    // The tool's default block, and sizes around the analysis hop.
    constexpr int blockSizes[] = { 512, 1, 64, 1000, 1024, 1025, 4096, 9999 };

    // An empty string does not count as one line, so an empty refusal reason fails this check.
    bool isOneLine (const std::string& s) { return ! s.empty() && s.find_first_of ("\r\n") == std::string::npos; }

    /** The bytes behind a path the reader opens as a file: an anonymous file
        in memory, through its /proc/self/fd link.
    */
    class MemoryFile
    {
    public:
        // If memfd_create fails, the descriptor is -1, the loop never runs and isOpen is false.
        // The loop resumes after partial writes and stops on an error or a zero-byte write, which
        // leaves the file shorter than the input.
        MemoryFile (const uint8_t* data, size_t size) : descriptor (::memfd_create ("recording", MFD_CLOEXEC))
        {
            for (size_t done = 0; descriptor >= 0 && done < size;)
            {
                const auto n = ::write (descriptor, data + done, size - done);

                if (n <= 0)
                    break;

                done += (size_t) n;
            }
        }

        ~MemoryFile()
        {
            if (descriptor >= 0)
                ::close (descriptor);
        }

        // This name reaches the same in-memory file only while this object holds the descriptor
        // open.
        std::string path() const { return "/proc/self/fd/" + std::to_string (descriptor); }
        bool isOpen() const { return descriptor >= 0; }

    private:
        int descriptor;
    };

    /** The bytes as standard input, through a pipe that holds all of them and
        whose writing end is closed; the old standard input comes back after.
    */
    class PipedStandardInput
    {
    public:
        // If any step fails, ready stays false and standard input is left as it was.
        PipedStandardInput (const uint8_t* data, size_t size)
        {
            int ends[2];

            if (::pipe2 (ends, O_CLOEXEC) != 0)
                return;

            // F_SETPIPE_SZ returns the capacity it set, which must hold the whole input, and never
            // less than 4096 bytes. Nothing reads the pipe until later, so a write larger than the
            // capacity would block.
            if (::fcntl (ends[1], F_SETPIPE_SZ, (int) std::max ((size_t) 4096, size)) >= (int) size
                && (size == 0 || ::write (ends[1], data, size) == (ssize_t) size))
            {
                // The original standard input is copied to a new close-on-exec descriptor so the
                // destructor can put it back. Once dup2 has run, closing both pipe ends leaves
                // standard input as the only read end and leaves no writer, so the reader sees end
                // of file after the bytes.
                saved = ::fcntl (STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
                ready = saved >= 0 && ::dup2 (ends[0], STDIN_FILENO) == STDIN_FILENO;
            }

            ::close (ends[0]);
            ::close (ends[1]);
        }

        ~PipedStandardInput()
        {
            // The destructor restores standard input whenever a copy was saved, even if the dup2
            // that followed failed.
            if (saved >= 0)
            {
                ::dup2 (saved, STDIN_FILENO);
                ::close (saved);
            }
        }

        bool isReady() const { return ready; }

    private:
        int saved = -1;
        bool ready = false;
    };

    // The checks run in stages: the rate, then each reading as it arrives, then the count of
    // readings, then the held notes, then the shortfall text. Inside the callback only the first
    // fault is kept, but every reading still reaches the tracker.
    std::string analyse (RecordingReader& recording, float referenceHz, int blockSize)
    {
        const auto rate = recording.getSampleRate();

        if (! (rate >= RecordingLimits::minimumSampleRate && rate <= RecordingLimits::maximumSampleRate))
            return "opened at a rate of " + std::to_string (rate) + " Hz";

        std::string fault;
        std::int64_t readings = 0;
        std::vector<NoteSummary::HeldNote> notes;
        NoteSummary::NoteTracker tracker ([&notes] (const NoteSummary::HeldNote& n) { notes.push_back (n); });

        TakeAnalysis::run (recording, referenceHz, blockSize, [&] (std::int64_t newestSample, const PitchReading& reading) {
            // The k-th reading, counting from 0, must end on sample (k+1)·hop − 1: the first on
            // hop − 1, the second on 2·hop − 1.
            const auto expectedSample = (readings + 1) * QuillmarkAudioProcessor::analysisHop - 1;

            if (fault.empty() && newestSample != expectedSample)
                fault = "analysis " + std::to_string (readings) + " ends on sample " + std::to_string (newestSample)
                        + ", not " + std::to_string (expectedSample);

            if (const auto bad = FuzzChecks::describeBadReading (reading, referenceHz); fault.empty() && ! bad.empty())
                fault = "analysis " + std::to_string (readings) + ": " + bad;

            tracker.add (TakeAnalysis::forSummary (newestSample, rate, reading));
            ++readings;
        });

        // finish flushes a note that is still held when the take ends, so notes is complete before
        // it is checked.
        tracker.finish();

        if (! fault.empty())
            return fault;

        const auto samples = recording.getSamplesRead();

        // Integer division: samples left over after the last whole hop produce no reading, so 2.5
        // hops' worth of samples must give exactly 2 readings.
        if (readings != samples / QuillmarkAudioProcessor::analysisHop)
            return std::to_string (readings) + " analyses of " + std::to_string (samples) + " samples";

        const auto seconds = (double) samples / rate;
        double lastEnd = 0.0;

        for (const auto& n : notes)
        {
            // Every held note must start after 0, must not end before it starts, must end within
            // the take (allowing 1e-9 s for rounding) and must not begin before the previous note
            // ended.
            if (! (n.startSeconds > 0.0 && n.startSeconds <= n.endSeconds && n.endSeconds <= seconds + 1.0e-9)
                || n.startSeconds < lastEnd)
                return "held note from " + std::to_string (n.startSeconds) + " s to " + std::to_string (n.endSeconds)
                       + " s in a take of " + std::to_string (seconds) + " s";

            if (n.noteNumber < 0 || n.noteNumber > 127 || n.analyses < NoteSummary::steadyAnalyses)
                return "held note " + std::to_string (n.noteNumber) + " of " + std::to_string (n.analyses) + " analyses";

            // The median may lie anywhere within ±limit, and the spread from 0 up to the
            // histogram's full width of 2·limit.
            const auto limit = NoteSummary::CentsHistogram::halfRange * NoteSummary::CentsHistogram::binWidth;

            if (! (std::abs (n.medianCents) <= limit && n.spreadCents >= 0.0f && n.spreadCents <= 2.0f * limit))
                return "held note with median " + std::to_string (n.medianCents) + " ct and spread "
                       + std::to_string (n.spreadCents) + " ct";

            lastEnd = n.endSeconds;
        }

        // An empty shortfall passes; a non-empty one must be a single line.
        if (const auto shortfall = recording.describeShortfall(); ! shortfall.empty() && ! isOneLine (shortfall))
            return "shortfall of more than one line: " + shortfall;

        return {};
    }
}

// The first byte is split in two: bit 0 chooses pipe or file, and the bits above it index the
// eight block sizes. For example, 5 means the pipe and (5 >> 1) % 8 = 2, which gives 64.
std::string FuzzTargets::recording (const uint8_t* data, size_t size)
{
    FuzzInput in (data, size);
    const auto choice = in.byte();
    const bool fromPipe = (choice & 1) != 0;
    const auto blockSize = blockSizes[(choice >> 1) % std::size (blockSizes)];
    // The second byte modulo 71 is added to the minimum reference, and the sum is then
    // constrained.
    const auto referenceHz = ReferencePitch::constrain (ReferencePitch::minimumHz + (float) (in.byte() % 71));

    std::string error;
    std::unique_ptr<RecordingReader> recording;
    std::unique_ptr<MemoryFile> file;

    if (fromPipe)
    {
        // piped is scoped to this branch, so standard input stays the pipe throughout open and
        // analyse and is restored only on leaving the branch.
        const PipedStandardInput piped (in.rest(), in.restSize());

        // An input the pipe cannot hold is passed over as no finding, not reported.
        if (! piped.isReady())
            return {}; // the machine's pipes hold less than this input

        recording = RecordingReader::open ("-", error);

        // The reader takes its bytes from standard input as it goes.
        if (recording != nullptr)
            return analyse (*recording, referenceHz, blockSize);
    }
    else
    {
        // The memory file is held outside the branch, so its path stays valid until the function
        // returns.
        file = std::make_unique<MemoryFile> (in.rest(), in.restSize());

        if (! file->isOpen())
            return {};

        recording = RecordingReader::open (file->path(), error);

        if (recording != nullptr)
            return analyse (*recording, referenceHz, blockSize);
    }

    // A refusal is acceptable only when it gives a non-empty, single-line reason.
    if (! isOneLine (error))
        return "refused without a one-line reason: \"" + error + "\"";

    return {};
}
