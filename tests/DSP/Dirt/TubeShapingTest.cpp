/*
 * Pins TubeShaping's knee and order-51 curve to tabulated values and sweeps the knee finely to
 * check that it is continuous and rising.
 */
#include "DSP/Dirt/TubeShaping.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct ShapeCase
{
    double input;
    double expected;
};

TEST (TubeShaping, KneeBendsOnlyThePositiveSideBetweenItsEnds)
{
    // Inputs up to 0.285 pass unchanged. Above that point the expected values grow more slowly
    // than the input, and 4 gives about 2.54.
    const ShapeCase cases[] = {
        { -1.0, -1.0 },
        { 0.0, 0.0 },
        { 0.285, 0.285 },
        { 1.5, 1.3228125 },
        { 2.715, 2.00625 },
        { 4.0, 2.5416666666666667 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (TubeShaping::knee (c.input), c.expected, 1e-12) << "a = " << c.input;
}

TEST (TubeShaping, KneeIsContinuousAndMonotonic)
{
    double previous = TubeShaping::knee (-0.5);
    for (double a = -0.5 + 1e-4; a < 5.0; a += 1e-4)
    {
        const double y = TubeShaping::knee (a);
        EXPECT_GT (y, previous) << "a = " << a;
        // Each 1e-4 step may rise by at most 1.01e-4, so the knee's slope stays under about 1.01
        // and it has no jumps.
        EXPECT_LT (y - previous, 1.01e-4) << "a = " << a;
        previous = y;
    }
}

TEST (TubeShaping, CurveOfOrder51)
{
    // 0.5 comes out 1.02 times larger, inputs from 2 - 1/51 upward hold at 2, and the negative
    // case expects tanh(-1.02).
    const ShapeCase cases[] = {
        { 0.5, 0.51 },
        { 50.0 / 51.0, 1.0 },
        { 2.0 - 1.0 / 51.0, 2.0 },
        { 3.0, 2.0 },
        { -1.0, std::tanh (-1.02) },
        { 0.0, 0.0 },
    };
    // The input is passed as a float, which is why the tolerance is looser than double precision.
    for (const auto& c : cases)
        EXPECT_NEAR (TubeShaping::curve ((float) c.input, 51.0f), c.expected, 2e-6) << "s = " << c.input;
}
} // namespace
