#include "DSP/Common/DynamicSmoother.h"
#include "DSP/Common/MixableEffectBase.h"
#include "DSP/Common/ModuleShell.h"
#include "DSP/Common/MultibandSplitter.h"
#include "DSP/Common/ToneFilter.h"
#include "DSP/Common/VolumeStereo.h"
#include "DSP/dsp_core/SafetyLimiter.h"
#include "support/AudioTestHelpers.h"
#include "support/CapturingLogger.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>

using testsupport::Block;

namespace
{
// Replaces the wet path with a constant and counts which paths ran, so the mix gains can be read
// straight off the output (dry input 0 gives out = g * wetValue).
class ProbeUnit : public MixableEffectBase
{
public:
    void initialize (double, int, int) override { ++initialised; }

    void processBuffer (double** ch, int numChannels, int numSamples) override
    {
        ++wetCalls;
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < numSamples; ++i)
                ch[c][i] = wetValue;
    }

    void processBufferDry (double** ch, int numChannels, int numSamples) override
    {
        ++dryCalls;
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < numSamples; ++i)
                ch[c][i] += dryOffset;
    }

    double wetValue = 1.0;
    double dryOffset = 0.0;
    int initialised = 0, wetCalls = 0, dryCalls = 0;
};

using testsupport::CapturingLogger;

constexpr double unitRate = 44100.0;
constexpr int rampSteps = 1543; // floor (0.035 * 44100)
} // namespace

TEST (MixableEffectBase, MetersTakeTheLargestMagnitudeOfEachChannel)
{
    struct Case
    {
        int numChannels;
        std::vector<double> left, right;
        float expectedL, expectedR;
    };
    const Case cases[] = {
        { 2, {}, {}, 0.0f, 0.0f },                                     // empty block
        { 2, { 0.25 }, { -0.5 }, 0.25f, 0.5f },                        // one sample
        { 1, { 0.1, 0.7, 0.3 }, {}, 0.7f, 0.7f },                      // mono mirrors channel 0
        { 2, { -0.9, -0.2, -0.4 }, { -0.3, -0.6, -0.1 }, 0.9f, 0.6f }, // all negative
        { 2, { 0.1, -1.0, 0.05 }, { -0.2, 0.3, -0.4 }, 1.0f, 0.4f },   // the larger swing is below zero
    };

    for (const auto& c : cases)
    {
        ProbeUnit unit;
        unit.meteringOn = true;
        unit.allocateBlockBuffers (2, 64); // ramp length 0: switching off settles at once
        unit.setIsPowered (false);

        const int n = (int) c.left.size();
        Block block (n, c.numChannels);
        for (int i = 0; i < n; ++i)
        {
            block.channel (0)[i] = c.left[(size_t) i];
            if (c.numChannels == 2)
                block.channel (1)[i] = c.right[(size_t) i];
        }
        unit.process (block.channels(), c.numChannels, n);

        EXPECT_EQ (unit.inL, c.expectedL);
        EXPECT_EQ (unit.inR, c.expectedR);
        EXPECT_EQ (unit.outL, c.expectedL); // settled off with a neutral dry path
        EXPECT_EQ (unit.outR, c.expectedR);
    }
}

TEST (MixableEffectBase, SwitchingOffRampsInDecibelsOverTheRampLength)
{
    ProbeUnit unit;
    unit.prepare (unitRate, 2, 4096);
    unit.setIsPowered (false);

    Block block (rampSteps);
    {
        testsupport::RealtimeGuard guard;
        unit.process (block.channels(), 2, rampSteps);
    }

    // Input 0 and wet 1: the output is the wet gain of each sample.
    for (int i : { 0, 1, 700, rampSteps - 2 })
    {
        const double expectedDb = -100.0 * (i + 1) / rampSteps;
        EXPECT_NEAR (block.channel (0)[i], std::pow (10.0, expectedDb / 20.0), 1e-12) << i;
    }
    EXPECT_EQ (block.channel (0)[rampSteps - 1], 0.0);
    EXPECT_EQ (unit.getCurrentLevelDb(), -100.0);

    // From the next block on only the dry path runs, on the block itself.
    const int wetBefore = unit.wetCalls;
    unit.dryOffset = 0.5;
    Block next (32);
    unit.process (next.channels(), 2, 32);
    EXPECT_EQ (unit.wetCalls, wetBefore);
    EXPECT_EQ (next.channel (1)[10], 0.5);
}

TEST (MixableEffectBase, MixZeroSettlesLikeOff)
{
    ProbeUnit unit;
    unit.prepare (unitRate, 2, 4096);
    unit.setMix (0.0);
    Block block (2048);
    unit.process (block.channels(), 2, 2048);
    const int wetBefore = unit.wetCalls;
    unit.process (block.channels(), 2, 16);
    EXPECT_EQ (unit.wetCalls, wetBefore);
}

TEST (MixableEffectBase, HalfMixIsAnEqualBlendOfWetAndDry)
{
    ProbeUnit unit;
    unit.allocateBlockBuffers (2, 256); // ramp length 0: the change applies at once
    unit.setMix (50.0);
    EXPECT_NEAR (unit.getLevelRamp().getTargetValue(), -6.0206, 1e-4);

    unit.wetValue = 1.0;
    Block block (8);
    block.fill (0.2);
    unit.process (block.channels(), 2, 8);
    EXPECT_NEAR (block.channel (0)[0], 0.5 * 1.0 + 0.5 * 0.2, 1e-12);
    EXPECT_NEAR (block.channel (1)[7], 0.6, 1e-12);
}

