#pragma once

#include "DSP/dsp_core/Utility.h"

#include <cmath>

namespace VazirEru::ReverbAlgo
{
// The feedback gain of every reverb loop: a signal circulating through a loop of loopMs loses
// 60 dB in decayMs, 0.001^(loopMs / decayMs). A decay time of 0 means no recirculation at all.
inline double decayGain (double loopMs, double decayMs) noexcept
{
    return decayMs > 0.0 ? std::pow (0.001, loopMs / decayMs) : 0.0;
}

// The same law for loops that glide, where it is worked out per sample: the factor for one decay
// time, then exp (loopMs * factor) per loop (an exponential costs far less than a power; the two
// agree to the last bit or two).
inline double decayFactor (double decayMs) noexcept
{
    // ln (0.001); a decay time of 0 gives a factor whose gain is 0.
    constexpr double lnThousandth = -6.907755278982137;
    return decayMs > 0.0 ? lnThousandth / decayMs : -HUGE_VAL;
}

// The gains of n loops (n even) at a common scale of their delays, two at a time through the
// C library's two-lane exponential (SSE2, its variant picked at run time).
void decayGainsFor (const double* loopMs, double scale, double factor, double* gains, int n) noexcept;

// The room-size law of the reverbs: every delay scales by 0.2 at size 0, 1 at size 50 and 5 at
// size 100 (percent).
inline double sizeScale (double sizePercent) noexcept
{
    return 0.2 * std::pow (25.0, sizePercent / 100.0);
}

// Reverb tails decay exponentially into subnormal floats, where every operation costs many times
// a normal one and limit cycles can keep them there. Whatever a loop stores is set to 0 once it
// lies 600 dB down, so a decayed tail is exact silence and costs what a busy one does.
inline constexpr float tailFloor = 1.0e-30f;

template <typename T>
inline T flushTail (T x) noexcept
{
    // One test of the magnitude: a test per sign would branch on the signal's sign.
    return std::abs (x) < tailFloor ? T (0) : x;
}

// Zero for a double below the smallest normal double (2.22507e-308), where a decaying state
// would otherwise settle and keep costing subnormal arithmetic.
inline double flushSubnormal (double x) noexcept
{
    return std::abs (x) < 2.22507e-308 ? 0.0 : x;
}

// A double-precision value on its way into a loop's float storage: flushed first so that the
// conversion never yields a subnormal float, and held within the float-stage limit so that no
// wild input overflows the loop.
inline float tailToFloat (double x) noexcept
{
    return static_cast<float> (flushTail (Utility::limitForFloatStage (x)));
}
} // namespace VazirEru::ReverbAlgo
