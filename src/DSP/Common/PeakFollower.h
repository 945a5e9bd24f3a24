#pragma once

#include "DSP/dsp_core/FilterMath.h"
#include "DSP/dsp_core/Smoothing.h"

#include <algorithm>

// A four-mode envelope follower, stepped one value at a time in place.
//
// Owners set the times, `mode` and `k`, then call init(rate) once the rate is known (or set the
// coefficients themselves). The record can be brace-initialised field by field, in order.
//
// Modes (a = attackCoef, r = releaseCoef, s = state):
//   0  follow: s moves towards x by a when x rises above s, by r when it falls below.
//   1  instant-rise peak envelope with release r, smoothed by a.
//   2  rise towards x by a, otherwise decay towards 0 (not towards x) by r.
//   3  decaying maximum (by r), smoothed by a.
struct PeakFollower
{
    // Computes both coefficients by the time law with `k` (1 for a time of 0); the state stays,
    // unless it is not finite.
    void init (double rate) noexcept;

    // The envelope carries on across a new rate, unless an infinite input has broken it: then it
    // would stay broken for good, and it starts again from silence. For owners that keep the
    // coefficients and prepare without init.
    void restartIfNotFinite() noexcept;

    // One step: x is replaced by the new state. Any other mode leaves x unchanged.
    void process (double& x) noexcept;

    double sampleRate = 44100.0;
    double attackMs = 0.0;
    double releaseMs = 0.0;
    double attackCoef = 1.0;
    double releaseCoef = 1.0;
    double state = 0.0;
    double k = VazirEru::Smoothing::defaultTimeConstant;
    int mode = 0;
    double envelope = 0.0;
};

// Inline: the followers run once per sample and channel in many units.
inline void PeakFollower::process (double& x) noexcept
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
