/*
 * Produces two channels of noise scaled by a followed signal level and by amount, each through its
 * own first-order low-pass. The constructor and prepare compute the filter coefficients; next runs
 * the follower, two random draws and both filters per call, keeping one past input and output per
 * channel.
 */
#include "DSP/Format/NoiseSource.h"

#include "DSP/Common/FollowerTimes.h"
#include "DSP/dsp_core/FilterMath.h"

#include <cmath>

namespace
{
// The follower's resting times; the Format noise control moves only the attack.
constexpr double defaultAttackMs = 10.0;
constexpr double defaultReleaseMs = 50.0;
} // namespace

NoiseSource::NoiseSource (double cutoffHz) : filterHz (cutoffHz)
{
    FollowerTimes::set (follower, defaultAttackMs, defaultReleaseMs);
    updateFilter();
}

void NoiseSource::prepare (double sampleRate) noexcept
{
    follower.init (sampleRate);
    filterRate = sampleRate;
    // Clears the filter memory so noise from the old rate does not carry over.
    x1L = y1L = x1R = y1R = 0.0;
    updateFilter();
}

void NoiseSource::restartIfNotFinite() noexcept
{
    follower.restartIfNotFinite();
    if (! std::isfinite (x1L + y1L + x1R + y1R))
        x1L = y1L = x1R = y1R = 0.0;
}

void NoiseSource::updateFilter() noexcept
{
    const double theta = VazirEru::FilterIIR::twoPi * VazirEru::FilterIIR::clampBelowNyquist (filterHz, filterRate) / filterRate;
    // DC gain is (b0 + b1) / (1 + a1) = (1 - g) / (1 - g), 1, whatever the cut-off.
    const double g = std::cos (theta) / (1.0 + std::sin (theta));
    b0 = b1 = (1.0 - g) / 2.0;
    a1 = -g;
}

void NoiseSource::setAttackMs (double ms) noexcept
{
    FollowerTimes::setAttack (follower, ms);
}

void NoiseSource::next (double level, double& left, double& right) noexcept
{
    double envelope = level;
    follower.process (envelope);

    const double r1 = random.nextFloat();
    const double r2 = random.nextFloat();
    const double a = envelope * amount;
    // 2r - 1 centres each draw on zero: a draw of 0.75 becomes 0.5 before scaling.
    const double nL = (2.0 * r1 - 1.0) * a;
    const double nR = (2.0 * r2 - 1.0) * a;

    // y[n] = b0 x[n] + b1 x[n-1] - a1 y[n-1], with memory updated right after.
    left = b0 * nL + b1 * x1L - a1 * y1L;
    x1L = nL;
    y1L = left;
    right = b0 * nR + b1 * x1R - a1 * y1R;
    x1R = nR;
    y1R = right;
}
