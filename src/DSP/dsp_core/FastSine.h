#pragma once

#include <cmath>

// The sine of every reverb oscillator, in single precision, for p in [-pi, pi): one parabola per
// half period, through 0 at 0 and +-pi with peaks of +-0.99481 at +-pi/2. A slow delay sweep needs
// no truer shape.
inline float fastSine (float p) noexcept
{
    const float x = std::abs (p);
    const float v = (1.312236f * x - 0.417698f * x * x) * 0.96525097f;
    return p < 0.0f ? -v : v;
}

// One step of a reverb oscillator's phase kept in [-pi, pi): a value at or past pi goes back one
// period. Steps and offsets are below one period, so one correction is enough.
inline float wrapPhase (float phase) noexcept
{
    return phase >= 3.14159265359 ? static_cast<float> (phase - 6.28318530718) : phase;
}
