#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

// The sine of every reverb oscillator, in single precision, for p in [-pi, pi): one parabola per
// half period, through 0 at 0 and +-pi with peaks of +-0.99481 at +-pi/2. A slow delay sweep needs
// no truer shape.
inline float fastSine (float p) noexcept
{
    const float x = std::abs (p);
    const float v = (1.312236f * x - 0.417698f * x * x) * 0.96525097f;
    return p < 0.0f ? -v : v;
}

// All bits set when x >= limit (limit above 0), else none. It compares the bit patterns, which
// order non-negative floats as their values and put every negative one below: the test cannot
// trap, so loops of oscillators wrap their phases in vectors without branches.
inline std::int32_t atLeastMask (float x, float limit) noexcept
{
    std::int32_t xBits, limitBits;
    std::memcpy (&xBits, &x, sizeof xBits);
    std::memcpy (&limitBits, &limit, sizeof limitBits);
    return -static_cast<std::int32_t> (xBits >= limitBits);
}

// `step` where the mask is set, else 0.
inline double maskedStep (double step, std::int32_t mask) noexcept
{
    std::int64_t bits;
    std::memcpy (&bits, &step, sizeof bits);
    bits &= static_cast<std::int64_t> (mask);
    std::memcpy (&step, &bits, sizeof step);
    return step;
}

inline float maskedStep (float step, std::int32_t mask) noexcept
{
    std::int32_t bits;
    std::memcpy (&bits, &step, sizeof bits);
    bits &= mask;
    std::memcpy (&step, &bits, sizeof step);
    return step;
}

// One step of a reverb oscillator's phase kept in [-pi, pi): a value at or past pi (3.14159265359;
// the first float there is 3.14159274) goes back one period, 6.28318530718, subtracted in double
// precision. Steps and offsets are below one period, so one correction is enough.
inline float wrapPhase (float phase) noexcept
{
    return static_cast<float> (phase - maskedStep (6.28318530718, atLeastMask (phase, 3.14159274f)));
}
