#include "DSP/Common/DynamicsProcessing.h"
#include "DSP/Format/TransientFlattener.h"

#include "support/AudioTestHelpers.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>

using VazirEru::Compression::CompressorStereo;

TEST (TransientFlattener, IntensityAndNoiseMaps)
{
    TransientFlattener unit;
    unit.prepare (44100.0, 2, 4096);
    unit.setIntensity (100.0);
    EXPECT_DOUBLE_EQ (unit.getMix(), 100.0);
    EXPECT_DOUBLE_EQ (unit.gate.thresholdDb, -20.0);
    EXPECT_DOUBLE_EQ (unit.crusher.quantLevels, std::sqrt (2.0));
    EXPECT_NEAR (unit.sampleAndHold[0].rateHz, 760.0, 1e-9);
    EXPECT_NEAR (unit.sampleAndHold[1].ratio, 44100.0 / 760.0, 1e-9);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (unit.trimVolume.gain), -23.0, 1e-12);

    unit.setIntensity (0.0);
    EXPECT_DOUBLE_EQ (unit.getMix(), 0.0); // dry
    EXPECT_DOUBLE_EQ (unit.gate.thresholdDb, -12.0);
    EXPECT_DOUBLE_EQ (unit.sampleAndHold[0].rateHz, 38000.0);

    unit.setNoise (100.0);
    EXPECT_DOUBLE_EQ (unit.gate.follower.releaseMs, 2005.0);
    EXPECT_DOUBLE_EQ (unit.gate.follower.holdMs, 305.0);
    EXPECT_EQ (unit.gate.follower.holdSamples, 13450);
    unit.setNoise (0.0);
    EXPECT_DOUBLE_EQ (unit.gate.follower.releaseCoef, 1.0 - std::exp (-4.605 / (15.0 * 0.001 * 44100.0)));
    EXPECT_EQ (unit.gate.follower.holdSamples, 661);
}

// A crushed part at -3 dB meets the -6 dB threshold at ratio 3: (-6 - -3) * (1 - 1/3) = -2 dB,
// reached at once with the 0 ms attack; the clean signal is ducked by that.
TEST (TransientFlattener, CompressorDucksByTwoDbAtACrushedPartOfMinusThree)
{
    CompressorStereo compressor;
    compressor.init (44100.0);
    const double quiet = std::pow (10.0, -40.0 / 20.0);
    for (int i = 0; i < 44100; ++i) // let threshold and ratio glide to their settings
        EXPECT_EQ (DynamicsProcessing::compress (compressor, quiet, quiet), 0.0);

    const double crushed = std::pow (10.0, -3.0 / 20.0);
    EXPECT_NEAR (DynamicsProcessing::compress (compressor, crushed, -crushed), -2.0, 1e-9);
    EXPECT_NEAR (compressor.gainDb, -2.0, 1e-9);

    // Releasing: back towards 0 dB over the 10 ms release.
    const double released = DynamicsProcessing::compress (compressor, quiet, quiet);
    EXPECT_GT (released, -2.0);
    EXPECT_LT (released, 0.0);
}

TEST (TransientFlattener, SoftKneeEasesIntoCompression)
{
    CompressorStereo compressor;
    compressor.kneeDb = 6.0;
    compressor.kneeLowDb = -9.0;
    compressor.kneeHighDb = -3.0;
    compressor.thresholdSmoother.current = compressor.thresholdDb;
    compressor.ratioSmoother.current = compressor.ratio;
    compressor.init (44100.0);
    const double level = std::pow (10.0, -6.0 / 20.0); // half-way into the knee
    // slope (1 - 1/3) * (3 / 6) * 0.5 from the knee's lower edge: (-9 - -6) * 1/6
    EXPECT_NEAR (DynamicsProcessing::compress (compressor, level, level), -0.5, 1e-9);
}

// The whole unit on a steady level above the gate threshold, at intensity 0 (crush depth 256 steps,
// no make-up, no trim): the crusher turns c into 1.5 c plus c moved up to the next 1/256 step.
// This c puts that crushed part at exactly -3 dB, so the clean input is ducked by 2 dB and the
// held crushed part is added on top.
TEST (TransientFlattener, CrushedPartAtMinusThreeDbDucksTheCleanSignalByTwoDb)
{
    const double crushedTarget = std::pow (10.0, -3.0 / 20.0);
    const double c = (crushedTarget - 73.0 / 256.0) / 1.5;
    ASSERT_EQ (static_cast<int> (c * 256.0), 72); // so the quantiser lifts it to 73 / 256

    TransientFlattener unit;
    unit.prepare (44100.0, 2, 4096);
    unit.setIntensity (0.0);
    unit.setNoise (0.0);
    testsupport::Block block (4096);
    for (int i = 0; i < 50; ++i) // gate open, smoothers and followers settled
    {
        block.fill (c);
        testsupport::RealtimeGuard guard;
        unit.processBuffer (block.channels(), 2, 4096);
    }

    EXPECT_NEAR (unit.compressor.gainDb, -2.0, 1e-9);
    const double duck = std::pow (10.0, -2.0 / 20.0);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_NEAR (block.channel (ch)[4095], c * duck + crushedTarget, 1e-6) << "channel " << ch;
}

// Below the gate threshold the gate closes after its hold, the crushed part shrinks to a residue
// about 90 dB down and nothing is ducked: the output is the input plus that residue.
TEST (TransientFlattener, QuietSignalPassesWithOnlyAResidue)
{
    TransientFlattener unit;
    unit.prepare (44100.0, 2, 4096);
    unit.setIntensity (50.0); // threshold -16 dB
    unit.setNoise (0.0);
    const int n = 44100;
    testsupport::Block block (n), dry (n);
    block.fillSine (300.0, 44100.0, 0.05); // -26 dB
    dry.fillSine (300.0, 44100.0, 0.05);
    unit.process (block.channels(), 2, n);

    double worst = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int i = n / 2; i < n; ++i)
            worst = std::max (worst, std::abs (block.channel (c)[i] - dry.channel (c)[i]));
    EXPECT_LT (worst, 0.05 * std::pow (10.0, -80.0 / 20.0));
    EXPECT_NEAR (unit.gate.gainDb, -96.0, 1.0);
    EXPECT_EQ (unit.compressor.gainDb, 0.0);
}

TEST (TransientFlattener, LoudSignalIsCrushedAndDuckedWithoutAllocating)
{
    TransientFlattener unit;
    unit.prepare (48000.0, 2, 4096);
    unit.setIntensity (100.0);
    unit.setNoise (50.0);
    testsupport::Block block (4096), dry (4096);
    block.fillSine (150.0, 48000.0, 0.9);
    dry.fillSine (150.0, 48000.0, 0.9);
    {
        testsupport::RealtimeGuard guard;
        unit.process (block.channels(), 2, 4096);
    }
    EXPECT_TRUE (testsupport::allFinite (block.buffer));
    EXPECT_GT (unit.gate.gainDb, -1.0); // open
    double difference = 0.0;
    for (int i = 2048; i < 4096; ++i)
        difference = std::max (difference, std::abs (block.channel (0)[i] - dry.channel (0)[i]));
    EXPECT_GT (difference, 0.05);
    EXPECT_LT (testsupport::rms (block.channel (0) + 2048, 2048), 2.0);
}
