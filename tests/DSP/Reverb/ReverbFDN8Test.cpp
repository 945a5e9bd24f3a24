#include "DSP/Reverb/ReverbFDN8.h"
#include "DSP/Reverb/ReverbTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using Pelbo::ReverbFDN8;
using reverbtest::firstArrival;
using reverbtest::impulseResponse;

TEST (ReverbFDN8, MixesThroughSylvestersHadamardMatrixScaledToKeepEnergy)
{
    const auto& h = ReverbFDN8::k_matrix;
    const ReverbFDN8::Row firstRows[] = { { 1, 1, 1, 1, 1, 1, 1, 1 },
                                          { 1, -1, 1, -1, 1, -1, 1, -1 },
                                          { 1, 1, -1, -1, 1, 1, -1, -1 },
                                          { 1, -1, -1, 1, 1, -1, -1, 1 } };
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ (h[i], firstRows[i]) << "row " << i;
    EXPECT_EQ (h[7], (ReverbFDN8::Row { 1, -1, -1, 1, -1, 1, 1, -1 }));

    // The mixing is the matrix product over sqrt(8), which keeps a vector's length.
    const ReverbFDN8::Row in { 0.3, -1.2, 0.7, 0.05, -0.4, 2.0, 0.9, -0.6 };
    ReverbFDN8::Row out;
    ReverbFDN8::mix (in, out);
    double inEnergy = 0.0, outEnergy = 0.0;
    for (size_t i = 0; i < 8; ++i)
    {
        double expected = 0.0;
        for (size_t j = 0; j < 8; ++j)
            expected += h[i][j] * in[j];
        EXPECT_NEAR (out[i], expected * 0.35355339059327373, 1.0e-12) << i;
        inEnergy += in[i] * in[i];
        outEnergy += out[i] * out[i];
    }
    EXPECT_NEAR (outEnergy, inEnergy, 1.0e-12);
}

TEST (ReverbFDN8, LineGainsLoseSixtyDecibelsOverTheLengthAndZeroLengthGivesNone)
{
    struct Case
    {
        double lengthMs;
        double gainL0, gainR7;
    };
    const Case cases[] = { { 1000.0, 0.8145167130226191, 0.6195837230776552 }, { 0.0, 0.0, 0.0 } };
    for (const auto& c : cases)
    {
        ReverbFDN8 plate;
        plate.lengthMs = c.lengthMs;
        plate.prepare (48000.0, 2, 4096);
        testsupport::Block block (1);
        testsupport::runInChunks (plate, block);
        EXPECT_NEAR (plate.gainsL[0], c.gainL0, 1.0e-12) << c.lengthMs;
        EXPECT_NEAR (plate.gainsR[7], c.gainR7, 1.0e-12) << c.lengthMs;
        for (size_t k = 0; k < 8; ++k)
            EXPECT_NEAR (plate.gainsL[k], VazirEru::ReverbAlgo::decayGain (ReverbFDN8::lineMsL[k], c.lengthMs), 1.0e-15);
    }

    ReverbFDN8 plate;
    plate.setLength (50.0);
    EXPECT_EQ (plate.lengthMs, 3250.0);
    EXPECT_TRUE (plate.needsUpdate);
}

// A size change glides the scale over about 100 ms; the delays and gains follow it until it has
// settled.
TEST (ReverbFDN8, SizeGlidesTheLineDelaysToTheirScaledTables)
{
    ReverbFDN8 plate;
    plate.prepare (48000.0, 2, 4096);
    plate.setRoomSize (80.0);
    EXPECT_DOUBLE_EQ (plate.roomScale, 2.626527804403768);

    testsupport::Block block (4800); // 100 ms
    testsupport::runInChunks (plate, block);
    EXPECT_TRUE (plate.needsUpdate) << "still gliding";
    EXPECT_NEAR (plate.linesL[0].delayMs, 29.7 * 2.626527804403768, 29.7 * 0.02);

    testsupport::Block more (96000);
    testsupport::runInChunks (plate, more);
    EXPECT_FALSE (plate.needsUpdate);
    EXPECT_DOUBLE_EQ (plate.linesL[0].delayMs, 29.7 * 2.626527804403768);
    EXPECT_DOUBLE_EQ (plate.linesR[7].delayMs, 69.3 * 2.626527804403768);
    EXPECT_NEAR (plate.gainsL[0], std::pow (0.001, 29.7 * 2.626527804403768 / 1000.0), 1.0e-12);
}

// An impulse on the left first reaches the left output after line 0 (29.7 ms) and its swept
// delay (0..5 ms); the right output it reaches only through an odd left line, the mixing and a
// right line: no sooner than 37.1 + 31.7 ms. The impulse is the very first sample the engine
// sees: its lines are in place before the first update.
TEST (ReverbFDN8, LeftImpulseReachesTheRightOnlyThroughTheMixing)
{
    ReverbFDN8 plate;
    plate.prepare (48000.0, 2, 4096);
    auto ir = impulseResponse (plate, 9600, true, false);

    const double left = firstArrival (ir.channel (0), ir.numSamples()) / 48.0;
    const double right = firstArrival (ir.channel (1), ir.numSamples()) / 48.0;
    EXPECT_GE (left, 29.7);
    EXPECT_LE (left, 29.7 + 5.0);
    EXPECT_GE (right, 37.1 + 31.7);
    EXPECT_LE (right, 37.1 + 31.7 + 10.0);
}
// Each side's output is 0.35 times the sum of its network's eight filtered line outputs.
TEST (ReverbFDN8, OutputIsAFixedShareOfTheFilteredLines)
{
    ReverbFDN8 plate;
    plate.prepare (48000.0, 2, 4096);
    reverbtest::fillWithNoise (plate);

    testsupport::Block one (1);
    for (int n = 0; n < 64; ++n)
    {
        testsupport::runInChunks (plate, one);
        double left = 0.0, right = 0.0;
        for (size_t k = 0; k < 8; ++k)
        {
            left += plate.dampLoL.y1[k];
            right += plate.dampLoR.y1[k];
        }
        ASSERT_DOUBLE_EQ (one.channel (0)[0], 0.35 * left) << n;
        ASSERT_DOUBLE_EQ (one.channel (1)[0], 0.35 * right) << n;
        ASSERT_NE (left, 0.0);
    }
}

TEST (ReverbFDN8, LinesHoldOneSecondAndSweptDelaysATenthAt44100)
{
    ReverbFDN8 plate;
    plate.prepare (44100.0, 2, 4096);
    for (size_t k = 0; k < 8; ++k)
    {
        EXPECT_EQ (plate.linesL[k].length, 44100);
        EXPECT_EQ (plate.linesR[k].length, 44100);
        EXPECT_EQ (plate.detunes[k].length, 8820) << "two interleaved channels of 100 ms";
    }
}
} // namespace
