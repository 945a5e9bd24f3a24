#include "DSP/Reverb/HallVerb.h"
#include "DSP/Reverb/ReverbTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace
{
using Hall = Pelbo::HallVerb<2, 4, 2>;
using reverbtest::firstArrival;
using reverbtest::impulseResponse;

// The all-pass stages pass part of an impulse at once, so it first arrives after the shortest
// line on each side: 49.7 ms left and 51.3 ms right at size 50, scaled by 0.2 * 25^(size / 100).
TEST (HallVerb, ImpulseFirstArrivesAfterTheShortestLineOfEachSide)
{
    struct Case
    {
        double size, scale;
    };
    for (const auto c : { Case { 0.0, 0.2 }, Case { 50.0, 1.0 }, Case { 80.0, 2.626527804403768 } })
    {
        Hall hall;
        hall.size = c.size;
        hall.time = 50.0;
        hall.prepare (48000.0, 2, 4096);
        auto ir = impulseResponse (hall, 9600);

        EXPECT_FLOAT_EQ (hall.scale, (float) c.scale);
        const int left = (int) (49.7 * c.scale * 48.0), right = (int) (51.3 * c.scale * 48.0);
        EXPECT_NEAR (firstArrival (ir.channel (0), ir.numSamples()), left, 1) << "size " << c.size;
        EXPECT_NEAR (firstArrival (ir.channel (1), ir.numSamples()), right, 1) << "size " << c.size;
    }
}

TEST (HallVerb, LoopGainAndDelaysFollowTimeAndSizeAtTheNextSample)
{
    struct Case
    {
        double time, size, loopGain, scale;
    };
    const Case cases[] = {
        { 100.0, 50.0, 0.8085228676856245, 1.0 },
        { 50.0, 0.0, 0.9184952677315609, 0.2 },
        { 100.0, 80.0, 0.5722045140707815, 2.626527804403768 },
        { 0.0, 50.0, 0.0, 1.0 }, // no division by a decay time of 0: nothing recirculates
    };
    Hall hall;
    hall.prepare (44100.0, 2, 4096);
    testsupport::Block block (1);
    for (const auto& c : cases)
    {
        hall.time = c.time;
        hall.size = c.size;
        hall.needsUpdate = true;
        testsupport::runInChunks (hall, block);

        EXPECT_FALSE (hall.needsUpdate);
        EXPECT_NEAR (hall.loopGain, c.loopGain, 1.0e-12) << c.time << " / " << c.size;
        EXPECT_NEAR (hall.allPasses.delayMs[0], 13.3 * c.scale, 1.0e-4);
        EXPECT_NEAR (hall.allPasses.delayMs[15], 33.7 * c.scale, 1.0e-4);
        EXPECT_NEAR (hall.lines.delayMs[0], 49.7 * c.scale, 1.0e-4);
        EXPECT_NEAR (hall.lines.delayMs[7], 73.7 * c.scale, 1.0e-4); // 193.6 ms at size 80
    }
}

TEST (HallVerb, BuffersHoldAQuarterSecondPerLineAndStageAndStayWholeFramesAtLowRates)
{
    struct Case
    {
        double rate;
        int lines, stages;
    };
    for (const auto c : { Case { 44100.0, 88200, 176400 }, Case { 22050.0, 44104, 88208 },
                          Case { 48000.0, 96000, 192000 } })
    {
        Hall hall;
        hall.prepare (c.rate, 2, 4096);
        EXPECT_EQ (hall.lines.length, c.lines) << c.rate;
        EXPECT_EQ (hall.allPasses.length, c.stages) << c.rate;
    }
}

// With a depth of 5 ms each stage's delay swings 2.5 ms (times the sine's peak) either way of its
// table value at the oscillator rate; the delay is read back from where each stage reads.
TEST (HallVerb, ModulationSwingsEachStageByHalfTheDepth)
{
    Hall hall;
    hall.setDetuneDepth (5.0);
    hall.setDetuneSpeed (5.0);
    hall.prepare (48000.0, 2, 4096);
    const auto& stages = hall.allPasses;

    testsupport::Block block (1);
    double lowest[16], highest[16];
    std::fill (std::begin (lowest), std::end (lowest), 1.0e9);
    std::fill (std::begin (highest), std::end (highest), -1.0e9);
    for (int n = 0; n < 9600; ++n) // one period
    {
        testsupport::runInChunks (hall, block);
        // The frame has moved on since this sample's stages were placed.
        const int frame = (stages.writeFrame - 16 + stages.length) % stages.length;
        for (int k = 0; k < 16; ++k)
        {
            const int back = (frame + k - stages.readPos[(size_t) k] + stages.length) % stages.length;
            const double ms = (back / 16 + stages.fraction[(size_t) k]) / 48.0;
            lowest[k] = std::min (lowest[k], ms);
            highest[k] = std::max (highest[k], ms);
        }
    }
    for (size_t k = 0; k < 16; ++k)
    {
        EXPECT_NEAR (highest[k] - hall.allPassBaseMs[k], 2.5 * 0.99481, 2.0e-3) << k;
        EXPECT_NEAR (hall.allPassBaseMs[k] - lowest[k], 2.5 * 0.99481, 2.0e-3) << k;
    }
}

// Time 0 passes nothing from one section to the next, so an impulse on the left only ever
// reaches the left chains; any loop gain carries it across to the right through the ring.
TEST (HallVerb, TimeZeroKeepsEachSectionToItselfAndATailCrossesBetweenTheSides)
{
    for (const double time : { 0.0, 50.0 })
    {
        Hall hall;
        hall.time = time;
        hall.prepare (48000.0, 2, 4096);
        auto ir = impulseResponse (hall, 48000, true, false);
        const double rightEnergy = testsupport::rms (ir.channel (1), ir.numSamples());
        if (time == 0.0)
            EXPECT_EQ (rightEnergy, 0.0);
        else
            EXPECT_GT (rightEnergy, 1.0e-4);
        EXPECT_GT (testsupport::rms (ir.channel (0), ir.numSamples()), 1.0e-4);
    }
}
// The output is half the sum of the sections' outputs on each side: the left chains' filtered
// lines 0, 2, 4, 6 and the right chains' 1, 3, 5, 7, each back in single precision.
TEST (HallVerb, OutputIsHalfTheSumOfEachSidesSectionOutputs)
{
    Hall hall;
    hall.time = 60.0;
    hall.prepare (48000.0, 2, 4096);
    reverbtest::fillWithNoise (hall);

    testsupport::Block one (1);
    for (int n = 0; n < 64; ++n)
    {
        testsupport::runInChunks (hall, one);
        double left = 0.0, right = 0.0;
        for (size_t j = 0; j < 8; j += 2)
        {
            left += static_cast<float> (hall.damping.y1[j]);
            right += static_cast<float> (hall.damping.y1[j + 1]);
        }
        ASSERT_DOUBLE_EQ (one.channel (0)[0], 0.5 * left) << n;
        ASSERT_DOUBLE_EQ (one.channel (1)[0], 0.5 * right) << n;
        ASSERT_NE (left, 0.0);
    }
}
} // namespace

