#include "DSP/dsp_core/DuckerStereo.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cmath>

namespace
{
using VazirEru::Compression::DuckerStereo;

constexpr double fs = 48000.0;
const double minus18dBFS = std::pow (10.0, -18.0 / 20.0);

// Runs n samples of a unit signal on both sides, keyed by a constant detection level; returns the
// gain applied to the last one.
double run (DuckerStereo& ducker, double detection, int n)
{
    double left = 1.0, right = 1.0;
    for (int i = 0; i < n; ++i)
    {
        left = right = 1.0;
        ducker.process (left, right, (i % 2 == 0 ? 1.0 : -1.0) * detection);
    }
    EXPECT_EQ (left, right);
    return left;
}

// At a -48 dB threshold a side chain at -18 dBFS (of either sign) is 30 dB over it: ratio 10
// takes 27 dB off. Once the side chain falls silent the attenuation is released by the
// follower's slow law: after the 90 ms release it is down to e^-1.0024 of itself.
TEST (DuckerStereo, TakesNineTenthsOfTheExcessOffAndReleasesSlowly)
{
    DuckerStereo ducker;
    ducker.thresholdDb = -48.0;
    ducker.init (fs);

    EXPECT_NEAR (20.0 * std::log10 (run (ducker, minus18dBFS, (int) fs)), -27.0, 1e-9);
    EXPECT_NEAR (ducker.gainDb, -27.0, 1e-9);

    const int releaseSamples = (int) (0.09 * fs);
    run (ducker, 0.0, releaseSamples);
    EXPECT_NEAR (ducker.gainDb, -27.0 * std::exp (-1.00239343), 1e-3);

    run (ducker, 0.0, (int) fs);
    EXPECT_GT (ducker.gainDb, -1e-3) << "recovered";
}

// At a 0 dB threshold nothing up to full scale is ducked: the signal passes bit for bit. From
// construction the ratio glides up from 1, so even a loud key does not duck at once.
TEST (DuckerStereo, NoDuckingBelowTheThresholdAndNoJumpAtTheStart)
{
    DuckerStereo ducker;
    ducker.init (fs);
    juce::Random random (3);
    for (int i = 0; i < 4800; ++i)
    {
        const double x = random.nextDouble() * 2.0 - 1.0, y = random.nextDouble() - 0.5;
        double left = x, right = y;
        ducker.process (left, right, random.nextDouble() * 2.0 - 1.0);
        ASSERT_EQ (left, x);
        ASSERT_EQ (right, y);
    }

    DuckerStereo fresh;
    fresh.thresholdDb = -48.0;
    fresh.init (fs);
    EXPECT_GT (run (fresh, 1.0, 1), 0.99) << "the ratio starts at 1: hardly any reduction yet";
    EXPECT_LT (run (fresh, 1.0, (int) (0.02 * fs)), 0.01) << "ducked once the ratio and threshold have glided";
}
} // namespace
