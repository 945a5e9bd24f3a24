/*
 * Tests the bitcrusher's magnitude quantiser and how one drive setting maps to mix, step count,
 * make-up gain and follower times. It also checks the steady-state level, the crush-gain smoothing
 * coefficient, and a full-drive block run under the realtime guard. The crushed helper applies
 * crushDifferenceDb as a plain gain without the smoother, so the quantiser expectations can be
 * checked directly.
 */
#include "DSP/Format/Bitcrusher.h"

#include "support/AudioTestHelpers.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The crushed sample that the unsmoothed crush gain gives: g * x.
double crushed (const Bitcrusher& unit, double x)
{
    // The magnitude picks the step and multiplying by x restores the sign. Differences at or below
    // -100 dB give a gain of 0.
    return juce::Decibels::decibelsToGain (unit.crushDifferenceDb (std::abs (x)), -100.0) * x;
}
} // namespace

TEST (Bitcrusher, QuantiserMovesMagnitudesUpToTheNextStep)
{
    Bitcrusher full;
    full.setDrive (100.0);
    EXPECT_DOUBLE_EQ (full.quantLevels, std::sqrt (2.0));
    EXPECT_NEAR (full.crushDifferenceDb (0.5), 3.0103, 1e-4);
    // Full drive leaves sqrt(2) levels: 0.5 is lifted by 3.0103 dB, a gain of sqrt(2), to 0.7071.
    EXPECT_NEAR (crushed (full, 0.5), 0.70710678, 1e-8);
    EXPECT_NEAR (crushed (full, -0.5), -0.70710678, 1e-8);

    Bitcrusher clean; // drive 0: 256 steps
    EXPECT_DOUBLE_EQ (clean.quantLevels, 256.0);
    EXPECT_NEAR (crushed (clean, 1.0 / 256.0), 2.0 / 256.0, 1e-15); // an exact step moves a whole step
    EXPECT_EQ (crushed (clean, 0.0), 0.0);
    // 1e-5 on an input of 1e-3 is a gain of 0.01.
    EXPECT_NEAR (crushed (clean, 1e-3), 1e-5, 1e-12); // below the first step: a residue at -100 dB
}

TEST (Bitcrusher, DriveMapsMixDepthMakeupAndFollowers)
{
    Bitcrusher unit;
    unit.prepare (44100.0, 2, 4096);
    unit.setDrive (25.0);
    EXPECT_DOUBLE_EQ (unit.getMix(), 50.0);
    // At drive 25 the depth term 0.25^0.3 is about 0.66, which gives about 2^3.05, or roughly 8.3
    // levels.
    EXPECT_DOUBLE_EQ (unit.quantLevels, std::pow (2.0, (16.0 - std::pow (0.25, 0.3) * 15.0) * 0.5));
    // Make-up is 10 dB times the squared drive share, 0.625 dB here.
    EXPECT_DOUBLE_EQ (unit.makeupVolume.gain, std::pow (10.0, 10.0 * 0.0625 / 20.0));
    EXPECT_DOUBLE_EQ (unit.slowFollowerL.attackMs, 5.0 + 345.0 * 0.25);
    EXPECT_DOUBLE_EQ (unit.slowFollowerR.releaseMs, 5.0 + 345.0 * 0.25);
    EXPECT_DOUBLE_EQ (unit.fastFollowerL.releaseMs, 350.0 - 345.0 * 0.25);
    // A coefficient of 1 makes the fast follower's attack instant.
    EXPECT_DOUBLE_EQ (unit.fastFollowerR.attackCoef, 1.0);
    // The release time of 263.75 ms is about 11631 samples at 44.1 kHz.
    EXPECT_DOUBLE_EQ (unit.fastFollowerR.releaseCoef,
                      1.0 - std::exp (-4.605 / ((350.0 - 345.0 * 0.25) * 0.001 * 44100.0)));
}

// The input stays on top of the crushed and clean shares, so a steady signal comes out about
// 8 dB louder before the make-up and trim: x + g * x + 0.5 * x with no transient.
TEST (Bitcrusher, SteadyInputAtDriveZeroIsAboutEightDbUp)
{
    Bitcrusher unit;
    unit.prepare (44100.0, 2, 4096);
    const double x = 0.3;
    double left = x, right = x;
    // Five seconds lets the followers and smoothers settle, so no transient remains.
    for (int i = 0; i < 5 * 44100; ++i)
    {
        left = right = x;
        unit.processSample (left, right);
    }
    const double g = std::abs (crushed (unit, x)) / x;
    EXPECT_NEAR (left, x + g * x + 0.5 * x, 1e-9);
    EXPECT_NEAR (right, left, 1e-12);
    // 8 dB is a factor of about 2.51, so g sits near 1 for 0.3 at 256 steps.
    EXPECT_NEAR (juce::Decibels::gainToDecibels (left / x), 8.0, 0.1);
}

TEST (Bitcrusher, SmoothingZeroAppliesCrushGainAtOnce)
{
    Bitcrusher unit;
    unit.prepare (44100.0, 2, 4096);
    unit.setSmoothingMs (0.0);
    EXPECT_DOUBLE_EQ (unit.crushSmoother[0].coef, 1.0);
    unit.setSmoothingMs (3.5);
    // 3.5 ms is about 154 samples. Index 1 is checked here and index 0 above, so setting the time
    // reaches both smoothers.
    EXPECT_DOUBLE_EQ (unit.crushSmoother[1].coef, 1.0 - std::exp (-4.605 / (3.5 * 0.001 * 44100.0)));
}

TEST (Bitcrusher, BlockRunsWithoutAllocatingAndStaysBounded)
{
    Bitcrusher unit;
    unit.prepare (48000.0, 2, 4096);
    unit.setDrive (100.0);
    unit.trimVolume.gain = std::pow (10.0, -21.0 / 20.0);
    unit.noise.amount = 1.0;
    testsupport::Block block (2048);
    block.fillSine (220.0, 48000.0, 0.5);
    {
        testsupport::RealtimeGuard guard;
        unit.process (block.channels(), 2, 2048);
    }
    EXPECT_TRUE (testsupport::allFinite (block.buffer));
    // The level is measured over the second half, after start-up.
    const double level = testsupport::rms (block.channel (0) + 1024, 1024);
    EXPECT_GT (level, 0.05);
    EXPECT_LT (level, 2.0);
}
