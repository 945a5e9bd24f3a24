#pragma once

#include "DSP/Common/PeakFollower.h"

// Time changes of a follower that keep the rate it was last initialised with (some units hold
// followers at a fixed rate whatever the device rate).
namespace FollowerTimes
{
inline void set (PeakFollower& f, double attackMs, double releaseMs) noexcept
{
    f.attackMs = attackMs;
    f.releaseMs = releaseMs;
    f.init (f.sampleRate);
}

inline void setAttack (PeakFollower& f, double ms) noexcept
{
    set (f, ms, f.releaseMs);
}

inline void setRelease (PeakFollower& f, double ms) noexcept
{
    set (f, f.attackMs, ms);
}
} // namespace FollowerTimes
