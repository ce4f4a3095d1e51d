#pragma once

#include "FastDifferenceFunction.h"

#include <array>

/** The YIN fundamental-frequency estimator over one 4096-sample window.

    Plain C++ without JUCE. The working arrays and the FFT's tables are made
    with the object, sized for the longest period ever tried, so an estimate
    never allocates and can run on the audio thread.
*/
class YinPitchEstimator
{
public:
    /** How the difference function is computed. Both give the same periods;
        the straightforward double loop is kept as the reference the fast
        form is checked and measured against.
    */
    enum class DifferenceForm
    {
        fast,           ///< energies from running sums, correlation by FFT
        straightforward ///< maxTau × (4096 - maxTau) squared differences
    };

    explicit YinPitchEstimator (DifferenceForm formToUse = DifferenceForm::fast);

    /** Both difference forms work on the same window. */
    static constexpr int windowLength = FastDifferenceFunction::windowLength;

    /** The longest period ever tried, in samples. */
    static constexpr int periodCap = 2048;

    /** A window whose RMS is strictly below this is silence. */
    static constexpr float silenceGate = 0.0012f;

    /** A window whose RMS is above this is not audio: its single-precision
        sums in the difference function could overflow.
    */
    static constexpr float loudnessCeiling = 1.0e15f;

    /** The first normalised difference strictly below this starts the walk. */
    static constexpr float absoluteThreshold = 0.14f;

    /** A fallback minimum strictly above this means no pitch. */
    static constexpr float rejectionLevel = 0.26f;

    /** A dip beyond the range below this share of the difference at the
        chosen period means the period is only its flank.
    */
    static constexpr double beyondDipDepth = 0.5;

    /** The candidate periods for one sample rate. */
    struct PeriodRange
    {
        int minTau = 0;
        int maxTau = 0;

        /** False for sample rates so low or so high (or not finite) that no
            period fits between the two ends.
        */
        bool isValid() const noexcept { return minTau >= 2 && minTau <= maxTau; }
    };

    /** minTau = max (2, rate / 1300) and maxTau = min (rate / 55, 2048), both
        truncated; an invalid range for rates where that leaves nothing.
    */
    static PeriodRange periodRangeFor (double sampleRate) noexcept;

    /** RMS of the window: single-precision squares summed in double. */
    static float windowRms (const float* window) noexcept;

    /** The straightforward difference function: for every lag 1..maxTau, the
        sum of squared differences over the first W = 4096 - maxTau samples;
        d[0] is set to 0. d[maxTau + 1], the lag just past the range that
        refines a period chosen at maxTau, sums the W - 1 pairs that fit in
        the window and takes the last pair at lag maxTau.

        @param difference  maxTau + 2 values, written
    */
    static void computeDifference (const float* window, int maxTau, float* difference) noexcept;

    /** Cumulative-mean-normalised difference of lags 1..longestLag, c[0] = 1. */
    static void normaliseDifference (const float* difference, int longestLag, float* normalised) noexcept;

    /** The chosen integer period, or 0 when the curve has no acceptable dip:
        the absolute threshold with a walk down to the local minimum, else the
        first global minimum if it is not above the rejection level.
    */
    static int choosePeriod (const float* normalised, PeriodRange range) noexcept;

    /** Parabolic refinement of the chosen period, or 0 when the curve's dip
        lies further out than one sample beyond an end of the range. Reads the
        normalised curve from minTau - 1 to maxTau + 1.
    */
    static float refinePeriod (const float* normalised, int period, PeriodRange range) noexcept;

    /** The furthest lag past maxTau that the bottom of a dip may lie at and
        still be read: the first whole lag at or past the period of A1 -50 ct,
        and never past periodCap.
    */
    static int furthestBottomPastTheLongestEnd (double sampleRate) noexcept;

    /** The furthest lag below minTau that the bottom of a dip may lie at and
        still be read: the last whole lag at or before the period of E6 +50
        ct, at least one lag below minTau and never below 2.
    */
    static int furthestBottomPastTheShortestEnd (double sampleRate, PeriodRange range) noexcept;

    /** The refined period of a dip chosen at maxTau, or 0. Where the mean
        squared difference over the window still falls from maxTau to the
        lag after it, the dip is followed down, past the range, to its bottom
        (the lowest lag with none lower for ten cents of A1's period after
        it) and refined from the three lags around it, all summed directly
        from the window in either difference form; a dip whose bottom lies
        past the furthest bottom, or with a deeper one beyond it, is no
        pitch. Otherwise the period is refined on the curve as refinePeriod
        does. Reads lags up to ten cents past the furthest bottom, never past
        periodCap + 1.
    */
    static float refineAtTheLongestEnd (const float* window, const float* normalised, PeriodRange range,
                                        double sampleRate) noexcept;

    /** The refined period of a dip chosen at minTau, or 0: the normalised
        curve is followed down below minTau to the bottom of the dip (which
        may be minTau itself), and a dip still falling at the furthest bottom
        is no pitch. The vertex is taken from the three lags around the
        bottom, the parabola's weighed against a V's by how much the lags
        beside them still bend. Where minTau is the furthest bottom and the
        curve falls below it, the period is refined as refinePeriod does.
    */
    static float refineAtTheShortestEnd (const float* normalised, PeriodRange range, double sampleRate) noexcept;

    /** True when a period chosen in the last quarter of the range sits on
        the flank of a dip beyond it: the mean squared difference at one of
        the lags maxTau + 2, + 4, + 8 ... up to a quarter of maxTau beyond,
        over the pairs that fit, is below half the one at the period (over
        the pairs of the curve, or those that fit for a period past maxTau).
    */
    static bool deeperDipLiesBeyond (const float* window, int period, PeriodRange range) noexcept;

    /** The fundamental frequency of the window in hertz, or 0 for silence, no
        acceptable period, an unusable sample rate or a window that holds
        values that are not finite.

        @param window      4096 samples, the oldest first
        @param sampleRate  the rate the window was captured at
    */
    float estimate (const float* window, double sampleRate) noexcept;

private:
    /** The chosen period refined, or 0 when it is no pitch. */
    float refineChosenPeriod (const float* window, int period, PeriodRange range, double sampleRate) const noexcept;

    DifferenceForm form;
    FastDifferenceFunction fastDifference;
    // Lags 0..maxTau and the one just past the range.
    std::array<float, periodCap + 2> difference {};
    std::array<float, periodCap + 2> normalised {};
};
