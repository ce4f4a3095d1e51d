// The core keeps JUCE's own behaviour where the tuner relies on it, without
// linking JUCE; these checks compare the two over the values that matter.

#include "NoteMath.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cmath>

TEST (CoreAgainstJuce, RoundingMatchesRoundToIntAtEveryQuarterAndBesideEveryHalf)
{
    // Whole numbers, quarters and exact halves over the reference range and
    // the MIDI range, with the neighbouring floats on either side of each,
    // which is where a different rounding rule would first show.
    for (int quarter = -4 * 500; quarter <= 4 * 500; ++quarter)
    {
        const auto value = (float) quarter / 4.0f;

        for (const auto v : { std::nextafter (value, -1.0e9f), value, std::nextafter (value, 1.0e9f) })
            ASSERT_EQ (NoteMath::roundToNearestInt (v), juce::roundToInt (v)) << v;
    }
}
