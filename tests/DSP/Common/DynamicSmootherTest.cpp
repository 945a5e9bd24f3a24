/*
 * Checks a smoother that cuts highs by their own loudness. A high-pass detector hears the signal,
 * an envelope follower smooths its level, and a high shelf at 1 kHz cuts by depthDb times that
 * envelope. The tests check its defaults and what prepare sets, the gain it settles at for loud
 * high and low sines, that the depth scales the cut, that a mono block matches its stereo twin,
 * and that chunked block processing equals a per-sample reference.
 */
#include "DSP/Common/DynamicSmoother.h"

#include "support/AudioTestHelpers.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using VazirEru::Smoothing::timeLawCoefficient;

TEST (DynamicSmoother, DefaultsAndInitialize)
{
    DynamicSmoother s;
    EXPECT_EQ (s.depthDb, -13.0);
    EXPECT_EQ (s.detector.getType(), VazirEru::FilterIIR::lrHighPass);
    EXPECT_EQ (s.detector.getFreq(), 1000.0);
    EXPECT_EQ (s.detector.getOrder(), 3);
    EXPECT_EQ (s.shelf.getType(), VazirEru::FilterIIR::highShelf);
    EXPECT_EQ (s.shelf.getFreq(), 1000.0);
    EXPECT_EQ (s.shelf.getQ(), 0.5);
    EXPECT_EQ (s.shelf.getGainDb(), 0.0);

    s.prepare (44100.0, 2, 512);
    EXPECT_EQ (s.follower.attackCoef, 1.0);
    EXPECT_DOUBLE_EQ (s.follower.releaseCoef, timeLawCoefficient (250.0, 44100.0));
    // 441 samples is 10 ms at 44.1 kHz.
    EXPECT_EQ (s.follower.holdSamples, 441);
    EXPECT_EQ (s.detector.getSampleRate(), 44100.0);
    EXPECT_EQ (s.shelf.getSampleRate(), 44100.0);
}

// Runs one second of a full-scale sine through a fresh unit and returns the output level of its
// last 100 ms in dB relative to the input.
double settledGainDb (DynamicSmoother& s, double freq)
{
    const double rate = 44100.0;
    s.prepare (rate, 2, 512);
    // The block is processed in place, so an identical untouched sine is kept as the reference
    // level.
    testsupport::Block block (44100);
    block.fillSine (freq, rate);
    testsupport::Block input (44100);
    input.fillSine (freq, rate);
    {
        testsupport::RealtimeGuard guard;
        s.process (block.channels(), 2, block.numSamples());
    }
    EXPECT_TRUE (testsupport::allFinite (block.buffer));
    // The tail is the last 4410 samples (39690 to 44099), where the follower has settled.
    const int tail = 4410, start = 44100 - tail;
    return 20.0 * std::log10 (testsupport::rms (block.channel (0) + start, tail)
                              / testsupport::rms (input.channel (0) + start, tail));
}

TEST (DynamicSmoother, CutsHarshSineTowardsDepth)
{
    DynamicSmoother s;
    const double gainDb = settledGainDb (s, 5000.0);
    // The shelf gain is depthDb times the envelope, so -12.5 dB with a depth of -13 needs an
    // envelope above about 0.96.
    EXPECT_LT (s.shelf.getGainDb(), -12.5) << "envelope near 1: shelf near -13 dB";
    EXPECT_GE (s.shelf.getGainDb(), -13.0);
    // The measured cut at 5 kHz need not equal the shelf's own gain, so the range is wider than
    // the shelf bound.
    EXPECT_LT (gainDb, -11.0);
    EXPECT_GT (gainDb, -13.5);
}

TEST (DynamicSmoother, LeavesLowSineNearUnity)
{
    DynamicSmoother s;
    const double gainDb = settledGainDb (s, 100.0);
    EXPECT_GT (s.shelf.getGainDb(), -0.5) << "the detector hears almost nothing at 100 Hz";
    EXPECT_NEAR (gainDb, 0.0, 0.1);
}

TEST (DynamicSmoother, DepthScalesTheCut)
{
    DynamicSmoother s;
    s.depthDb = -6.0;
    settledGainDb (s, 5000.0);
    // -6 times the envelope below -5.7 means the envelope is above 0.95, as for the -13 dB depth.
    EXPECT_LT (s.shelf.getGainDb(), -5.7);
    EXPECT_GE (s.shelf.getGainDb(), -6.0);
}

TEST (DynamicSmoother, MonoBlockMatchesLeftOfIdenticalPair)
{
    DynamicSmoother stereo, mono;
    stereo.prepare (48000.0, 2, 256);
    mono.prepare (48000.0, 1, 256);
    testsupport::Block pair (1000, 2), single (1000, 1);
    pair.fillSine (7000.0, 48000.0, 0.8);
    single.fillSine (7000.0, 48000.0, 0.8);
    {
        testsupport::RealtimeGuard guard;
        stereo.process (pair.channels(), 2, pair.numSamples());
        mono.process (single.channels(), 1, single.numSamples());
    }
    // Exact equality: a one-channel block must follow the same arithmetic as the left channel of a
    // pair.
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ (single.channel (0)[i], pair.channel (0)[i]) << i;
}
} // namespace

// The block runs the detector with both channels side by side and the shelf after it in chunks;
// the result is the pair-by-pair algorithm, run here on a twin's own units (bit for bit but for
// the shelf's amplitude, an exponential there).
TEST (DynamicSmoother, BlockEqualsThePairByPairAlgorithmBitForBit)
{
    DynamicSmoother smoother, twin;
    smoother.prepare (48000.0, 2, 4096);
    twin.prepare (48000.0, 2, 4096);
    testsupport::Block block (1000);
    block.fillNoise (0.8);
    testsupport::Block reference (1000);
    // The block is overwritten by the smoother, so the twin reads its input from this copy.
    reference.buffer.makeCopyOf (block.buffer);

    // Chunks of 300 over 1000 samples give 300, 300, 300 and 100, so state must carry across each
    // boundary.
    testsupport::runInChunks (smoother, block, 300);
    for (int i = 0; i < 1000; ++i)
    {
        double l = reference.channel (0)[i], r = reference.channel (1)[i];
        double dL = l, dR = r;
        twin.detector.process (dL, dR);
        const double level = (std::abs (dL) + std::abs (dR)) * 0.5;
        // The envelope is the square root of the mean rectified level, capped at 1. A level of
        // 0.25 gives 0.5, and 1.2 gives 1.
        double envelope = level > 1.0 ? 1.0 : std::sqrt (level);
        twin.follower.process (envelope);
        twin.shelf.setGainDb (twin.depthDb * envelope);
        twin.shelf.process (l, r);
        ASSERT_NEAR (block.channel (0)[i], l, 1.0e-14) << i;
        ASSERT_NEAR (block.channel (1)[i], r, 1.0e-14) << i;
    }
}
