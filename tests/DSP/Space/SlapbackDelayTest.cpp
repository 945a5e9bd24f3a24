#include "DSP/Space/SlapbackDelay.h"

#include "support/AudioTestHelpers.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double fs = 48000.0;

void run (SlapbackDelay& slap, testsupport::Block& block)
{
    testsupport::RealtimeGuard guard;
    slap.process (block.channels(), block.numChannels(), block.numSamples());
}

// The Space time sets the left delay (0 to 100 ms), the spread makes the right one up to 10 %
// longer, and below a time of 20 the panner leans right by the difference.
TEST (SlapbackDelay, TimeAndSpreadSetTheDelaysAndThePan)
{
    struct Case
    {
        double time, spread;
        double leftMs, rightMs, panPercent;
    };
    const Case cases[] = {
        { 50.0, 100.0, 50.0, 55.0, 0.0 }, { 50.0, 50.0, 50.0, 52.5, 0.0 }, { 50.0, 0.0, 50.0, 50.0, 0.0 },
        { 100.0, 100.0, 100.0, 110.0, 0.0 }, { 20.0, 100.0, 20.0, 22.0, 0.0 }, { 10.0, 100.0, 10.0, 11.0, 10.0 },
        { 0.0, 100.0, 0.0, 0.0, 20.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "time " << c.time << " spread " << c.spread);
        SlapbackDelay slap;
        slap.setSpread (c.spread);
        slap.setIntensity (c.time);
        EXPECT_NEAR (slap.delayLeftMs.getTargetValue(), c.leftMs, 1e-12);
        EXPECT_NEAR (slap.delayRightMs.getTargetValue(), c.rightMs, 1e-12);
        EXPECT_NEAR (slap.panner.pan * 100.0, c.panPercent, 1e-12);
        // The near side keeps all of its own signal; the far side 1 - pan of it.
        EXPECT_EQ (slap.panner.rightGain.getTargetValue(), 1.0);
        EXPECT_NEAR (slap.panner.leftGain.getTargetValue(), 1.0 - c.panPercent / 100.0, 1e-12);
    }
}

// At time 50 and spread 100 an impulse comes back 50 ms late on the left and 55 ms late on the
// right. The feedback lies inside each line, before the shelf and the saturation: the second echo
// is half the first at feedback 0.5, and there is none at feedback 0.
TEST (SlapbackDelay, EchoesComeAtTheDelayTimesWithTheFeedbackInsideTheLines)
{
    for (const double feedback : { 0.0, 0.5 })
    {
        SCOPED_TRACE (feedback);
        SlapbackDelay slap;
        slap.setIntensity (50.0);
        slap.setSpread (100.0);
        slap.setFeedback (feedback);
        slap.prepare (fs, 2, 4096);

        const int n = (int) (0.2 * fs);
        testsupport::Block block (n);
        block.channel (0)[0] = block.channel (1)[0] = 1.0e-3; // small enough to pass the saturation linearly
        run (slap, block);

        const int left = (int) (0.050 * fs), right = (int) (0.055 * fs);
        EXPECT_EQ (testsupport::firstNonZero (block.channel (0), n), left);
        EXPECT_EQ (testsupport::firstNonZero (block.channel (1), n), right);
        EXPECT_NEAR (block.channel (0)[2 * left] / block.channel (0)[left], feedback, 1e-6);
        EXPECT_NEAR (block.channel (1)[2 * right] / block.channel (1)[right], feedback, 1e-6);
    }
}

// A value of 1 leaving the shelf (the shelf passes DC at unity) becomes 2 tanh(0.5) = 0.92423.
// From time 20 up the panner is centred and every output stays within 2, however loud the input.
// Below it the panner adds a share of the saturated left echo to the right, which takes the right
// side past the saturation's bound: at time 0 the right gets 1.2 times it and the left 0.8.
TEST (SlapbackDelay, SaturationBoundsTheEchoAndThePannerLeansRightBelowTime20)
{
    const double saturatedOne = 2.0 * std::tanh (0.5);
    EXPECT_NEAR (saturatedOne, 0.92423, 1e-5);

    struct Case
    {
        double time, leftShare, rightShare;
    };
    for (const auto& c : { Case { 20.0, 1.0, 1.0 }, Case { 60.0, 1.0, 1.0 }, Case { 0.0, 0.8, 1.2 } })
    {
        SCOPED_TRACE (c.time);
        SlapbackDelay slap;
        slap.setIntensity (c.time);
        slap.prepare (fs, 2, 4096);

        testsupport::Block ones ((int) fs);
        ones.fill (1.0);
        run (slap, ones);
        EXPECT_NEAR (ones.channel (0)[ones.numSamples() - 1], c.leftShare * saturatedOne, 1e-9);
        EXPECT_NEAR (ones.channel (1)[ones.numSamples() - 1], c.rightShare * saturatedOne, 1e-9);

        testsupport::Block loud ((int) fs);
        loud.fillNoise (30.0);
        slap.setFeedback (0.99);
        run (slap, loud);
        double peak = 0.0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < loud.numSamples(); ++i)
                peak = std::max (peak, std::abs (loud.channel (ch)[i]));
        if (c.time >= 20.0)
            EXPECT_LE (peak, 2.0);
        else
            EXPECT_GT (peak, 2.0);
    }
}

// A change of time glides both delays over 20 ms instead of jumping.
TEST (SlapbackDelay, DelayTimesGlideOver20Ms)
{
    SlapbackDelay slap;
    slap.setIntensity (50.0);
    slap.setSpread (100.0);
    slap.prepare (fs, 2, 4096);

    slap.setIntensity (60.0);
    testsupport::Block block ((int) (0.01 * fs));
    run (slap, block);
    EXPECT_NEAR (slap.delayLeft.getDelayMs(), 55.0, 1e-9) << "half way after 10 ms";
    EXPECT_NEAR (slap.delayRight.getDelayMs(), 60.5, 1e-9);
    run (slap, block);
    EXPECT_EQ (slap.delayLeft.getDelayMs(), 60.0);
    EXPECT_EQ (slap.delayRight.getDelayMs(), 66.0);
}
} // namespace
