#include "DSP/Format/SampleAndHoldContinuous.h"

#include "support/AudioTestHelpers.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
std::vector<double> holdRamp (SampleAndHoldContinuous& unit, int count)
{
    std::vector<double> out;
    for (int i = 1; i <= count; ++i)
    {
        double x = i;
        unit.processSample (x);
        out.push_back (x);
    }
    return out;
}
} // namespace

TEST (SampleAndHoldContinuous, RatioOneFollowsInputFromTheThirdCall)
{
    SampleAndHoldContinuous unit;
    unit.prepare (44100.0, 2, 4096);
    EXPECT_DOUBLE_EQ (unit.ratio, 1.0);
    EXPECT_EQ (holdRamp (unit, 6), (std::vector<double> { 0, 0, 3, 4, 5, 6 }));
}

// At 2.5 samples per period the whole part is 2 and the fraction 0.5: a new value is taken at the
// 4th, 6th, 7th and 9th call, each the average of the current and the previous input. The noise
// must not reach the hold stage while its mix is 0, whatever its amount.
TEST (SampleAndHoldContinuous, FractionalRatioTakesAveragedValuesOnItsOwnSchedule)
{
    for (double noiseAmount : { 0.0, 1.0 })
    {
        SampleAndHoldContinuous unit;
        unit.prepare (44100.0, 2, 4096);
        unit.setRateHz (17640.0);
        unit.noise.amount = noiseAmount;
        ASSERT_DOUBLE_EQ (unit.ratio, 2.5);
        EXPECT_EQ (holdRamp (unit, 10), (std::vector<double> { 0, 0, 0, 3.5, 3.5, 5.5, 6.5, 6.5, 8.5, 8.5 }))
            << "noise amount " << noiseAmount;
    }
}

TEST (SampleAndHoldContinuous, GlideSlidesFromHeldValueTowardsInput)
{
    SampleAndHoldContinuous unit;
    unit.prepare (44100.0, 2, 4096);
    unit.setRateHz (11025.0); // four samples per period; values are taken at calls 6, 10, 14, 18
    unit.glide = 1.0;
    double x = 1.0;
    for (int i = 0; i < 18; ++i)
        unit.processSample (x = 1.0);
    EXPECT_DOUBLE_EQ (x, 1.0);

    // Three quarters into the period the output has slid three quarters of the way to the input.
    double y = 2.0;
    unit.processSample (y);
    EXPECT_DOUBLE_EQ (y, 1.75);
}

// The noise filter and follower keep their 44.1 kHz coefficients whatever the rate: that colour
// is part of the resample sound.
TEST (SampleAndHoldContinuous, NoiseFilterStaysAt44100)
{
    SampleAndHoldContinuous unit;
    unit.prepare (48000.0, 2, 4096);
    EXPECT_DOUBLE_EQ (unit.noise.b0, 0.8717750754523566);
    EXPECT_DOUBLE_EQ (unit.noise.b1, 0.8717750754523566);
    EXPECT_DOUBLE_EQ (unit.noise.a1, 0.7435501509047132);
    EXPECT_DOUBLE_EQ (unit.noise.follower.sampleRate, 44100.0);
    EXPECT_DOUBLE_EQ (unit.ratio, 48000.0 / 44100.0);
}

TEST (SampleAndHoldContinuous, ProcessesOneChannelWithoutAllocating)
{
    SampleAndHoldContinuous unit;
    unit.prepare (48000.0, 2, 4096);
    unit.setRateHz (2000.0);
    unit.noiseMix = 1.0;
    unit.noise.amount = 1.0;
    testsupport::Block block (512, 1);
    block.fillSine (440.0, 48000.0, 0.8);
    {
        testsupport::RealtimeGuard guard;
        unit.process (block.channels(), 1, 512);
    }
    EXPECT_TRUE (testsupport::allFinite (block.buffer));
    EXPECT_GT (testsupport::rms (block.channel (0), 512), 0.1);
}

// At sample rate 0 there is no hold period (ratio 0, or 0/0 with a hold rate of 0): the retake
// loop must not spin, and the input passes unchanged.
TEST (SampleAndHoldContinuous, NoHoldPeriodPassesTheInputWithoutSpinning)
{
    for (double holdHz : { 44100.0, 0.0 })
    {
        SampleAndHoldContinuous unit;
        unit.prepare (0.0, 1, 64);
        unit.setRateHz (holdHz);
        unit.glide = 0.5;
        unit.noiseMix = 1.0;
        EXPECT_EQ (holdRamp (unit, 6), (std::vector<double> { 1, 2, 3, 4, 5, 6 })) << holdHz;
    }
}
