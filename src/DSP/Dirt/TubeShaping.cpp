/*
 * Implements the knee and curve as stateless functions: knee in double precision, curve in single.
 * Each is continuous where its pieces meet.
 */
#include "DSP/Dirt/TubeShaping.h"

#include <cmath>

namespace TubeShaping
{
namespace
{
constexpr double kneeCentre = 1.5;
constexpr double kneeHalfWidth = 1.215;
constexpr double kneeBend = -0.5833333333333333; // 5/12 - 1: the fall of the slope over the knee
constexpr double kneeSpan = 4.86;                // 4 * kneeHalfWidth
constexpr double kneeTopSlope = 0.4166666666666667;
} // namespace

double knee (double a) noexcept
{
    if (a < 0.0)
        return a;

    const double t = a - kneeCentre;
    if (t < -kneeHalfWidth)
        return a;
    // At both ends of the bend the pieces agree: at t = -1.215, u = 0 returns a, and at t = +1.215
    // the bend and the line both give 2.00625.
    if (std::abs (t) <= kneeHalfWidth)
    {
        const double u = t + kneeHalfWidth;
        // For example, a = 1.5 gives u = 1.215, and the output is 1.5 - 1.476 * 0.5833 / 4.86,
        // about 1.323.
        return a + u * u * kneeBend / kneeSpan;
    }
    return t * kneeTopSlope + kneeCentre;
}

float curve (float s, float p) noexcept
{
    // With the default p = 51, k = 1.02, upper is about 1.980 and lower is about 0.980. At t = 0
    // the polynomial gives 1 = k * lower, and at t = (p - 1) / p it gives 2.
    const float k = p / (p - 1.0f);
    const float upper = 2.0f - 1.0f / p;
    const float lower = (p - 1.0f) / p;

    if (s > upper)
        return 2.0f;
    if (s >= lower)
    {
        const float t = s - (1.0f - 1.0f / p);
        return 1.0f + k * (t - std::pow (t, p) / p);
    }
    if (s >= 0.0f)
        return k * s;
    return std::tanh (k * s);
}
} // namespace TubeShaping
