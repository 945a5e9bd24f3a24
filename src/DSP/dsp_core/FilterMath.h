#pragma once

#include <algorithm>

namespace VazirEru::FilterIIR
{
// 2 pi as every coefficient formula writes it: the rounding is part of the filters' sound, so it
// is not the full-precision constant.
constexpr double twoPi = 6.28318530718;

// Callers pass frequencies up to 20 kHz whatever the device rate; at 32 or 22.05 kHz those lie at
// or above Nyquist and would make the filters unstable. Every coefficient calculation limits its
// frequency here, which leaves 44.1 kHz and above untouched for the audible range.
constexpr double maxFrequencyRatio = 0.49;

inline double clampBelowNyquist (double freq, double sampleRate) noexcept
{
    return std::min (freq, maxFrequencyRatio * sampleRate);
}

// Denormal guard of the VazirEru filters.
constexpr double denormalThreshold = 2.22507e-308;

inline double flushDenormal (double y) noexcept
{
    return (y < denormalThreshold && y > -denormalThreshold) ? 0.0 : y;
}
} // namespace VazirEru::FilterIIR