TEST (MixableEffectBase, RampRetargetingFollowsTheCurrentLevel)
{
    ProbeUnit unit;
    unit.prepare (unitRate, 2, 4096);
    unit.setIsPowered (false);
    Block block (500);
    unit.process (block.channels(), 2, 500);
    const double levelAfter500 = unit.getCurrentLevelDb();
    EXPECT_NEAR (levelAfter500, -100.0 * 500 / rampSteps, 1e-9);

    // The same state again leaves the ramp alone.
    unit.setIsPowered (false);
    unit.process (block.channels(), 2, 1);
    EXPECT_NEAR (unit.getCurrentLevelDb(), -100.0 * 501 / rampSteps, 1e-9);

    // A new target restarts from the present level over the full length.
    const double from = unit.getCurrentLevelDb();
    unit.setIsPowered (true);
    unit.process (block.channels(), 2, 1);
    EXPECT_NEAR (unit.getCurrentLevelDb(), from + (0.0 - from) / rampSteps, 1e-9);
}

TEST (MixableEffectBase, FullyWetAndSettledRunsOnlyTheWetPath)
{
    ProbeUnit unit;
    unit.prepare (unitRate, 2, 64); // the dry copy starts silent

    Block block (64);
    block.fill (0.3);
    {
        testsupport::RealtimeGuard guard;
        unit.process (block.channels(), 2, 64);
    }
    EXPECT_EQ (unit.dryCalls, 0);
    EXPECT_EQ (unit.getDryBuffer().getSample (0, 3), 0.0); // no dry copy was made
    EXPECT_EQ (block.channel (0)[5], 1.0);
}

TEST (MixableEffectBase, BlocksLongerThanPreparedAreSlicedWithoutAllocating)
{
    ProbeUnit sliced, whole;
    sliced.prepare (unitRate, 2, 512);
    whole.prepare (unitRate, 2, 5000);
    for (auto* u : { &sliced, &whole })
        u->setMix (30.0);

    // Stereo, then one channel: neither the slicing nor the change of channel count may
    // reallocate the dry copy.
    for (int numChannels : { 2, 1 })
    {
        Block a (5000, numChannels), b (5000, numChannels);
        a.fill (0.25);
        b.fill (0.25);
        {
            testsupport::RealtimeGuard guard;
            sliced.process (a.channels(), numChannels, 5000);
        }
        whole.process (b.channels(), numChannels, 5000);

        for (int i = 0; i < 5000; i += 37)
            ASSERT_DOUBLE_EQ (a.channel (numChannels - 1)[i], b.channel (numChannels - 1)[i])
                << numChannels << " @ " << i;
    }
}

TEST (MixableEffectBase, MixOutsideRangeIsReportedAndUsed)
{
    CapturingLogger log;
    ProbeUnit unit;
    unit.allocateBlockBuffers (2, 16);
    unit.setMix (150.0);
    EXPECT_TRUE (log.messages.joinIntoString ("\n").contains ("Assertion"));
    EXPECT_NEAR (unit.getLevelRamp().getTargetValue(), 20.0 * std::log10 (1.5), 1e-12);
}

// The buffers are sized before initialize runs, and no shared unit lets an owner skip that.
TEST (MixableEffectBase, PrepareSizesTheBuffersThenInitialisesOnce)
{
    static_assert (! testsupport::anyInitializeIsPublic<MixableEffectBase, MultibandSplitter, MultibandAlign,
                                                        ToneFilter, VolumeStereo, DynamicSmoother, ModuleShellBase,
                                                        VazirEru::Compression::SafetyLimiterStereoMixable<100>>);
    ProbeUnit unit;
    unit.prepare (unitRate, 2, 300);
    EXPECT_EQ (unit.initialised, 1);
    EXPECT_EQ (unit.getMaxBlockSize(), 300);
    EXPECT_EQ (unit.getDryBuffer().getNumSamples(), 300);
}

// A unit runs one stereo pair. Channels past the second are reported and left alone, whatever
// channel count it was prepared for, instead of overrunning the two-channel slice.
TEST (MixableEffectBase, ChannelsPastAPairAreReportedAndLeftUntouched)
{
    for (double mix : { 100.0, 50.0 })
    {
        CapturingLogger log;
        ProbeUnit unit;
        unit.allocateBlockBuffers (4, 64); // ramp length 0: the mix applies at once
        unit.setMix (mix);

        Block block (64, 4);
        block.fill (0.2);
        unit.process (block.channels(), 4, 64); // the report itself allocates: no realtime guard
        const double wet = mix / 100.0 * 1.0 + (1.0 - mix / 100.0) * 0.2;
        for (int c = 0; c < 4; ++c)
            for (int i : { 0, 63 })
                EXPECT_NEAR (block.channel (c)[i], c < 2 ? wet : 0.2, 1e-12) << mix << " ch " << c;
        EXPECT_TRUE (log.messages.joinIntoString ("\n").contains ("Assertion")) << mix;
    }
}
