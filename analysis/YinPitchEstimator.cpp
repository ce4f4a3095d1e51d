#include "YinPitchEstimator.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double shortestPeriodDivisor = 1300.0;
    constexpr double longestPeriodDivisor = 55.0;
    constexpr float curvatureGuard = 1.0e-6f;
    constexpr float refinementFactor = 0.5f;

    /** The notes at the ends of the range are A1, whose frequency is the
        longest-period divisor, and E6, this many semitones above it; each is
        read across its whole width, up to half a semitone either way.
    */
    constexpr int semitonesFromA1ToE6 = 55;
    constexpr double centsEitherWayOfANote = 50.0;

    /** Past maxTau, noise can stop the curve's fall for a lag or two: the
        bottom of a dip is the lowest lag with none lower for this many cents
        of A1's period after it.
    */
    constexpr double bottomConfirmationCents = 10.0;

    /** A dip at the shortest end whose lags beside its three lowest still
        bend at least this share of the bend at its bottom is smooth, and its
        vertex is the parabola's alone; one that bends less is weighed
        towards a V, as far as one that is straight beside its bottom.
    */
    constexpr double smoothBendShare = 0.5;

    double centsToRatio (double cents) noexcept
    {
        return std::exp2 (cents / 1200.0);
    }

    /** The squared differences of the first pairs of samples a lag apart:
        single-precision squares summed in order in double.
    */
    double differenceOverPairs (const float* window, int lag, int pairs) noexcept
    {
        double sum = 0.0;

        for (int j = 0; j < pairs; ++j)
        {
            const float delta = window[j] - window[j + lag];
            const float square = delta * delta;
            sum += square;
        }

        return sum;
    }

    /** The difference at the lag just past the range. Its last pair would
        need the sample after the window, so that one pair is taken at lag
        maxTau instead: the step from d[maxTau] is then exactly the step of
        the W - 1 pairs that fit.
    */
    float differenceBeyondTheRange (const float* window, int maxTau) noexcept
    {
        const int pairs = YinPitchEstimator::windowLength - maxTau;
        double sum = differenceOverPairs (window, maxTau + 1, pairs - 1);

        const float lastDelta = window[pairs - 1] - window[pairs - 1 + maxTau];
        const float lastSquare = lastDelta * lastDelta;
        sum += lastSquare;

        return (float) sum;
    }

    /** The mean squared difference over every pair of samples a lag apart
        that the window holds: lags past maxTau hold fewer pairs than the
        curve's, so their sums are compared per pair.
    */
    double meanDifferenceOverTheWindow (const float* window, int lag) noexcept
    {
        // In four sums that do not wait on each other: a dip followed far
        // past maxTau takes a few dozen of these.
        const int pairs = YinPitchEstimator::windowLength - lag;
        double partial[4] = {};
        int j = 0;

        for (; j + 4 <= pairs; j += 4)
        {
            for (int k = 0; k < 4; ++k)
            {
                const float delta = window[j + k] - window[j + k + lag];
                const float square = delta * delta;
                partial[k] += square;
            }
        }

        for (; j < pairs; ++j)
        {
            const float delta = window[j] - window[j + lag];
            const float square = delta * delta;
            partial[0] += square;
        }

        return ((partial[0] + partial[1]) + (partial[2] + partial[3])) / pairs;
    }

    /** The vertex of the parabola through three values a lag apart, the
        middle one at the given lag, or that lag when they lie flat.
    */
    float parabolaVertex (int lag, double before, double at, double after) noexcept
    {
        const double den = (before - 2.0 * at) + after;

        if (! (den > (double) curvatureGuard))
            return (float) lag;

        return (float) ((double) lag + (double) refinementFactor * (before - after) / den);
    }
}

static_assert (YinPitchEstimator::periodCap <= YinPitchEstimator::windowLength / 2,
               "the fast form needs at least as many pairs as lags");

YinPitchEstimator::YinPitchEstimator (DifferenceForm formToUse)
    : form (formToUse)
{
}