namespace
{
// One sample of the ring as the stages', the lines' and the filter banks' own scalar steps run
// it: the reference for the hall's four-lane step.
void scalarStep (Hall& hall, double& left, double& right)
{
    using VazirEru::ReverbAlgo::tailToFloat;
    auto& ap = hall.allPasses;
    ap.runOscillators();
    ap.placeReadPositions();
    std::array<double, 8> delayed, cut, damped;
    for (int j = 0; j < 8; ++j)
        delayed[(size_t) j] = hall.lines.read (j, 0.0f);
    hall.lowCut.process (delayed, cut);
    hall.damping.process (cut, damped);
    float out[8];
    for (size_t j = 0; j < 8; ++j)
        out[j] = tailToFloat (damped[j]);
    const float inputL = (float) left, inputR = (float) right;
    const double passed[8] = { hall.feedback[1], hall.feedback[0], out[0], out[1], out[3], out[2], out[4], out[5] };
    float chain[8];
    for (int lane = 0; lane < 8; ++lane)
        chain[lane] = tailToFloat ((lane % 2 == 0 ? inputL : inputR) + hall.loopGain * passed[lane]);
    for (int lane = 0; lane < 8; ++lane)
        chain[lane] = ap.process (4 * (lane / 2) + lane % 2, chain[lane]);
    for (int lane = 0; lane < 8; ++lane)
        chain[lane] = ap.process (4 * (lane / 2) + lane % 2 + 2, chain[lane]);
    for (int j = 0; j < 8; ++j)
        hall.lines.write (j, chain[j]);
    hall.lines.advance();
    hall.feedback[0] = out[6];
    hall.feedback[1] = out[7];
    left = 0.5 * ((double) out[0] + out[2] + out[4] + out[6]);
    right = 0.5 * ((double) out[1] + out[3] + out[5] + out[7]);
    ap.advance();
}
} // namespace

// The hall runs its lanes four at a time in SSE2 registers: that must give, bit for bit, the
// units' scalar steps. The stages swing fast and deep here, so that the oscillators wrap often
// and the shortest stages' delays reach 0 (the input standing in for the slot not yet written).
TEST (HallVerb, FourLaneStepMatchesTheScalarStepsBitForBit)
{
    Hall vectored, scalar;
    for (auto* hall : { &vectored, &scalar })
    {
        hall->time = 60.0;
        hall->size = 0.0;
        hall->needsUpdate = true;
        hall->setDampHi (6000.0);
        hall->setDetuneDepth (6.0);
        hall->setDetuneSpeed (40.0);
        hall->prepare (48000.0, 2, 4096);
    }
    const int length = 30000;
    testsupport::Block block (length);
    juce::Random random (5);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 6000; ++i)
            block.channel (c)[i] = random.nextDouble() - 0.5;
    std::vector<double> inputL (block.channel (0), block.channel (0) + length);
    std::vector<double> inputR (block.channel (1), block.channel (1) + length);
    testsupport::runInChunks (vectored, block, 100);

    // The first sample takes the pending update.
    testsupport::Block first (1);
    first.channel (0)[0] = inputL[0];
    first.channel (1)[0] = inputR[0];
    testsupport::runInChunks (scalar, first);
    for (int i = 1; i < length; ++i)
    {
        double l = inputL[(size_t) i], r = inputR[(size_t) i];
        scalarStep (scalar, l, r);
        ASSERT_EQ (block.channel (0)[i], l) << i;
        ASSERT_EQ (block.channel (1)[i], r) << i;
    }
    EXPECT_EQ (vectored.allPasses.buffer, scalar.allPasses.buffer);
    EXPECT_EQ (vectored.lines.buffer, scalar.lines.buffer);
}
