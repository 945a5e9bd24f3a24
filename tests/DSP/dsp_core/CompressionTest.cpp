/*
 * Checks that init on the stereo compressor and gate recomputes attack, release, hold and the
 * parameter smoothers' coefficients from the new rate, while values already followed or smoothed
 * carry over. It also checks that the base detection, lookahead and gain-range hooks hand their
 * arguments back unchanged.
 */
#include "DSP/Common/GateStereo.h"
#include "DSP/dsp_core/Compression.h"

#include <gtest/gtest.h>

namespace
{
using VazirEru::Compression::CompressorStereo;
using VazirEru::Smoothing::timeLawCoefficient;

TEST (CompressorStereo, InitTakesTheRateForBallisticsAndSmoothers)
{
    CompressorStereo c;
    EXPECT_EQ (c.attackCoef, 1.0) << "0 ms attack is immediate";
    // Before any init the release already stands at 10 ms worked out for 44.1 kHz.
    EXPECT_DOUBLE_EQ (c.releaseCoef, timeLawCoefficient (10.0, 44100.0));

    // Set before init so the test can see that init takes up the new attack but leaves the
    // smoothed ratio where it is.
    c.attackMs = 5.0;
    c.ratioSmoother.current = 2.0;
    c.init (48000.0);
    EXPECT_EQ (c.sampleRate, 48000.0);
    EXPECT_DOUBLE_EQ (c.attackCoef, timeLawCoefficient (5.0, 48000.0));
    EXPECT_DOUBLE_EQ (c.releaseCoef, timeLawCoefficient (10.0, 48000.0));
    for (auto* s : { &c.ratioSmoother, &c.thresholdSmoother, &c.kneeSmoother })
    {
        EXPECT_EQ (s->sampleRate, 48000.0);
        EXPECT_DOUBLE_EQ (s->coef, timeLawCoefficient (20.0, 48000.0));
    }
    EXPECT_EQ (c.ratioSmoother.current, 2.0) << "smoothed values stay";
    EXPECT_EQ (c.ratioSmoother.previous, -2.0);
}

TEST (DynamicsHooks, BaseHooksLeaveValuesUnchanged)
{
    CompressorStereo compressor;
    GateStereo gate;
    CompressorStereo& c = compressor;
    GateStereo& g = gate;

    double l = 0.3, r = -0.7, gain = -4.5;
    c.processDetectionSignal (l, r);
    c.applyLookahead (l, r);
    c.limitGainRange (gain);
    g.processDetectionSignal (l, r);
    g.applyLookahead (l, r);
    EXPECT_EQ (l, 0.3);
    EXPECT_EQ (r, -0.7);
    EXPECT_EQ (gain, -4.5);
}

TEST (GateStereo, InitTakesTheRateForFollowerAndSmoothers)
{
    GateStereo gate;
    EXPECT_EQ (gate.follower.holdSamples, 2205) << "50 ms at 44.1 kHz";
    gate.follower.state = -40.0;
    gate.init (48000.0);
    // 50 ms of hold is 0.05 × 48000 = 2400 samples, against 2205 at 44.1 kHz.
    EXPECT_EQ (gate.follower.holdSamples, 2400);
    EXPECT_DOUBLE_EQ (gate.follower.attackCoef, timeLawCoefficient (1.5, 48000.0));
    EXPECT_DOUBLE_EQ (gate.follower.releaseCoef, timeLawCoefficient (10.0, 48000.0));
    EXPECT_EQ (gate.follower.state, -40.0);
    EXPECT_DOUBLE_EQ (gate.thresholdSmoother.coef, timeLawCoefficient (20.0, 48000.0));
    EXPECT_DOUBLE_EQ (gate.amountSmoother.coef, timeLawCoefficient (20.0, 48000.0));
}
} // namespace
