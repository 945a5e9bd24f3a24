#include "DSP/Common/PeakFollower.h"

#include "DSP/dsp_core/FilterMath.h"

#include <algorithm>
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
    if (! std::isfinite (state + envelope))
        state = envelope = 0.0;
}

void PeakFollower::process (double& x) noexcept
{
    using VazirEru::FilterIIR::flushDenormal;
    const double a = attackCoef;
    const double r = releaseCoef;

    switch (mode)
    {
        case 0:
            if (x > state)
                state += (x - state) * a;
            else if (x < state)
                state += (x - state) * r;
            // Equal, or a NaN input: the state stands and is the output.
            break;

        case 1:
            envelope = flushDenormal (std::max (r * x + (1.0 - r) * envelope, x));
            state = a * envelope + (1.0 - a) * state;
            break;

        case 2:
            state = x > state ? state * (1.0 - a) + x * a : state * (1.0 - r);
            break;

        case 3:
            envelope = flushDenormal (std::max ((1.0 - r) * envelope, x));
            state = envelope * a + (1.0 - a) * state;
            break;

        default:
            return;
    }

    // Decays towards 0 would otherwise end in slow denormals.
    state = flushDenormal (state);
    x = state;
}
