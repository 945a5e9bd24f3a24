#include "DSP/Reverb/BPBReverb.h"
#include "DSP/Reverb/ReverbTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using reverbtest::firstArrival;
using reverbtest::impulseResponse;

TEST (BPBReverb, CombFeedbackLosesSixtyDecibelsOverTheDecayAndZeroDecayGivesNone)
{
    struct Case
    {
        double decayMs, comb0, comb5;
    };
    for (const auto c : { Case { 1000.0, 0.7814478488541827, 0.7025868224350987 }, Case { 0.0, 0.0, 0.0 } })
    {
        BPBReverb spring;
        spring.decayMs = c.decayMs;
        spring.prepare (48000.0, 2, 4096);
        testsupport::Block block (1);
        testsupport::runInChunks (spring, block);
        EXPECT_NEAR (spring.combs[0].feedback, c.comb0, 1.0e-12) << c.decayMs;
        EXPECT_NEAR (spring.combs[5].feedback, c.comb5, 1.0e-12) << c.decayMs;
        EXPECT_DOUBLE_EQ (spring.combs[0].getDelayMs(), 35.7);
    }
}

TEST (BPBReverb, SizeGlidesTheCombDelaysToTheirScaledTables)
{
    BPBReverb spring;
    spring.prepare (48000.0, 2, 4096);
    spring.roomScale = VazirEru::ReverbAlgo::sizeScale (0.0);
    spring.needsUpdate = true;

    testsupport::Block block (96000);
    testsupport::runInChunks (spring, block);
    EXPECT_FALSE (spring.needsUpdate);
    for (size_t i = 0; i < BPBReverb::numCombs; ++i)
    {
        EXPECT_DOUBLE_EQ (spring.combs[i].getDelayMs(), BPBReverb::combSettings[i].delayMs * 0.2) << i;
        EXPECT_NEAR (spring.combs[i].feedback, std::pow (0.001, spring.combs[i].getDelayMs() / 1000.0), 1.0e-12);
    }
}

TEST (BPBReverb, DispersionCoefficientFollowsTheRateAndStaysStableAtLowRates)
{
    struct Case
    {
        double rate, coef;
    };
    const Case cases[] = { { 22050.0, -0.45766341649268616 }, { 44100.0, -0.6949124613321853 },
                           { 48000.0, -0.716589866095638 }, { 96000.0, -0.848436815395604 } };
    for (const auto& c : cases)
    {
        BPBReverb spring;
        spring.prepare (c.rate, 2, 4096);
        EXPECT_NEAR (spring.dispersionL[0].coef, c.coef, 1.0e-9) << c.rate;
        EXPECT_NEAR (spring.dispersionR[34].coef, c.coef, 1.0e-9) << c.rate;
    }

    StretchedAllPass stage;
    stage.freq = 20000.0;
    stage.prepare (22050.0);
    EXPECT_LT (std::abs (stage.coef), 1.0);
}

// Dispersion and diffusers pass part of an impulse at once; each comb repeats it after its delay
// and its detune (half its depth at the oscillator's start). The earliest combs are 0 on the left
// (35.7 ms + about 1.5 ms) and 3 on the right (32.9 ms + about 1.35 ms).
TEST (BPBReverb, ImpulseFirstArrivesAfterTheShortestCombOfEachSide)
{
    BPBReverb spring;
    spring.prepare (48000.0, 2, 4096);
    auto ir = impulseResponse (spring, 4800);
    EXPECT_NEAR (firstArrival (ir.channel (0), ir.numSamples()) / 48.0, 35.7 + 1.5, 0.1);
    EXPECT_NEAR (firstArrival (ir.channel (1), ir.numSamples()) / 48.0, 32.9 + 1.35, 0.1);
}
// With the detunes at depth 0 they pass the combs' delayed values straight on, and each side's
// output is the mean of its three combs times 1.5.
TEST (BPBReverb, OutputIsTheMeanOfEachSidesCombsTimesOneAndAHalf)
{
    BPBReverb spring;
    for (auto& d : spring.detunes)
        d.depthMs = 0.0;
    spring.prepare (48000.0, 2, 4096);
    reverbtest::fillWithNoise (spring);

    testsupport::Block one (1);
    for (int n = 0; n < 64; ++n)
    {
        // Every comb is longer than a sample, so what it will deliver is already in its line.
        double combs[6];
        for (size_t i = 0; i < 6; ++i)
            combs[i] = static_cast<float> (spring.combs[i].line.read (0.0));
        testsupport::runInChunks (spring, one);
        ASSERT_DOUBLE_EQ (one.channel (0)[0], (combs[0] + combs[1] + combs[2]) / 3.0 * 1.5) << n;
        ASSERT_DOUBLE_EQ (one.channel (1)[0], (combs[3] + combs[4] + combs[5]) / 3.0 * 1.5) << n;
        ASSERT_NE (combs[0], 0.0);
    }
}

