/*
 * Tests the peak follower with hold. Init turns the millisecond settings into coefficients and a
 * hold length in samples, and it resets the hold bookkeeping but keeps the followed value. In
 * process, the follower rises by the attack coefficient, holds the peak for holdSamples, then
 * releases from the held value. A new rise during the hold ends it at once. A NaN input is
 * ignored, and the release settles on exact zero.
 */
#include "DSP/dsp_core/PeakFollowerWithHold.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
using VazirEru::Smoothing::PeakFollowerWithHold;
using VazirEru::Smoothing::timeLawCoefficient;

TEST (PeakFollowerWithHold, InitComputesBallisticsAndClearsTheHoldOnly)
{
    // Going by the expectations below, the first, third and fourth values act as a 0 ms attack, a
    // 250 ms release and a 10 ms hold: 10 ms at 44.1 kHz is 441 samples.
    PeakFollowerWithHold f { 0.0, 0.0, 250.0, 10.0 };
    f.state = 0.7;
    f.holding = true;
    f.holdCounter = 12;
    f.heldPeak = 0.9;
    f.direction = PeakFollowerWithHold::falling;

    f.init (44100.0);
    EXPECT_EQ (f.attackCoef, 1.0);
    EXPECT_DOUBLE_EQ (f.releaseCoef, timeLawCoefficient (250.0, 44100.0));
    EXPECT_EQ (f.holdSamples, 441);
    EXPECT_FALSE (f.holding);
    EXPECT_EQ (f.holdCounter, 0);
    EXPECT_EQ (f.heldPeak, 0.0);
    EXPECT_EQ (f.direction, PeakFollowerWithHold::none);
    EXPECT_EQ (f.state, 0.7) << "the value survives a new rate";

    f.init (0.0);
    EXPECT_EQ (f.releaseCoef, 1.0) << "no rate: immediate, not a division by zero";
    EXPECT_EQ (f.holdSamples, 0);
}

// A spike of 1 then silence, through a follower with attack coefficient 0.5, release 0.1 and a
// hold of 5 samples.
std::vector<double> spikeThenSilence (PeakFollowerWithHold& f, int numSamples)
{
    std::vector<double> out;
    for (int i = 0; i < numSamples; ++i)
    {
        double x = i == 0 ? 1.0 : 0.0;
        f.process (x);
        out.push_back (x);
    }
    return out;
}

PeakFollowerWithHold makeFollower()
{
    // The coefficients are set directly with no init, so no rate is involved.
    PeakFollowerWithHold f;
    f.attackCoef = 0.5;
    f.releaseCoef = 0.1;
    f.holdSamples = 5;
    return f;
}

TEST (PeakFollowerWithHold, SpikeRisesThenHoldsThenReleases)
{
    auto f = makeFollower();
    const auto out = spikeThenSilence (f, 9);

    EXPECT_EQ (out[0], 0.5) << "rises by the attack coefficient";
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ (out[(size_t) i], 0.5) << "held at sample " << i;
    // A release coefficient of 0.1 takes a tenth off each sample: 0.5 × 0.9 = 0.45.
    EXPECT_DOUBLE_EQ (out[6], 0.5 * 0.9) << "releases from the held value";
    EXPECT_DOUBLE_EQ (out[7], 0.5 * 0.9 * 0.9);
    EXPECT_FALSE (f.holding);
}

TEST (PeakFollowerWithHold, NewRiseDuringHoldReleasesAtOnce)
{
    auto f = makeFollower();
    f.releaseCoef = 0.9;  // fast fall, so a small input is a new rise within the hold
    spikeThenSilence (f, 3);
    ASSERT_TRUE (f.holding);
    ASSERT_LT (f.state, 0.2);

    // The state has fallen below 0.2 while 0.5 is held, so this input counts as a rise.
    double x = 0.2;
    f.process (x);
    EXPECT_EQ (x, 0.5) << "the held value comes out on the rise";
    EXPECT_FALSE (f.holding);
    EXPECT_EQ (f.holdCounter, 0);
    EXPECT_EQ (f.state, 0.5) << "the follower continues from the held value";
    EXPECT_EQ (f.heldPeak, f.resetValue);
}

TEST (PeakFollowerWithHold, HoldTracksALargerValueWithinIt)
{
    auto f = makeFollower();
    f.releaseCoef = 0.0;  // the state stays at the spike's value during the hold
    spikeThenSilence (f, 2);
    ASSERT_TRUE (f.holding);
    double x = 0.5;  // equal to the state: not a rise, so the hold goes on
    f.process (x);
    EXPECT_TRUE (f.holding);
    EXPECT_EQ (x, 0.5);
    // Two samples have passed inside the hold: the silent one and this one.
    EXPECT_EQ (f.holdCounter, 2);
}

TEST (PeakFollowerWithHold, NaNLeavesStateAndDirection)
{
    auto f = makeFollower();
    double x = 1.0;
    f.process (x);
    x = std::numeric_limits<double>::quiet_NaN();
    f.process (x);
    // The output is the unchanged state of 0.5.
    EXPECT_EQ (f.state, 0.5);
    EXPECT_EQ (f.direction, PeakFollowerWithHold::rising);
    EXPECT_EQ (x, 0.5);
}

TEST (PeakFollowerWithHold, ReleaseEndsOnZeroNotOnDenormals)
{
    auto f = makeFollower();
    // Halving each sample, 0.5 × 0.5^1194 would fall far below the smallest normal double. So only
    // a flush to zero passes the check.
    f.releaseCoef = 0.5;
    const auto out = spikeThenSilence (f, 1200);
    for (double v : out)
        ASSERT_TRUE (v == 0.0 || std::fpclassify (v) == FP_NORMAL);
    EXPECT_EQ (out.back(), 0.0);
}
} // namespace
