/*
 * Tests the note summary behind --notes. summarise feeds NoteTracker one analysis per step, 0.1 s
 * apart, collects each HeldNote it reports through its callback, and calls finish so a note still
 * held at the end is reported too. The cases follow the rule that three analyses in a row name a
 * note, each within 25 cents of the one before. A second test checks that CentsHistogram quantiles
 * match those of the sorted values within a small tolerance.
 */
#include "analyze/NoteSummary.h"

#include <gtest/gtest.h>

namespace
{
    using NoteSummary::Analysis;
    using NoteSummary::HeldNote;

    // One analysis per entry, 0.1 s apart: a note number with its cents, or
    // -1 for an analysis without pitch.
    struct Step
    {
        int note;
        float cents;
    };

    std::vector<HeldNote> summarise (const std::vector<Step>& steps)
    {
        std::vector<HeldNote> notes;
        // The callback appends each note as the tracker reports it, so notes stay in time order.
        NoteSummary::NoteTracker tracker ([&notes] (const HeldNote& n) { notes.push_back (n); });

        for (size_t i = 0; i < steps.size(); ++i)
            tracker.add ({ 0.1 * (double) i, steps[i].note >= 0, steps[i].note, steps[i].cents });

        // Without this, a note held up to the last analysis would never be reported.
        tracker.finish();
        return notes;
    }

    struct Expected
    {
        int note;
        // Step indices, turned into seconds by 0.1 s each and into an analysis count as last minus
        // first plus one.
        int firstStep;
        int lastStep;
        float median;
        float spread;
    };
}

TEST (NoteSummary, HeldNotesFollowTheRule)
{
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        std::vector<Expected> notes;
    };

    // Worked case: cents 10, 20 and 30 give median 20 and spread 10, the third quartile minus the
    // first. In the excursion the 70s at -40 are 20 cents above 69 at +40, so the hold goes on and
    // keeps note 69. In the glide the 63s jump more than 25 cents between analyses, so only the
    // three 64s from step 7 are held. A step of exactly 25 cents still counts as steady, but 25.5
    // does not.
    const Case cases[] {
        { "two analyses are not a note", { { 69, 0 }, { 69, 0 } }, {} },
        { "three analyses are", { { 69, 10 }, { 69, 20 }, { 69, 30 } }, { { 69, 0, 2, 20, 10 } } },
        { "a gap separates", { { 69, 0 }, { 69, 0 }, { 69, 0 }, { -1, 0 }, { 69, 4 }, { 69, 4 }, { 69, 4 } }, { { 69, 0, 2, 0, 0 }, { 69, 4, 6, 4, 0 } } },
        { "a gap before three drops it", { { 69, 0 }, { 69, 0 }, { -1, 0 }, { 69, 0 }, { 69, 0 }, { -1, 0 } }, {} },
        { "an excursion that comes back", { { 69, 40 }, { 69, 40 }, { 69, 40 }, { 69, 40 }, { 70, -40 }, { 70, -40 }, { 69, 40 }, { 69, 40 } }, { { 69, 0, 7, 40, 5 } } },
        { "three on another note move on", { { 69, 0 }, { 69, 0 }, { 69, 0 }, { 69, 0 }, { 71, 5 }, { 71, 5 }, { 71, 5 } }, { { 69, 0, 3, 0, 0 }, { 71, 4, 6, 5, 0 } } },
        { "a passing note is dropped", { { 69, 0 }, { 69, 0 }, { 69, 0 }, { 70, 0 }, { 72, 0 }, { 72, 0 }, { 72, 0 } }, { { 69, 0, 2, 0, 0 }, { 72, 4, 6, 0, 0 } } },
        { "a glide through a note", { { 62, 0 }, { 62, 0 }, { 62, 0 }, { 63, -35 }, { 63, 2 }, { 63, 29 }, { 63, 49 }, { 64, -36 }, { 64, -12 }, { 64, 0 } }, { { 62, 0, 2, 0, 0 }, { 64, 7, 9, -12, 18 } } },
        { "steps of 25 cents are steady", { { 69, -25 }, { 69, 0 }, { 69, 25 } }, { { 69, 0, 2, 0, 25 } } },
        { "a step of 25.5 is not", { { 69, -25.5f }, { 69, 0 }, { 69, 25.5f } }, {} },
        { "unsteady pitch holds nothing", { { 60, 0 }, { 61, 0 }, { 60, 0 }, { 62, 0 }, { 60, 0 }, { 63, 0 } }, {} },
        { "a note held to the end", { { -1, 0 }, { 45, -12 }, { 45, -12 }, { 45, -12 }, { 45, -12 } }, { { 45, 1, 4, -12, 0 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto notes = summarise (c.steps);
        ASSERT_EQ (notes.size(), c.notes.size());

        for (size_t i = 0; i < notes.size(); ++i)
        {
            EXPECT_EQ (notes[i].noteNumber, c.notes[i].note);
            EXPECT_NEAR (notes[i].startSeconds, 0.1 * c.notes[i].firstStep, 1e-9);
            EXPECT_NEAR (notes[i].endSeconds, 0.1 * c.notes[i].lastStep, 1e-9);
            EXPECT_EQ (notes[i].analyses, c.notes[i].lastStep - c.notes[i].firstStep + 1);
            // Medians and spreads come from a histogram, so they are compared within a small
            // tolerance, not exactly.
            EXPECT_NEAR (notes[i].medianCents, c.notes[i].median, 0.051);
            EXPECT_NEAR (notes[i].spreadCents, c.notes[i].spread, 0.11);
        }
    }
}

TEST (NoteSummary, HistogramQuantilesMatchSortedValues)
{
    struct Case
    {
        std::vector<float> values;
        double q;
        float expected;
    };

    // Four values give the median 2.5, between the middle two; an empty histogram reports 0.
    const Case cases[] {
        { { 1.0f }, 0.5, 1.0f },
        { { 3.0f, 1.0f, 2.0f }, 0.5, 2.0f },
        { { 1.0f, 2.0f, 3.0f, 4.0f }, 0.5, 2.5f },
        { { 1.0f, 2.0f, 3.0f, 4.0f, 5.0f }, 0.25, 2.0f },
        { { 1.0f, 2.0f, 3.0f, 4.0f, 5.0f }, 0.75, 4.0f },
        { { -12.34f, -12.36f }, 0.5, -12.35f },
        { { -1200.0f, 0.0f, 0.0f }, 0.0, -300.0f }, // beyond the range: the end bin
        { {}, 0.5, 0.0f },
    };

    for (const auto& c : cases)
    {
        NoteSummary::CentsHistogram h;
        // Cleared before the first add, as the tracker's histogram would be between notes.
        h.clear();

        for (auto v : c.values)
            h.add (v);

        EXPECT_EQ (h.size(), (int) c.values.size());
        EXPECT_NEAR (h.quantile (c.q), c.expected, 0.051) << c.values.size() << " values, q " << c.q;
    }
}
