/*
 * Checks a stereo volume stage whose gain field is followed by a one-pole smoother. The tests
 * cover its defaults, the glide after a gain change, the instant path when the smoothing time is
 * zero, and whether preparing again keeps the gain the smoother has already reached.
 */
#include "DSP/Common/VolumeStereo.h"

#include "support/AudioTestHelpers.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

namespace
{
TEST (VolumeStereo, StartsAtUnityWithTwentyMillisecondCoefficient)
{
    VolumeStereo v;
    EXPECT_EQ (v.gain, 1.0);
    EXPECT_EQ (v.smoother.current, 1.0);
    EXPECT_EQ (v.smoother.timeMs, 20.0);
    EXPECT_EQ (v.smoother.coef, 0.005207482243159367);
}

TEST (VolumeStereo, HalvingGlidesNinetyNinePercentInTwentyMilliseconds)
{
    VolumeStereo v;
    v.prepare (44100.0, 2, 512);
    v.gain = 0.5;

    testsupport::Block block (2000);
    block.fill (1.0);
    {
        testsupport::RealtimeGuard guard;
        v.process (block.channels(), 2, block.numSamples());
    }
    // Sample 881 carries the 882nd step: 1 - 0.5 * 0.99.
    EXPECT_NEAR (block.channel (0)[881], 0.505, 1.0e-5);
    // The glide is still moving at its 882nd step, and it has already left unity on the very first
    // sample.
    EXPECT_GT (block.channel (0)[880], block.channel (0)[881]);
    EXPECT_LT (block.channel (0)[0], 1.0);
    for (int i = 0; i < block.numSamples(); ++i)
        ASSERT_EQ (block.channel (0)[i], block.channel (1)[i]) << "one gain for both channels";
}

TEST (VolumeStereo, MonoBlockIsMultipliedOnce)
{
    VolumeStereo v;
    // With a smoothing time of zero the smoother jumps straight to the target, so every sample is
    // exactly 0.8 * 0.5 = 0.4.
    v.smoother.timeMs = 0.0;
    v.prepare (48000.0, 1, 64);
    v.gain = 0.5;

    testsupport::Block block (64, 1);
    block.fill (0.8);
    {
        testsupport::RealtimeGuard guard;
        v.process (block.channels(), 1, block.numSamples());
    }
    for (int i = 0; i < block.numSamples(); ++i)
        ASSERT_EQ (block.channel (0)[i], 0.4);
}

TEST (VolumeStereo, InitializeKeepsTheCurrentGain)
{
    VolumeStereo v;
    v.prepare (44100.0, 2, 256);
    v.gain = 0.0;
    testsupport::Block block (100);
    v.process (block.channels(), 2, block.numSamples());
    const double reached = v.smoother.current;
    ASSERT_LT (reached, 1.0);

    // Preparing again at 96 kHz recomputes only the coefficient, 1 - exp(-4.605 / 1920), and
    // leaves the smoother where the last block stopped, so a rate change does not make the level
    // jump.
    v.prepare (96000.0, 2, 256);
    EXPECT_EQ (v.smoother.current, reached);
    EXPECT_DOUBLE_EQ (v.smoother.coef, 1.0 - std::exp (-4.605 / (0.02 * 96000.0)));
}
} // namespace