YinPitchEstimator::PeriodRange YinPitchEstimator::periodRangeFor (double sampleRate) noexcept
{
    // Beyond this rate minTau passes the cap, and below 110 Hz maxTau is
    // under 2: neither leaves a period to try. Testing the rate first also
    // keeps NaN and huge values away from the integer conversions.
    constexpr double highestUsableRate = shortestPeriodDivisor * (periodCap + 1);

    if (! (sampleRate > 0.0 && sampleRate < highestUsableRate))
        return {};

    PeriodRange range;
    range.minTau = std::max (2, (int) (sampleRate / shortestPeriodDivisor));
    range.maxTau = std::min ((int) (sampleRate / longestPeriodDivisor), periodCap);

    if (! range.isValid())
        return {};

    return range;
}

float YinPitchEstimator::windowRms (const float* window) noexcept
{
    double sum = 0.0;

    for (int i = 0; i < windowLength; ++i)
    {
        const float square = window[i] * window[i];
        sum += square;
    }

    return (float) std::sqrt (sum / windowLength);
}

void YinPitchEstimator::computeDifference (const float* window, int maxTau, float* d) noexcept
{
    const int pairs = windowLength - maxTau;
    d[0] = 0.0f;

    for (int tau = 1; tau <= maxTau; ++tau)
        d[tau] = (float) differenceOverPairs (window, tau, pairs);

    d[maxTau + 1] = differenceBeyondTheRange (window, maxTau);
}

void YinPitchEstimator::normaliseDifference (const float* d, int longestLag, float* c) noexcept
{
    c[0] = 1.0f;
    double runningSum = 0.0;

    for (int tau = 1; tau <= longestLag; ++tau)
    {
        runningSum += d[tau];
        const float weighted = (float) tau * d[tau];
        c[tau] = runningSum > 0.0 ? (float) (weighted / runningSum) : 1.0f;
    }
}

int YinPitchEstimator::choosePeriod (const float* c, PeriodRange range) noexcept
{
    for (int tau = range.minTau; tau <= range.maxTau; ++tau)
    {
        if (c[tau] < absoluteThreshold)
        {
            while (tau + 1 <= range.maxTau && c[tau + 1] < c[tau])
                ++tau;

            return tau;
        }
    }

    int best = range.minTau;

    for (int tau = range.minTau + 1; tau <= range.maxTau; ++tau)
        if (c[tau] < c[best])
            best = tau;

    // Written so that a NaN minimum is rejected as well.
    return c[best] <= rejectionLevel ? best : 0;
}

float YinPitchEstimator::refinePeriod (const float* c, int period, PeriodRange range) noexcept
{
    const float s0 = c[period - 1];
    const float s1 = c[period];
    const float s2 = c[period + 1];
    const float den = (s0 - 2.0f * s1) + s2;
    const bool curved = std::abs (den) > curvatureGuard;

    if (range.minTau < period && period < range.maxTau)
        return curved ? (float) period + refinementFactor * (s0 - s2) / den : (float) period;

    // No test of whole lags can tell a dip just inside an end from one just
    // outside it, so the vertex decides: a period chosen at an end is
    // refined with the curve one lag beyond that end, and is a pitch only if
    // the vertex lies no more than one sample beyond the end.
    if (den > curvatureGuard)
    {
        const float vertex = (float) period + refinementFactor * (s0 - s2) / den;
        const bool nearEnough = (float) (range.minTau - 1) <= vertex && vertex <= (float) (range.maxTau + 1);
        return nearEnough ? vertex : 0.0f;
    }

    // Flat, or bending down: the dip lies beyond the end unless the curve
    // rises (or stays level) on both sides.
    return s0 >= s1 && s2 >= s1 ? (float) period : 0.0f;
}

int YinPitchEstimator::furthestBottomPastTheLongestEnd (double sampleRate) noexcept
{
    // The lag after it is looked at too, and the working arrays end at
    // periodCap + 1, so no lag past that is ever looked at.
    const double periodOfA1Flat = sampleRate / longestPeriodDivisor * centsToRatio (centsEitherWayOfANote);
    return (int) std::min (std::ceil (periodOfA1Flat), (double) periodCap);
}

