#include "DSP/Format/MPEGCombFilter.h"

#include "support/AudioTestHelpers.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
void runSine (MPEGCombFilter& comb, double freq, double rate, int numSamples, double amplitude = 0.5)
{
    testsupport::Block block (numSamples);
    block.fillSine (freq, rate, amplitude);
    comb.process (block.channels(), 2, numSamples);
}
} // namespace

TEST (MPEGCombFilter, IntensityMapsMixCutoffAndDelays)
{
    struct Case
    {
        double percent, mix, baseHz, lowMs, highMs;
    };
    for (const Case& c : { Case { 0.0, 0.0, 20000.0, 0.023, 6.0 }, Case { 25.0, 25.0, 15500.0, 1.51725, 7.5 },
                           Case { 100.0, 50.0, 2000.0, 6.0, 12.0 } })
    {
        MPEGCombFilter comb;
        comb.setIntensity (c.percent);
        EXPECT_DOUBLE_EQ (comb.intensity, c.percent / 100.0);
        EXPECT_NEAR (comb.getMix(), c.mix, 1e-12);
        EXPECT_NEAR (comb.lowpassBaseHz, c.baseHz, 1e-9);
        EXPECT_NEAR (comb.delayLowMs, c.lowMs, 1e-12);
        EXPECT_NEAR (comb.delayHighMs, c.highMs, 1e-12);
    }
}

TEST (MPEGCombFilter, NoiseMapsFeedbackAndOutputGain)
{
    MPEGCombFilter comb;
    comb.setNoise (0.0);
    EXPECT_DOUBLE_EQ (comb.combL1.getFeedback(), 0.60);
    EXPECT_DOUBLE_EQ (comb.outputVolume.gain, 1.0);
    EXPECT_DOUBLE_EQ (comb.noise.amount, 0.0);

    comb.setNoise (100.0);
    for (auto* line : { &comb.combL1, &comb.combR1, &comb.combL2, &comb.combR2 })
        EXPECT_DOUBLE_EQ (line->getFeedback(), 0.95);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (comb.outputVolume.gain), -16.0, 1e-12);
    EXPECT_DOUBLE_EQ (comb.noise.amount, 1.0);
}

TEST (MPEGCombFilter, LowpassStartsAt1kHzUntilTheFirstUpdate)
{
    MPEGCombFilter comb;
    comb.prepare (44100.0, 2, 4096);
    comb.setIntensity (0.0);
    EXPECT_EQ (comb.updateInterval, 44);
    runSine (comb, 440.0, 44100.0, 43);
    EXPECT_DOUBLE_EQ (comb.lowpass.getFreq(), 1000.0);
    runSine (comb, 440.0, 44100.0, 1);
    EXPECT_DOUBLE_EQ (comb.lowpass.getFreq(), 20000.0);
}

// A steady level carries no transient once the followers settle: the delays rest at their low
// value and the cut-off at its base. (A sine is not steady sample by sample: its zero crossings
// keep the fast follower above the slow one.)
TEST (MPEGCombFilter, SteadyLevelRestsAtTheLowDelayAndBaseCutoff)
{
    MPEGCombFilter comb;
    comb.prepare (44100.0, 2, 4096);
    comb.setIntensity (100.0);
    testsupport::Block block (4 * 44100);
    block.fill (0.5);
    comb.process (block.channels(), 2, block.numSamples());
    EXPECT_NEAR (comb.lowpass.getFreq(), 2000.0, 1e-6);
    EXPECT_NEAR (comb.combL1.getDelayMs(), 6.0, 1e-9);
    EXPECT_NEAR (comb.combL2.getDelayMs(), 6.0, 1e-9);
}

TEST (MPEGCombFilter, TransientsStretchDelaysAndOpenTheLowpass)
{
    MPEGCombFilter comb;
    comb.prepare (44100.0, 2, 4096);
    comb.setIntensity (100.0);
    runSine (comb, 440.0, 44100.0, 44100, 0.001); // quiet, settled
    runSine (comb, 440.0, 44100.0, 200, 0.9);     // sudden loud onset
    EXPECT_GT (comb.combL1.getDelayMs(), 9.0);
    EXPECT_GT (comb.lowpass.getFreq(), 10000.0);
}

// The cut-off reaches 20 kHz; at 32 kHz that lies above Nyquist and must be held below it.
TEST (MPEGCombFilter, StaysFiniteAt32kHzWithTheCutoffAboveNyquist)
{
    MPEGCombFilter comb;
    comb.prepare (32000.0, 2, 4096);
    comb.setIntensity (1.0); // mix above 0, base cut-off near 20 kHz
    comb.setNoise (100.0);
    testsupport::Block block (32000);
    block.fillSine (1000.0, 32000.0, 0.8);
    {
        testsupport::RealtimeGuard guard;
        comb.process (block.channels(), 2, 32000);
    }
    EXPECT_GT (comb.lowpass.getFreq(), 16000.0);
    EXPECT_TRUE (testsupport::allFinite (block.buffer));
    EXPECT_LT (testsupport::rms (block.channel (0) + 16000, 16000), 2.0);
}
