#include "DSP/ReAmp/PhoneDist.h"

#include "support/AudioTestHelpers.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double phoneRate = 48000.0;

double dB (double gain)
{
    return 20.0 * std::log10 (gain);
}

// The drive maps onto the stage's mix, its amount and blend, and so onto the gains in front of
// and behind the curve: +34.2 dB and -22.8 dB at full drive.
TEST (PhoneDist, DriveMapsOntoMixAmountBlendAndGains)
{
    struct Case
    {
        double drive, mix, amount, blend, preDb, trimDb;
    };
    const Case cases[] {
        { 0.0, 0.0, 0.0, 0.0, 0.0, 0.0 },
        { 50.0, 81.2252396, 47.5, 0.6892024, 17.1, -11.4 },
        { 100.0, 100.0, 95.0, 0.9746794, 34.2, -22.8 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.drive);
        PhoneDist drive;
        drive.setIntensity (c.drive);
        EXPECT_NEAR (drive.getMix(), c.mix, 1e-6);
        EXPECT_NEAR (drive.saturator.drivePercent, c.amount, 1e-12);
        EXPECT_NEAR (drive.saturator.stageMix, c.blend, 1e-7);
        const double g = c.amount / 100.0;
        EXPECT_NEAR (dB (PhoneDist::Saturator::preGain (g)), c.preDb, 1e-9);
        EXPECT_NEAR (dB (PhoneDist::Saturator::trimGain (g)), c.trimDb, 1e-9);
    }
}

// A 1 kHz sine of this peak, the right side scaled by rightShare, through the stage at a drive.
testsupport::Block drive (double percent, double peak, double rightShare = 1.0)
{
    PhoneDist unit;
    unit.setIntensity (percent);
    unit.prepare (phoneRate, 2, 512);
    testsupport::Block block (24000);
    block.fillSine (1000.0, phoneRate, peak);
    juce::FloatVectorOperations::multiply (block.channel (1), rightShare, block.numSamples());
    for (int start = 0; start < block.numSamples(); start += 512)
    {
        double* channels[2] = { block.channel (0) + start, block.channel (1) + start };
        testsupport::RealtimeGuard guard;
        unit.process (channels, 2, std::min (512, block.numSamples() - start));
    }
    return block;
}

// Level of the settled second half of a channel against a sine of this peak, in dB.
double gainDb (testsupport::Block& block, int channel, double peak)
{
    const int half = block.numSamples() / 2;
    return dB (testsupport::rms (block.channel (channel) + half, half) / (peak / std::sqrt (2.0)));
}

// Full drive lifts a quiet signal (the curve is nearly straight there) and holds a loud one
// back, with one gain for both sides, so the balance between them stays. Drive 0 passes the
// block unchanged.
TEST (PhoneDist, FullDriveLiftsQuietAndHoldsBackLoudSignalsWithOneGainForBothSides)
{
    const double quiet = 0.001, loud = 0.5;
    auto quietOut = drive (100.0, quiet);
    auto loudOut = drive (100.0, loud, 0.25);
    const double quietDb = gainDb (quietOut, 0, quiet);
    const double loudDb = gainDb (loudOut, 0, loud);
    EXPECT_GT (quietDb, 6.0);
    EXPECT_LT (loudDb, quietDb - 15.0);
    EXPECT_NEAR (gainDb (loudOut, 1, loud) - loudDb, dB (0.25), 1e-6);

    auto untouched = drive (0.0, loud);
    testsupport::Block input (24000);
    input.fillSine (1000.0, phoneRate, loud);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < input.numSamples(); ++i)
            ASSERT_EQ (untouched.channel (c)[i], input.channel (c)[i]) << i;
}
} // namespace
