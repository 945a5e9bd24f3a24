/*
 * Tests the stereo safety limiter: it holds peaks to 1.0 at once with one gain for all channels,
 * releases over 100 ms, fades its limiting in and out over 500 ms, and turns non-finite samples
 * into silence. Each test calls prepare before process. settle runs five seconds of silence so the
 * fade-in is finished before the test starts. Every block goes through run, so process always runs
 * while a RealtimeGuard is alive. overDb reports the current gain reduction in decibels, and
 * blend.current reports how far limiting is faded in.
 */
#include "DSP/dsp_core/SafetyLimiter.h"

#include "support/AudioTestHelpers.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using Limiter = VazirEru::Compression::SafetyLimiterStereoMixable<100>;
using VazirEru::Smoothing::timeLawCoefficient;

// Every process call in this file goes through here, so every block is processed while a
// RealtimeGuard is in scope.
void run (Limiter& limiter, testsupport::Block& block)
{
    testsupport::RealtimeGuard guard;
    limiter.process (block.channels(), block.numChannels(), block.numSamples());
}

// Prepared at 44.1 kHz and run on five seconds of silence, so that the half-second fade-in after
// construction is complete.
void settle (Limiter& limiter, int numChannels = 2)
{
    limiter.prepare (44100.0, numChannels, 512);
    testsupport::Block silence (5 * 44100, numChannels);
    run (limiter, silence);
    // An ASSERT in a void helper only returns from settle, so a failure here is reported but the
    // calling test still goes on.
    ASSERT_EQ (limiter.blend.current, 1.0);
    ASSERT_EQ (limiter.overDb, 0.0);
}

TEST (SafetyLimiter, Defaults)
{
    Limiter limiter;
    EXPECT_TRUE (limiter.limitEnabled);
    EXPECT_EQ (limiter.floorDb, -96.0);
    EXPECT_EQ (limiter.floorGain, VazirEru::Utility::AMP_96_DB);
    EXPECT_EQ (limiter.attackCoef, 1.0);
    EXPECT_EQ (limiter.releaseMs, 100.0);
    // This equals timeLawCoefficient for 100 ms at 44.1 kHz: 4410 samples, giving 1 - exp(-4.605 /
    // 4410), the same value as the smoothing test table.
    EXPECT_EQ (limiter.releaseCoef, 0.0010436726815038488);
    EXPECT_EQ (limiter.blend.timeMs, 500.0);
    // The blend starts at zero, so a freshly built limiter barely limits.
    EXPECT_EQ (limiter.blend.current, 0.0);
}

TEST (SafetyLimiter, FadesInOverHalfASecondAfterConstruction)
{
    Limiter limiter;
    limiter.prepare (44100.0, 2, 512);
    // 22050 samples is exactly 0.5 s at 44.1 kHz, one full blend time.
    testsupport::Block block (22050);
    block.fill (2.0);
    run (limiter, block);
    EXPECT_GT (block.channel (0)[0], 1.99) << "barely limited at first";
    // After one blend time the remaining distance is exp(-4.605), about 0.01, so the blend stands
    // near 0.99.
    EXPECT_NEAR (limiter.blend.current, 0.99, 1.0e-3) << "99 % faded in after 500 ms";
}

TEST (SafetyLimiter, SettledHoldsOverTheCeilingToOneAtOnce)
{
    Limiter limiter;
    settle (limiter);

    testsupport::Block block (1);
    block.channel (0)[0] = 2.0;
    block.channel (1)[0] = -0.5;
    // Left at 2.0 needs a gain of 0.5. The same gain takes the right channel from -0.5 to -0.25,
    // and overDb becomes 20·log10(2), about 6.02 dB.
    run (limiter, block);
    EXPECT_NEAR (block.channel (0)[0], 1.0, 1.0e-12);
    EXPECT_NEAR (block.channel (1)[0], -0.25, 1.0e-12) << "one gain for both channels";
    EXPECT_NEAR (limiter.overDb, 20.0 * std::log10 (2.0), 1.0e-12);
}

TEST (SafetyLimiter, SettledPassesSignalBelowTheCeilingUnchanged)
{
    Limiter limiter;
    settle (limiter);

    testsupport::Block block (4410), input (4410);
    // A peak of 0.99 never reaches 1.0, so the output must match the input bit for bit (ASSERT_EQ,
    // not NEAR).
    block.fillSine (440.0, 44100.0, 0.99);
    input.fillSine (440.0, 44100.0, 0.99);
    run (limiter, block);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < block.numSamples(); ++i)
            ASSERT_EQ (block.channel (c)[i], input.channel (c)[i]);
}