int YinPitchEstimator::furthestBottomPastTheShortestEnd (double sampleRate, PeriodRange range) noexcept
{
    // At least a sample past the end, as before the whole width was read,
    // and never below lag 2, so that the lag before the bottom is lag 1.
    const double e6Hz = longestPeriodDivisor * centsToRatio (100.0 * semitonesFromA1ToE6);
    const double periodOfE6Sharp = sampleRate / (e6Hz * centsToRatio (centsEitherWayOfANote));
    return std::max (2, std::min ((int) std::floor (periodOfE6Sharp), range.minTau - 1));
}

float YinPitchEstimator::refineAtTheLongestEnd (const float* window, const float* c, PeriodRange range,
                                                double sampleRate) noexcept
{
    const int maxTau = range.maxTau;
    double at = meanDifferenceOverTheWindow (window, maxTau);
    double after = meanDifferenceOverTheWindow (window, maxTau + 1);

    // A dip whose bottom is maxTau, or inside it, is refined as any period
    // at the end.
    if (! (after < at))
        return deeperDipLiesBeyond (window, maxTau, range) ? 0.0f : refinePeriod (c, maxTau, range);

    // Otherwise the curve is followed down to the bottom of the dip, which
    // must lie no further than the lags A1's width reaches: a dip still
    // falling past them belongs to a lower note. The lags a little further
    // on are looked at to tell a bottom from a bump, never one past the
    // working arrays' last.
    const int furthest = furthestBottomPastTheLongestEnd (sampleRate);
    const double periodOfA1 = sampleRate / longestPeriodDivisor;
    const int confirmation = (int) std::ceil (periodOfA1 * (centsToRatio (bottomConfirmationCents) - 1.0));
    const int lastLag = std::min (furthest + confirmation, periodCap + 1);

    int bottom = maxTau + 1;
    double before = at;
    double lowest = after;
    after = meanDifferenceOverTheWindow (window, bottom + 1);
    double previous = lowest;

    for (int lag = bottom + 1; lag <= bottom + confirmation && lag <= lastLag; ++lag)
    {
        const double value = lag == bottom + 1 ? after : meanDifferenceOverTheWindow (window, lag);

        if (value < lowest)
        {
            if (lag > furthest)
                return 0.0f;

            bottom = lag;
            before = previous;
            lowest = value;
            after = meanDifferenceOverTheWindow (window, bottom + 1);
        }

        previous = value;
    }

    if (deeperDipLiesBeyond (window, bottom, range))
        return 0.0f;

    return parabolaVertex (bottom, before, lowest, after);
}

float YinPitchEstimator::refineAtTheShortestEnd (const float* c, PeriodRange range, double sampleRate) noexcept
{
    // The lags below minTau are already in the curve: it is followed down
    // to the bottom of the dip, no further than the lags E6's width reaches.
    const int furthest = furthestBottomPastTheShortestEnd (sampleRate, range);
    int bottom = range.minTau;

    while (bottom > furthest && c[bottom - 1] < c[bottom])
        --bottom;

    // Where minTau is already the furthest bottom (a range that starts at
    // lag 2), a dip falling below it is left to the rule of one sample.
    if (bottom == range.minTau && ! (c[bottom - 1] >= c[bottom]))
        return refinePeriod (c, bottom, range);

    if (c[bottom - 1] < c[bottom])
        return 0.0f;

    // A dip this short is a few tens of lags: a tone with jumps in it (a
    // sawtooth or square made sample by sample) gives a V there, not a
    // parabola, and the parabola through its three lowest lags lies up to a
    // twelfth of a lag off. How far the lags beside them still bend says
    // which it is, and the two vertices are weighed by it.
    const double before = c[bottom - 1], at = c[bottom], after = c[bottom + 1];
    const float parabola = parabolaVertex (bottom, before, at, after);

    if (bottom < 3 || bottom + 2 > range.maxTau + 1)
        return parabola;

    const double bend = (before - 2.0 * at) + after;
    const double bendBefore = (c[bottom - 2] - 2.0 * before) + at;
    const double bendAfter = (at - 2.0 * after) + c[bottom + 2];
    const double rise = std::max (before, after) - at;

    if (! (bend > (double) curvatureGuard && rise > 0.0))
        return parabola;

    // Two lines of equal and opposite slope through the three lags meet at
    // the V's vertex, within half a lag of the bottom.
    const double parabolaShare = std::clamp (std::min (bendBefore, bendAfter) / (smoothBendShare * bend), 0.0, 1.0);
    const double vee = (double) bottom + (before - after) / (2.0 * rise);
    return (float) (parabolaShare * (double) parabola + (1.0 - parabolaShare) * vee);
}

