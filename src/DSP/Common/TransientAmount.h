#pragma once

#include "DSP/Common/PeakFollower.h"
#include "DSP/dsp_core/Utility.h"

#include <algorithm>
#include <cmath>

// How much a sample stands out from the recent level: its level in dB above the floor through a
// slow and a fast follower, their difference scaled by `range` dB and clamped to 0..1.
inline double transientAmount (double x, PeakFollower& slow, PeakFollower& fast, double range) noexcept
{
    const double magnitude = std::abs (x);
    const double level = VazirEru::Utility::flooredLevelDb (magnitude) - VazirEru::Utility::LEVEL_FLOOR_DB;
    double slowLevel = level, fastLevel = level;
    slow.process (slowLevel);
    fast.process (fastLevel);
    return std::min (std::max (fastLevel - slowLevel, 0.0) / range, 1.0);
}
