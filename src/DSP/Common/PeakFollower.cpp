/*
 * Derives the follower's coefficients from its times, rate and k, then restarts an envelope that
 * is no longer finite.
 */
#include "DSP/Common/PeakFollower.h"

#include <cmath>

void PeakFollower::init (double rate) noexcept
{
    sampleRate = rate;
    attackCoef = VazirEru::Smoothing::timeLawCoefficient (attackMs, rate, k);
    releaseCoef = VazirEru::Smoothing::timeLawCoefficient (releaseMs, rate, k);
    restartIfNotFinite();
}

void PeakFollower::restartIfNotFinite() noexcept
{
    // One test on the sum catches a NaN or an infinity in either value.
    if (! std::isfinite (state + envelope))
        state = envelope = 0.0;
}
