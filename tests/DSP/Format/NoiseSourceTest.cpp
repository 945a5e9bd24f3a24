/*
 * Checks NoiseSource's first-order low-pass coefficients and their recomputation in prepare. Also
 * checks stability when the cut-off lies above Nyquist, and that the output tracks the level given
 * to next, scaled by amount.
 */
#include "DSP/Format/NoiseSource.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (NoiseSource, FilterIsAFirstOrderLowPassAtItsRate)
{
    // The check runs before prepare, so the constructor alone must already set the coefficients
    // for 44.1 kHz.
    NoiseSource noise (7500.0);
    auto expectFilter = [&noise] (double rate) {
        // At 7500 Hz and 44.1 kHz, theta is about 1.069 rad and g about 0.257, so b0 is about
        // 0.372.
        const double theta = 6.28318530718 * 7500.0 / rate;
        const double g = std::cos (theta) / (1.0 + std::sin (theta));
        EXPECT_DOUBLE_EQ (noise.b0, (1.0 - g) / 2.0);
        EXPECT_DOUBLE_EQ (noise.b1, noise.b0);
        EXPECT_DOUBLE_EQ (noise.a1, -g);
    };
    expectFilter (44100.0);
    noise.prepare (48000.0);
    expectFilter (48000.0);
    EXPECT_DOUBLE_EQ (noise.follower.sampleRate, 48000.0);
}

// A cut-off above Nyquist (20 kHz at 32 kHz) would turn the filter's pole unstable.
TEST (NoiseSource, CutoffAboveNyquistStaysStable)
{
    // Here theta would be 2π·0.625, about 3.93 rad. Unlimited, g would be about -2.41, putting the
    // pole outside the unit circle.
    NoiseSource noise (20000.0);
    noise.prepare (32000.0);
    EXPECT_LT (std::abs (noise.a1), 1.0);
    noise.amount = 1.0;
    double peak = 0.0;
    for (int i = 0; i < 32000; ++i)
    {
        double l = 0.0, r = 0.0;
        noise.next (1.0, l, r);
        peak = std::max ({ peak, std::abs (l), std::abs (r) });
    }
    EXPECT_TRUE (std::isfinite (peak));
    EXPECT_LT (peak, 2.0);
}

TEST (NoiseSource, FollowsTheLevelScaledByAmount)
{
    auto noiseRms = [] (double amount, double level) {
        NoiseSource noise (7500.0);
        noise.prepare (44100.0);
        noise.amount = amount;
        double sum = 0.0;
        const int n = 44100;
        for (int i = 0; i < n; ++i)
        {
            double l = 0.0, r = 0.0;
            noise.next (level, l, r);
            sum += l * l + r * r;
        }
        // The RMS is taken over both channels, hence 2n samples.
        return std::sqrt (sum / (2 * n));
    };
    EXPECT_EQ (noiseRms (0.0, 0.5), 0.0);
    const double quiet = noiseRms (1.0, 0.1);
    const double loud = noiseRms (1.0, 0.4);
    EXPECT_GT (quiet, 0.01);
    // Four times the level gives about four times the RMS, so the noise scales linearly with the
    // level.
    EXPECT_NEAR (loud / quiet, 4.0, 0.4);
    EXPECT_LT (loud, 0.4);
}
