/*
 * Checks the saturator template: the curve selected by the type index, continuity and monotonicity
 * of the clipped polynomial, the static gains derived from the template's dB arguments, and the
 * idle state of a newly constructed instance.
 */
#include "DSP/Common/SaturatorBase.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using TapeSaturator = SaturatorBase<48, -20, 5, 5, 300>;
using RectifySaturator = SaturatorBase<32, -16, 5, 5, 0>;
using PhoneSaturator = SaturatorBase<36, -24, 5, 5, 0>;

double saturated (int type, double x)
{
    TapeSaturator s (type);
    s.saturate (x);
    return x;
}

TEST (SaturatorBase, Curves)
{
    struct Case
    {
        int type;
        double x, expected;
    };
    // Type 1 is 1.02 * (x - x^51 / 51) inside [-1, 1] and clipped outside. At x = 1 this is 1.02 *
    // 50 / 51 = 1, which is why the clip meets the curve without a step.
    const Case cases[] = {
        { 1, 0.5, (0.5 - std::pow (0.5, 51) / 51.0) * 1.02 },
        { 1, -0.5, -(0.5 - std::pow (0.5, 51) / 51.0) * 1.02 },
        { 1, 2.0, 1.0 },
        { 1, 1.0, 1.0 },
        { 1, -1.0, -1.0 },
        { 1, -7.0, -1.0 },
        { 1, 0.0, 0.0 },
        { 0, 0.5, std::tanh (0.5) },
        { 0, -3.0, std::tanh (-3.0) },
        { 2, 3.0, 3.0 },  // unknown curve: unchanged
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (saturated (c.type, c.x), c.expected) << "type " << c.type << " at " << c.x;

    EXPECT_NEAR (saturated (1, 0.5), 0.51, 1.0e-15);
}

TEST (SaturatorBase, PolynomialMeetsTheClipContinuously)
{
    EXPECT_NEAR (saturated (1, 1.0 - 1.0e-9), 1.0, 1.0e-6);
    EXPECT_NEAR (saturated (1, -1.0 + 1.0e-9), -1.0, 1.0e-6);
    // Monotonic up to the clip, so the curve never folds back.
    double last = saturated (1, 0.0);
    for (double x = 0.001; x < 1.0; x += 0.001)
    {
        const double y = saturated (1, x);
        ASSERT_GT (y, last) << x;
        last = y;
    }
}

TEST (SaturatorBase, GainsAtFullAndNoDrive)
{
    // preGain scales the first template argument in dB by the drive: full drive gives 48 dB, half
    // drive on the 32 dB variant gives 16 dB, and zero drive gives unity. trimGain at full drive
    // applies the second argument, so -20 dB gives 0.1.
    EXPECT_DOUBLE_EQ (TapeSaturator::preGain (1.0), std::pow (10.0, 48.0 / 20.0));
    EXPECT_DOUBLE_EQ (TapeSaturator::trimGain (1.0), 0.1);
    EXPECT_DOUBLE_EQ (RectifySaturator::preGain (0.5), std::pow (10.0, 16.0 / 20.0));
    EXPECT_DOUBLE_EQ (PhoneSaturator::trimGain (1.0), std::pow (10.0, -24.0 / 20.0));
    EXPECT_EQ (PhoneSaturator::preGain (0.0), 1.0);
    EXPECT_EQ (TapeSaturator::minReleaseUs, 300.0);
    EXPECT_EQ (RectifySaturator::maxReleaseMs, 5.0);
}

TEST (SaturatorBase, StartsDryWithTwentyMillisecondSmoothers)
{
    RectifySaturator s (RectifySaturator::clippedPolynomial);
    EXPECT_EQ (s.type, 1);
    EXPECT_EQ (s.drivePercent, 0.0);
    EXPECT_EQ (s.stageMix, 0.0);
    EXPECT_FALSE (s.flag);
    for (auto* smoother : { &s.driveSmoother, &s.mixSmoother })
    {
        EXPECT_EQ (smoother->timeMs, 20.0);
        EXPECT_EQ (smoother->current, 0.0);
        EXPECT_EQ (smoother->previous, 1.0);
        // The value equals 1 - exp(-4.605 / (0.02 * 44100)), the 20 ms formula evaluated at 44.1
        // kHz on an instance that was never prepared.
        EXPECT_DOUBLE_EQ (smoother->coef, 0.005207482243159367);
    }
}
} // namespace
