#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

/** Turns the stream of analyses of a take into held notes, for a summary of
    how in tune each note was.

    The rule:
    - a note is held once the same nearest note has come out of at least
      three analyses in a row, each within 25 cents of the one before (a
      glide from one note to the next passes through the notes between in
      larger steps, and is not held);
    - it lasts while its analyses keep that note; an excursion of one or two
      analyses to another note that comes back to it counts as part of it,
      its cents measured from the held note;
    - it ends at an analysis without pitch, or when another note has been
      steady for three analyses (that note is then held from its first);
    - a note is given by the times of its first and last analyses, the median
      of its cents and their spread, the range of the middle half (from the
      first to the third quartile).

    Plain C++, no allocation per analysis: cents are counted in a histogram of
    0.1-cent bins, so a note of any length costs the same memory.
*/
namespace NoteSummary
{
    /** Analyses in a row on one note before it counts as held. */
    constexpr int steadyAnalyses = 3;

    /** The largest step, in cents, between two analyses that count as steady. */
    constexpr float steadyStepCents = 25.0f;

    struct Analysis
    {
        double timeSeconds = 0.0;
        bool hasPitch = false;
        int noteNumber = -1;
        float cents = 0.0f;
    };

    struct HeldNote
    {
        double startSeconds = 0.0;
        double endSeconds = 0.0;
        int noteNumber = -1;
        float medianCents = 0.0f;
        float spreadCents = 0.0f; // third quartile minus first
        int analyses = 0;
    };

    /** Cents in 0.1-cent bins from -300 to +300; values beyond fall into the
        end bins, which is enough for a median and quartiles of cents that
        belong to one note.
    */
    class CentsHistogram
    {
    public:
        static constexpr float binWidth = 0.1f;
        static constexpr int halfRange = 3000;

        void clear() noexcept
        {
            bins.fill (0);
            count = 0;
        }

        void add (float cents) noexcept
        {
            const auto scaled = std::isfinite (cents) ? std::round (cents / binWidth) : 0.0f;
            const auto bin = (int) std::clamp (scaled, (float) -halfRange, (float) halfRange) + halfRange;
            ++bins[(size_t) bin];
            ++count;
        }

        int size() const noexcept { return count; }

        /** The q-quantile (0..1), interpolated between neighbouring ranks as
            in the usual "linear" definition; 0 when empty.
        */
        float quantile (double q) const noexcept
        {
            if (count == 0)
                return 0.0f;

            const double position = std::clamp (q, 0.0, 1.0) * (count - 1);
            const auto lower = (int) std::floor (position);
            const auto upper = std::min (lower + 1, count - 1);
            const auto a = valueOfRank (lower);
            const auto b = valueOfRank (upper);
            return (float) (a + (b - a) * (position - lower));
        }

    private:
        std::array<int, 2 * halfRange + 1> bins {};
        int count = 0;

        double valueOfRank (int rank) const noexcept
        {
            int seen = 0;

            for (size_t i = 0; i < bins.size(); ++i)
            {
                seen += bins[i];

                if (seen > rank)
                    return ((int) i - halfRange) * (double) binWidth;
            }

            return halfRange * (double) binWidth;
        }
    };

    class NoteTracker
    {
    public:
        using Sink = std::function<void (const HeldNote&)>;

        explicit NoteTracker (Sink sinkToUse) : sink (std::move (sinkToUse)) {}

        void add (const Analysis& a)
        {
            if (! a.hasPitch)
            {
                closeHeld();
                pendingCount = 0;
                return;
            }

            if (holding && a.noteNumber == held.noteNumber)
            {
                for (int i = 0; i < pendingCount; ++i)
                    addToHeld (pending[(size_t) i]);

                pendingCount = 0;
                addToHeld (a);
                return;
            }

            // A different note: it must hold steady for three analyses in a row.
            if (pendingCount > 0)
            {
                const auto& last = pending[(size_t) pendingCount - 1];

                if (last.noteNumber != a.noteNumber || std::abs (last.cents - a.cents) > steadyStepCents)
                    pendingCount = 0;
            }

            pending[(size_t) pendingCount++] = a;

            if (pendingCount == steadyAnalyses)
            {
                closeHeld();
                holding = true;
                held = {};
                held.noteNumber = a.noteNumber;
                held.startSeconds = pending[0].timeSeconds;
                histogram.clear();

                for (int i = 0; i < pendingCount; ++i)
                    addToHeld (pending[(size_t) i]);

                pendingCount = 0;
            }
        }

        /** Ends the take: a note still held is handed on. */
        void finish()
        {
            closeHeld();
            pendingCount = 0;
        }

    private:
        Sink sink;
        bool holding = false;
        HeldNote held;
        CentsHistogram histogram;
        std::array<Analysis, steadyAnalyses> pending {};
        int pendingCount = 0;

        void addToHeld (const Analysis& a)
        {
            histogram.add ((float) (a.noteNumber - held.noteNumber) * 100.0f + a.cents);
            held.endSeconds = a.timeSeconds;
            ++held.analyses;
        }

        void closeHeld()
        {
            if (! holding)
                return;

            held.medianCents = histogram.quantile (0.5);
            held.spreadCents = histogram.quantile (0.75) - histogram.quantile (0.25);
            holding = false;
            sink (held);
        }
    };
}