bool YinPitchEstimator::deeperDipLiesBeyond (const float* window, int period, PeriodRange range) noexcept
{
    // A shorter period's own double could lie among the lags tried, and a
    // tone whose period is that short has no dip beyond to mistake.
    if (4 * period <= 3 * range.maxTau)
        return false;

    // Summed here in both difference forms, so that both decide alike. A
    // period past maxTau has fewer pairs in the window.
    const int pairs = windowLength - std::max (period, range.maxTau);
    const double atPeriod = differenceOverPairs (window, period, pairs) / pairs;

    // Lags further out have fewer pairs in the window, so the mean of each
    // is compared; doubling steps find the dip wherever it lies, since it is
    // at least as wide as its distance from the period.
    for (int offset = 2; offset <= range.maxTau / 4; offset *= 2)
    {
        const int lag = range.maxTau + offset;
        const int pairsThatFit = windowLength - lag;
        const double beyond = differenceOverPairs (window, lag, pairsThatFit) / pairsThatFit;

        if (beyond < beyondDipDepth * atPeriod)
            return true;
    }

    return false;
}

float YinPitchEstimator::refineChosenPeriod (const float* window, int period, PeriodRange range,
                                             double sampleRate) const noexcept
{
    const float* c = normalised.data();

    // Where the cap shortens the range, the lags past it are not A1's, and
    // the end keeps its one sample.
    if (period == range.maxTau && range.maxTau < periodCap)
        return refineAtTheLongestEnd (window, c, range, sampleRate);

    // A dip that goes on deeper past the longest end is a tone below the
    // range, and the period chosen on its way down is not its pitch.
    if (deeperDipLiesBeyond (window, period, range))
        return 0.0f;

    if (period == range.minTau)
        return refineAtTheShortestEnd (c, range, sampleRate);

    return refinePeriod (c, period, range);
}

float YinPitchEstimator::estimate (const float* window, double sampleRate) noexcept
{
    const float rms = windowRms (window);

    if (rms < silenceGate)
        return 0.0f;

    // A sample that is not finite makes the RMS infinite or NaN, and one far
    // beyond any audio level would overflow the sums below: neither window
    // has a usable period. Written so that NaN is caught as well.
    if (! (rms <= loudnessCeiling))
        return 0.0f;

    const auto range = periodRangeFor (sampleRate);

    if (! range.isValid())
        return 0.0f;

    // Both forms write d[0..maxTau + 1] and the normalisation c[0..maxTau + 1],
    // and nothing past maxTau + 1 is read, so neither array needs clearing
    // first.
    if (form == DifferenceForm::fast)
        fastDifference.compute (window, range.maxTau, difference.data());
    else
        computeDifference (window, range.maxTau, difference.data());

    normaliseDifference (difference.data(), range.maxTau + 1, normalised.data());

    const int period = choosePeriod (normalised.data(), range);

    if (period == 0)
        return 0.0f;

    const float refined = refineChosenPeriod (window, period, range, sampleRate);

    if (! (refined > 0.0f))
        return 0.0f;

    const float frequency = (float) sampleRate / refined;

    // Sums that overflowed single precision can still slip through as an
    // infinite or NaN period; they must never reach the note arithmetic.
    return std::isfinite (frequency) && frequency > 0.0f ? frequency : 0.0f;
}