TEST (SafetyLimiter, ReleasesOverOneHundredMilliseconds)
{
    Limiter limiter;
    settle (limiter);

    // One 2.0 spike, then 4410 samples (100 ms) at 0.5, which alone would need no reduction.
    testsupport::Block block (1 + 4410);
    block.fill (0.5);
    block.channel (0)[0] = block.channel (1)[0] = 2.0;
    run (limiter, block);

    // After 100 ms of quiet signal 1 % of the 6.02 dB reduction remains.
    const double remainingDb = 20.0 * std::log10 (2.0) * std::pow (1.0 - timeLawCoefficient (100.0, 44100.0), 4410);
    EXPECT_NEAR (remainingDb, 0.0602, 1.0e-3);
    // The last sample is therefore 0.5 × 10^(-0.0602/20), about 0.4965.
    EXPECT_NEAR (block.channel (0)[4410], 0.5 * std::pow (10.0, -remainingDb / 20.0), 1.0e-12);
}

TEST (SafetyLimiter, DisabledFadesLimitingOut)
{
    Limiter limiter;
    settle (limiter);
    // Turning limiting off fades the blend toward zero over the same 500 ms law.
    limiter.limitEnabled = false;

    testsupport::Block block (5 * 44100);
    block.fill (2.0);
    run (limiter, block);
    // Five seconds is ten blend times, so about exp(-46) of the blend remains and the 2.0 input
    // comes through almost untouched.
    EXPECT_LT (limiter.blend.current, 1.0e-9);
    EXPECT_NEAR (block.channel (0)[block.numSamples() - 1], 2.0, 1.0e-8);
}

TEST (SafetyLimiter, MonoBlockIsLimited)
{
    Limiter limiter;
    settle (limiter, 1);
    // One channel with one sample. The limiter was prepared for one channel to match.
    testsupport::Block block (1, 1);
    block.channel (0)[0] = -4.0;
    run (limiter, block);
    // Limiting acts on magnitude: -4.0 comes out at -1.0, with the sign kept.
    EXPECT_NEAR (block.channel (0)[0], -1.0, 1.0e-12);
}

TEST (SafetyLimiter, InitializeTakesTheRateAndKeepsTheBlend)
{
    Limiter limiter;
    settle (limiter);
    // Preparing again at a new rate recomputes both time-law coefficients but leaves blend.current
    // at 1.
    limiter.prepare (48000.0, 2, 512);
    EXPECT_DOUBLE_EQ (limiter.releaseCoef, timeLawCoefficient (100.0, 48000.0));
    EXPECT_DOUBLE_EQ (limiter.blend.coef, timeLawCoefficient (500.0, 48000.0));
    EXPECT_EQ (limiter.blend.current, 1.0) << "a new rate does not fade limiting in again";
}
} // namespace

namespace
{
// One non-finite sample reaches a settled limiter in the middle of a loud passage. It leaves as
// silence, and the limiter goes on limiting the finite samples around it, within the same block
// and for good.
TEST (SafetyLimiter, NonFiniteSampleLeavesAsSilenceAndDoesNotPoisonTheEnvelope)
{
    // Six fresh limiters in total: each of the three values on each of the two channels.
    const double cases[] = { std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN() };

    for (const double bad : cases)
    {
        for (int side = 0; side < 2; ++side)
        {
            SCOPED_TRACE (juce::String (bad) + " on channel " + juce::String (side));
            Limiter limiter;
            settle (limiter);

            testsupport::Block block (4410);
            block.fill (2.0);
            // The bad value sits at sample 100 of a block held at 2.0, so the samples both before
            // and after it need limiting.
            block.channel (side)[100] = bad;
            run (limiter, block);

            EXPECT_EQ (block.channel (side)[100], 0.0);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < block.numSamples(); ++i)
                {
                    ASSERT_TRUE (std::isfinite (block.channel (c)[i])) << "sample " << i;
                    if (i != 100 || c != side)
                    {
                        // Every other sample, the other channel at index 100 included, must come
                        // out at 1.0. The bad sample must neither add reduction nor leave the
                        // envelope stuck.
                        ASSERT_NEAR (block.channel (c)[i], 1.0, 1.0e-9) << "sample " << i;
                    }
                }
            EXPECT_TRUE (std::isfinite (limiter.overDb));
        }
    }
}

TEST (SafetyLimiter, PrepareStartsWithoutReduction)
{
    Limiter limiter;
    settle (limiter);
    testsupport::Block loud (1);
    loud.fill (4.0);
    // 4.0 needs 20·log10(4), about 12.04 dB, of reduction, hence the check above 12.
    run (limiter, loud);
    ASSERT_GT (limiter.overDb, 12.0);

    // prepare clears the reduction even though nothing quiet has been processed since.
    limiter.prepare (48000.0, 2, 512);
    EXPECT_EQ (limiter.overDb, 0.0);

    testsupport::Block quiet (1);
    quiet.fill (0.5);
    run (limiter, quiet);
    // With overDb back at 0, a 0.5 sample passes exactly; any leftover reduction would scale it
    // down.
    EXPECT_EQ (quiet.channel (0)[0], 0.5) << "no reduction left over from before";
}
} // namespace
