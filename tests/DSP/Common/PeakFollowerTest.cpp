/*
 * Checks a peak follower one sample at a time. Each case loads mode, coefficients, state and
 * envelope straight into the public fields, calls process once on a value passed by reference, and
 * compares the written-back output with the new state. Further cases cover an unknown mode, how
 * init computes coefficients and how a long decay ends.
 */
#include "DSP/Common/PeakFollower.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
struct StepCase
{
    const char* what;
    int mode;
    double attack, release, state, envelope, input;
    double expectedState, expectedEnvelope;
};

TEST (PeakFollower, OneStepPerMode)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Worked through the first rows: mode 0 from state 0.2 toward input 1.0 with attack 0.5 gives
    // 0.2 + 0.5 * 0.8 = 0.6, and from 0.6 toward 0.1 with release 0.1 gives 0.6 - 0.1 * 0.5 =
    // 0.55. Modes 1 and 3 first jump or release the envelope, then move the state toward it by the
    // attack coefficient, e.g. 0 + 0.5 * 1.0 = 0.5.
    const StepCase cases[] = {
        { "0 rises by attack", 0, 0.5, 0.1, 0.2, 0.0, 1.0, 0.6, 0.0 },
        { "0 falls by release", 0, 0.5, 0.1, 0.6, 0.0, 0.1, 0.55, 0.0 },
        { "0 holds an equal input", 0, 0.5, 0.1, 0.3, 0.0, 0.3, 0.3, 0.0 },
        { "0 replaces NaN by the state", 0, 0.5, 0.1, 0.3, 0.0, nan, 0.3, 0.0 },
        { "1 rises instantly, smoothed by attack", 1, 0.5, 0.1, 0.0, 0.2, 1.0, 0.5, 1.0 },
        { "1 releases its envelope", 1, 1.0, 0.1, 0.0, 1.0, 0.0, 0.9, 0.9 },
        { "2 rises by attack", 2, 0.5, 0.1, 0.2, 0.0, 1.0, 0.6, 0.0 },
        { "2 decays to 0 on an equal input", 2, 0.5, 0.1, 0.5, 0.0, 0.5, 0.45, 0.0 },
        { "2 decays to 0, not to the input", 2, 0.5, 0.1, 0.5, 0.0, 0.4, 0.45, 0.0 },
        { "3 takes a new maximum", 3, 0.5, 0.1, 0.0, 0.2, 1.0, 0.5, 1.0 },
        { "3 decays its maximum", 3, 1.0, 0.1, 0.0, 1.0, 0.0, 0.9, 0.9 },
    };
    for (const auto& c : cases)
    {
        PeakFollower f;
        f.mode = c.mode;
        f.attackCoef = c.attack;
        f.releaseCoef = c.release;
        f.state = c.state;
        f.envelope = c.envelope;
        double x = c.input;
        f.process (x);
        EXPECT_DOUBLE_EQ (f.state, c.expectedState) << c.what;
        EXPECT_DOUBLE_EQ (x, c.expectedState) << c.what << ": the output is the state";
        EXPECT_DOUBLE_EQ (f.envelope, c.expectedEnvelope) << c.what;
    }
}

TEST (PeakFollower, UnknownModeLeavesInputAlone)
{
    PeakFollower f;
    f.mode = 4;
    f.state = 0.25;
    double x = 0.8;
    f.process (x);
    EXPECT_EQ (x, 0.8);
    EXPECT_EQ (f.state, 0.25);
}

TEST (PeakFollower, InitUsesTheObjectsTimeConstant)
{
    PeakFollower f { 44100.0, 0.0, 2.0 };
    f.k = -1.00239343;
    // init uses the rate it is given together with the k already stored in the object, so
    // overwriting k beforehand changes the release coefficient it computes.
    f.init (48000.0);
    EXPECT_EQ (f.sampleRate, 48000.0);
    EXPECT_EQ (f.attackCoef, 1.0) << "0 ms is immediate";
    EXPECT_DOUBLE_EQ (f.releaseCoef, 1.0 - std::exp (-1.00239343 / (2.0 * 0.001 * 48000.0)));
}

TEST (PeakFollower, DecaysEndOnZeroNotOnDenormals)
{
    for (int mode : { 0, 2, 3 })
    {
        PeakFollower f;
        f.mode = mode;
        // Attack 1.0 puts the state at 1 and release 0.5 halves it each step. The smallest normal
        // double is 2^-1022, so 1100 halvings would pass through subnormals unless the follower
        // sets such tiny values to zero.
        f.attackCoef = 1.0;
        f.releaseCoef = 0.5;
        double x = 1.0;
        f.process (x);
        for (int i = 0; i < 1100; ++i)
        {
            x = 0.0;
            f.process (x);
            ASSERT_TRUE (x == 0.0 || std::fpclassify (x) == FP_NORMAL) << "mode " << mode;
        }
        EXPECT_EQ (x, 0.0) << "mode " << mode;
    }
}
} // namespace
