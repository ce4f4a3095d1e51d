// The display's own colour arithmetic and number text against JUCE's, which
// the editor drew with before and which a page must match without JUCE.

#include "DisplayModel.h"
#include "EditorPalette.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace
{
    DisplayColour ours (juce::Colour c) { return DisplayColour (c.getARGB()); }

    /** Proportions that reach every one of the 255 blend steps, the exact
        half-steps on either side where rounding decides, and the ends.
    */
    std::vector<float> blendProportions()
    {
        std::vector<float> proportions { -1.0f, -0.0f, 0.0f, 1.0f, 1.5f, std::numeric_limits<float>::quiet_NaN() };

        for (int step = 0; step <= 255; ++step)
        {
            const auto exact = (float) step / 255.0f;
            const auto half = ((float) step + 0.5f) / 255.0f;
            for (const auto p : { exact, half, std::nextafter (half, 0.0f), std::nextafter (half, 1.0f) })
                proportions.push_back (p);
        }

        return proportions;
    }

    /** Multipliers and alphas over all 256 bytes, with the values between. */
    std::vector<float> unitFractions()
    {
        std::vector<float> values { 0.0f, 1.0f, 1.25f, 40.0f };

        for (int step = 0; step <= 255; ++step)
            for (const auto v : { (float) step / 255.0f, ((float) step + 0.5f) / 255.0f, ((float) step + 0.25f) / 255.0f })
                values.push_back (v);

        return values;
    }

    struct Pair
    {
        const char* name;
        juce::Colour from, to;
    };

    /** Every pair of colours the display blends. */
    const Pair displayBlends[] {
        { "green to amber", EditorPalette::tuneGreen, EditorPalette::tuneAmber },
        { "amber to red", EditorPalette::tuneAmber, EditorPalette::tuneRed },
        { "idle line to green", EditorPalette::idleLineColour, EditorPalette::tuneGreen },
        { "ring to green", EditorPalette::ringColour, EditorPalette::tuneGreen },
    };
}

TEST (DisplayColourMatchesJuce, EveryBlendStepOfTheDisplaysPairs)
{
    const auto proportions = blendProportions();

    for (const auto& pair : displayBlends)
        for (const auto p : proportions)
            ASSERT_EQ (ours (pair.from).interpolatedWith (ours (pair.to), p).argb,
                       pair.from.interpolatedWith (pair.to, p).getARGB())
                << pair.name << " at " << p;
}

TEST (DisplayColourMatchesJuce, FadesOfEveryColourTheDisplayFades)
{
    // Every tuning colour the ball and the texts can take, and the green of
    // the glow, faded by every hold and glow level.
    std::vector<juce::Colour> faded { EditorPalette::tuneGreen };
    for (const auto& pair : { displayBlends[0], displayBlends[1] })
        for (int step = 0; step <= 255; ++step)
            faded.push_back (pair.from.interpolatedWith (pair.to, (float) step / 255.0f));

    const auto fractions = unitFractions();

    for (const auto c : faded)
        for (const auto f : fractions)
        {
            ASSERT_EQ (ours (c).withMultipliedAlpha (f).argb, c.withMultipliedAlpha (f).getARGB()) << c.toString() << " x " << f;

            if (f <= 1.0f) // above, JUCE asserts
            {
                ASSERT_EQ (ours (c).withAlpha (f).argb, c.withAlpha (f).getARGB()) << c.toString() << " alpha " << f;
            }
        }
}

TEST (DisplayColourMatchesJuce, TranslucentAndRandomPairs)
{
    // Premultiplying, the two-channel tween and unpremultiplying, on colours
    // of every alpha, also those whose channels wrap within the tween.
    std::mt19937 random (28);
    std::uniform_int_distribution<juce::uint32> anyColour;
    std::uniform_real_distribution<float> anyProportion (-0.05f, 1.05f);

    for (int i = 0; i < 200000; ++i)
    {
        const juce::Colour a (anyColour (random)), b (anyColour (random));
        const auto p = anyProportion (random);
        ASSERT_EQ (ours (a).interpolatedWith (ours (b), p).argb, a.interpolatedWith (b, p).getARGB())
            << a.toString() << " to " << b.toString() << " at " << p;
    }

    for (int alpha = 0; alpha <= 255; ++alpha)
    {
        const auto a = EditorPalette::tuneAmber.withAlpha ((juce::uint8) alpha);
        const auto b = EditorPalette::screenBottomColour.withAlpha ((juce::uint8) (255 - alpha));
        ASSERT_EQ (ours (a).interpolatedWith (ours (b), 0.5f).argb, a.interpolatedWith (b, 0.5f).getARGB()) << alpha;
    }
}

TEST (DisplayColourMatchesJuce, ButtonLightingOverManyColours)
{
    // JUCE's default look lights a button by its saturation, then by black
    // or white drawn over it: through hue, saturation and brightness in
    // floats, and 8-bit overlay arithmetic.
    std::vector<juce::Colour> colours { EditorPalette::controlFaceColour, EditorPalette::titleColour,
                                        juce::Colours::black, juce::Colours::white, juce::Colour (0xff808080),
                                        juce::Colour (0x00000000), juce::Colour (0x80ff0000) };
    std::mt19937 random (2028);
    std::uniform_int_distribution<juce::uint32> anyColour;
    for (int i = 0; i < 50000; ++i)
        colours.emplace_back (anyColour (random));

    for (const auto c : colours)
    {
        ASSERT_EQ (ours (c).getPerceivedBrightness(), c.getPerceivedBrightness()) << c.toString();

        for (const auto amount : { 0.0f, 0.05f, 0.2f, 0.5f, 0.9f, 1.0f, 1.3f, 3.0f })
        {
            ASSERT_EQ (ours (c).withMultipliedSaturation (amount).argb, c.withMultipliedSaturation (amount).getARGB())
                << c.toString() << " saturation x " << amount;

            if (amount <= 1.0f)
            {
                ASSERT_EQ (ours (c).contrasting (amount).argb, c.contrasting (amount).getARGB())
                    << c.toString() << " contrasting " << amount;
            }
        }

        const juce::Colour over (anyColour (random));
        ASSERT_EQ (ours (c).overlaidWith (ours (over)).argb, c.overlaidWith (over).getARGB())
            << over.toString() << " over " << c.toString();
    }
}

//==============================================================================
TEST (DisplayTextMatchesJuce, OneDecimalOverTheFloats)
{
    const auto check = [] (float v) {
        ASSERT_EQ (DisplayModel::withOneDecimal (v), juce::String (v, 1).toStdString()) << std::hexfloat << v;
    };

    // A stride through every bit pattern: both signs, subnormals, huge
    // values, infinities and NaNs.
    for (std::uint64_t bits = 0; bits <= 0xffffffffu; bits += 2039)
    {
        float v;
        const auto pattern = (std::uint32_t) bits;
        std::memcpy (&v, &pattern, sizeof (v));
        check (v);
    }

    // Where one decimal rounds: each x.x5 the readouts can reach (cents and
    // hertz up to 5 kHz) and the floats on either side of it.
    for (int twentieth = -1100; twentieth <= 100000; twentieth += 1)
    {
        const auto edge = (float) twentieth / 20.0f;
        check (edge);
        check (std::nextafter (edge, -1.0e9f));
        check (std::nextafter (edge, 1.0e9f));
    }
}
