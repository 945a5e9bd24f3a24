#include "DSP/Reverb/HallVerb.h"
#include "DSP/Reverb/ReverbTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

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