TEST (BPBReverb, BuffersAt44100)
{
    BPBReverb spring;
    spring.prepare (44100.0, 2, 4096);
    for (const auto& comb : spring.combs)
        EXPECT_EQ (comb.line.length, 44100) << "one second";
    for (const auto& detune : spring.detunes)
        EXPECT_EQ (detune.length, 4410) << "100 ms";
    for (const auto& diffuser : spring.diffusers)
    {
        EXPECT_EQ (diffuser.line.length, 441) << "10 ms";
        EXPECT_EQ (diffuser.detune.length, 4410);
    }
}

// The spring runs its left and right chains side by side in SSE2 lanes: that must give, bit for
// bit, the two chains run unit by unit. The detunes sweep fast here so that they pass their
// troughs (below one sample of delay) within the run, and the host blocks do not line up with the
// detunes' runs of 64 planned steps.
TEST (BPBReverb, PairedChainsMatchTheScalarUnitsBitForBit)
{
    BPBReverb paired, scalar;
    for (auto* spring : { &paired, &scalar })
    {
        for (auto& d : spring->detunes)
            d.rateHz *= 60.0;
        spring->prepare (48000.0, 2, 4096);
    }

    const int length = 24000, hostBlock = 100;
    testsupport::Block block (length);
    juce::Random random (3);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            block.channel (c)[i] = i < 12000 ? random.nextDouble() - 0.5 : 0.0;
    std::vector<double> inputL (block.channel (0), block.channel (0) + length);
    std::vector<double> inputR (block.channel (1), block.channel (1) + length);
    for (int start = 0; start < length; start += hostBlock)
    {
        double* channels[2] = { block.channel (0) + start, block.channel (1) + start };
        paired.processBuffer (channels, 2, hostBlock);
    }

    // The first sample takes the pending update, which settles at once at the default size.
    double* first[2] = { inputL.data(), inputR.data() };
    scalar.processBuffer (first, 2, 1);
    for (int i = 1; i < length; ++i)
    {
        using VazirEru::ReverbAlgo::flushTail;
        double pair[2] = { flushTail (scalar.lowPass.processSample (0, scalar.highPass.processSample (0, inputL[(size_t) i]))),
                           flushTail (scalar.lowPass.processSample (1, scalar.highPass.processSample (1, inputR[(size_t) i]))) };
        for (size_t s = 0; s < BPBReverb::dispersionStages; ++s)
            StretchedAllPass::processPair (scalar.dispersionL[s], scalar.dispersionR[s], pair, 1);
        scalar.diffusers[0].process (pair[0]);
        scalar.diffusers[1].process (pair[0]);
        scalar.diffusers[2].process (pair[1]);
        scalar.diffusers[3].process (pair[1]);
        double sum[2] = { 0.0, 0.0 };
        for (size_t c = 0; c < BPBReverb::numCombs; ++c)
        {
            double x = pair[c / 3];
            scalar.combs[c].process (x);
            scalar.detunes[c].process (x);
            sum[c / 3] += x;
        }
        const double expectedL = sum[0] / 3.0 * BPBReverb::combScale;
        const double expectedR = sum[1] / 3.0 * BPBReverb::combScale;
        ASSERT_EQ (block.channel (0)[i], expectedL) << i;
        ASSERT_EQ (block.channel (1)[i], expectedR) << i;
    }
    ASSERT_EQ (block.channel (0)[0], inputL[0]);
}
} // namespace
