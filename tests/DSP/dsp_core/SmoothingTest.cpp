/*
 * Checks timeLawCoefficient and runs the same typed tests on two SmootherGeneric templates so that
 * both must behave alike. The coefficient is 1 - exp(k / (timeMs · rate / 1000)), or exactly 1
 * when the time or the rate is zero. init(rate) stores the rate, recomputes coef and sets previous
 * from current. step moves current toward a target by coef and lands exactly on it. setTimeMs
 * recomputes coef with the rate stored by init.
 */
#include "DSP/Common/SmootherGeneric.h"
#include "DSP/dsp_core/Smoothing.h"

#include <gtest/gtest.h>

namespace
{
using VazirEru::Smoothing::timeLawCoefficient;

struct CoefficientCase
{
    // k is the log of the fraction left after timeMs. -4.605 leaves about 1 %, which is why 20 ms
    // covers 99 % of a step.
    double timeMs, sampleRate, k, expected;
};

TEST (TimeLaw, CoefficientsFromTimeAndRate)
{
    // Worked case: 20 ms at 44.1 kHz is 882 samples, so the coefficient is 1 - exp(-4.605 / 882) ≈
    // 0.0052075.
    const CoefficientCase cases[] = {
        { 20.0, 44100.0, -4.605, 0.005207482243159367 },
        { 100.0, 44100.0, -4.605, 0.0010436726815038488 },
        { 0.0, 44100.0, -4.605, 1.0 },  // zero time: immediate
        { 250.0, 0.0, -4.605, 1.0 },    // no rate yet: immediate, never a division by zero
        { 12.0, 1000.0, -4.605, 1.0 - std::exp (-4.605 / 12.0) },
        { 2.0, 44100.0, -1.00239343, 1.0 - std::exp (-1.00239343 / 88.2) },  // per-object constant
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (timeLawCoefficient (c.timeMs, c.sampleRate, c.k), c.expected)
            << c.timeMs << " ms at " << c.sampleRate << " Hz";
}

template <typename Smoother>
class SmootherTwins : public ::testing::Test
{
};

using Twins = ::testing::Types<SmootherGeneric<double>, VazirEru::Smoothing::SmootherGeneric<double>>;
// Every TYPED_TEST below runs once for each of the two smoother types.
TYPED_TEST_SUITE (SmootherTwins, Twins);

TYPED_TEST (SmootherTwins, DefaultsAndInit)
{
    TypeParam s;
    EXPECT_EQ (s.sampleRate, 44100.0);
    EXPECT_EQ (s.timeMs, 500.0);
    EXPECT_EQ (s.coef, 1.0);
    EXPECT_EQ (s.current, 0.0);
    EXPECT_EQ (s.previous, -1.0);
    EXPECT_EQ (s.k, -4.605);

    s.timeMs = 20.0;
    s.init (44100.0);
    EXPECT_DOUBLE_EQ (s.coef, 0.005207482243159367);
    // init sets previous from current: 1 when current is zero, otherwise -current.
    EXPECT_EQ (s.previous, 1.0) << "a zero current value remembers 1";

    s.current = 0.7;
    s.init (48000.0);
    EXPECT_EQ (s.previous, -0.7) << "a non-zero current value remembers its negation";
    EXPECT_EQ (s.current, 0.7) << "init keeps the value";
    EXPECT_EQ (s.sampleRate, 48000.0);
}

TYPED_TEST (SmootherTwins, ZeroTimeReachesTargetInOneStep)
{
    const double starts[] = { 0.0, 0.1, -3.7, 1.0e6 };
    const double targets[] = { 0.3, 1.0, -0.2, 1.0e-9 };
    for (double start : starts)
        for (double target : targets)
        {
            // Brace order is { timeMs, current }. A zero time gives coef 1, so the first step must
            // reach any target, even from 1e6.
            TypeParam s { 0.0, start };
            s.init (44100.0);
            EXPECT_EQ (s.coef, 1.0);
            EXPECT_EQ (s.step (target), target) << start << " -> " << target;
            EXPECT_EQ (s.current, target);
        }
}

TYPED_TEST (SmootherTwins, ApproachLandsExactlyOnTarget)
{
    TypeParam s { 20.0, 1.0 };
    s.init (44100.0);

    const double target = 0.3;
    double last = s.current;
    int steps = 0;
    // The step cap keeps a smoother that never lands exactly from hanging the test.
    while (s.current != target && steps < 100000)
    {
        const double v = s.step (target);
        ASSERT_LE (v, last) << "monotonic approach from above";
        ASSERT_GE (v, target) << "never overshoots";
        last = v;
        ++steps;
    }
    EXPECT_EQ (s.current, target);
    // 882 steps is one 20 ms time, after which about 1 % of the distance remains, so landing
    // exactly takes more steps.
    EXPECT_GT (steps, 882) << "20 ms covers only 99 % of the step";
    EXPECT_LT (steps, 100000);

    // Once on the target it stays there.
    EXPECT_EQ (s.step (target), target);
}

TYPED_TEST (SmootherTwins, SetTimeRecomputesForStoredRate)
{
    TypeParam s { 500.0, 0.25 };
    s.init (48000.0);
    // The new time is turned into a coefficient with the 48 kHz rate stored by init. previous is
    // left as init set it.
    s.setTimeMs (20.0);
    EXPECT_DOUBLE_EQ (s.coef, timeLawCoefficient (20.0, 48000.0));
    EXPECT_EQ (s.previous, -0.25);
    s.setTimeMs (0.0);
    EXPECT_EQ (s.coef, 1.0);
}
} // namespace
