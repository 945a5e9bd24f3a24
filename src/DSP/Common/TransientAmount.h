#pragma once

#include "DSP/Common/PeakFollower.h"
#include "DSP/dsp_core/Utility.h"
#include "DSP/dsp_core/VectorMath.h"

#include <algorithm>
#include <cmath>

// How much a sample stands out from the recent level: its level in dB above the floor through a
// slow and a fast follower, their difference scaled by `range` dB and clamped to 0..1.
inline double transientFromLevel (double levelAboveFloor, PeakFollower& slow, PeakFollower& fast, double range) noexcept
{
    double slowLevel = levelAboveFloor, fastLevel = levelAboveFloor;
    slow.process (slowLevel);
    fast.process (fastLevel);
    return std::min (std::max (fastLevel - slowLevel, 0.0) / range, 1.0);
}

// The level above the floor of a magnitude whose natural logarithm is given.
inline double levelAboveFloor (double magnitude, double logMagnitude) noexcept
{
    using namespace VazirEru::Utility;
    return (magnitude >= AMP_96_DB ? logMagnitude * DB_PER_NEPER : LEVEL_FLOOR_DB) - LEVEL_FLOOR_DB;
}

// Both sides of a pair, their levels through one two-lane logarithm.
struct StereoTransient
{
    PeakFollower& slowL;
    PeakFollower& fastL;
    PeakFollower& slowR;
    PeakFollower& fastR;

    void amounts (double left, double right, double range, double& amountL, double& amountR) const noexcept
    {
        const double magnitudeL = std::abs (left), magnitudeR = std::abs (right);
        const __m128d logs = VazirEru::Utility::logPair (_mm_set_pd (magnitudeR, magnitudeL));
        amountL = transientFromLevel (levelAboveFloor (magnitudeL, _mm_cvtsd_f64 (logs)), slowL, fastL, range);
        amountR = transientFromLevel (levelAboveFloor (magnitudeR, _mm_cvtsd_f64 (_mm_unpackhi_pd (logs, logs))), slowR,
                                      fastR, range);
    }
};
