#include "DSP/Common/Panner.h"

#include "support/AudioTestHelpers.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
void run (Panner& panner, testsupport::Block& block)
{
    testsupport::RealtimeGuard guard;
    panner.process (block.channels(), block.numChannels(), block.numSamples());
}

// A settled panner moves the far side's signal across: the near side keeps all of its own
// signal, the far side keeps 1 - |pan| of its own and hands the rest over.
TEST (Panner, SettledBalanceMovesTheFarSideAcross)
{
    struct Case
    {
        double percent;
        double leftFromLeft, leftFromRight, rightFromLeft, rightFromRight;
    };
    const Case cases[] = {
        { -100.0, 1.0, 1.0, 0.0, 0.0 }, // all of both on the left, the right silent
        { 100.0, 0.0, 0.0, 1.0, 1.0 },
        { -50.0, 1.0, 0.5, 0.0, 0.5 },
        { 25.0, 0.75, 0.0, 0.25, 1.0 },
    };
    const double xL = 0.3, xR = -0.7;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.percent);
        Panner panner;
        panner.setPanPct (c.percent); // before preparation: no ramp
        panner.prepare (48000.0, 2, 256);

        testsupport::Block block (256);
        juce::FloatVectorOperations::fill (block.channel (0), xL, 256);
        juce::FloatVectorOperations::fill (block.channel (1), xR, 256);
        run (panner, block);

        for (int i = 0; i < 256; ++i)
        {
            ASSERT_NEAR (block.channel (0)[i], c.leftFromLeft * xL + c.leftFromRight * xR, 1e-15) << i;
            ASSERT_NEAR (block.channel (1)[i], c.rightFromLeft * xL + c.rightFromRight * xR, 1e-15) << i;
        }
    }
}

TEST (Panner, CentredOrOneChannelBlocksPassBitForBit)
{
    struct Case
    {
        double percent;
        int channels;
    };
    for (const auto& c : { Case { 0.0, 2 }, Case { -100.0, 1 }, Case { 60.0, 1 } })
    {
        SCOPED_TRACE (testing::Message() << c.percent << " % on " << c.channels << " channel(s)");
        Panner panner;
        panner.setPanPct (c.percent);
        panner.prepare (44100.0, 2, 512);

        testsupport::Block block (512, c.channels);
        block.fillNoise (0.9);
        const juce::AudioBuffer<double> input (block.buffer);
        run (panner, block);

        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ (block.channel (ch)[i], input.getSample (ch, i)) << i;
    }
}

// A change ramps linearly over floor(0.02 * rate) samples and lands exactly on its target; back at
// the centre the panner is bit-transparent again.
TEST (Panner, ChangesRampOverTwentyMilliseconds)
{
    for (double rate : { 44100.0, 48000.0, 32000.0 })
    {
        SCOPED_TRACE (rate);
        const int steps = (int) std::floor (0.02 * rate);
        Panner panner;
        panner.setPanPct (0.0);
        panner.prepare (rate, 2, 512);
        panner.setPanPct (100.0);

        // A left-only input shows the left gain directly and its complement on the right.
        testsupport::Block block (steps + 100);
        juce::FloatVectorOperations::fill (block.channel (0), 1.0, block.numSamples());
        run (panner, block);

        for (int i = 0; i < steps; ++i)
        {
            const double expectedLeft = 1.0 - (i + 1.0) / steps;
            ASSERT_NEAR (block.channel (0)[i], expectedLeft, 1e-12) << i;
            ASSERT_NEAR (block.channel (1)[i], 1.0 - expectedLeft, 1e-12) << i;
        }
        EXPECT_GT (block.channel (0)[steps - 2], 0.0);
        for (int i = steps - 1; i < block.numSamples(); ++i)
        {
            ASSERT_EQ (block.channel (0)[i], 0.0) << i;
            ASSERT_EQ (block.channel (1)[i], 1.0) << i;
        }

        panner.setPanPct (0.0);
        testsupport::Block back (steps);
        back.fillNoise (0.5);
        run (panner, back);
        EXPECT_TRUE (panner.leftGain.getCurrentValue() == 1.0 && ! panner.isRamping());

        testsupport::Block after (256);
        after.fillNoise (0.5);
        const juce::AudioBuffer<double> input (after.buffer);
        run (panner, after);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ (after.channel (ch)[i], input.getSample (ch, i));
    }
}
} // namespace
