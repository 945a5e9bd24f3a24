#include "DSP/Reverb/ReverbFDN8.h"
#include "DSP/Reverb/ReverbTestSupport.h"
#include "DSP/dsp_core/FastSine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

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

// The plate's sample step as its scalar units run it, a size glide included.
void scalarStep (ReverbFDN8& plate, double& left, double& right)
{
    using namespace VazirEru::ReverbAlgo;
    const double inputL = left, inputR = right;
    ReverbFDN8::Lanes sweep;
    auto& lfos = plate.lfos;
    for (size_t k = 0; k < ReverbFDN8::numLines; ++k)
    {
        const float pi = 3.14159265358979f, q = lfos.phaseOffset[k] + lfos.phase[k];
        sweep[k] = fastSine (q - maskedStep (2.0f * pi, atLeastMask (q, pi)));
        lfos.phase[k] = wrapPhase (lfos.phase[k] + lfos.phaseInc[k]);
    }
    ReverbFDN8::Row sweptL, sweptR, dampedL, dampedR, a, b, mixL, mixR;
    for (size_t k = 0; k < ReverbFDN8::numLines; ++k)
    {
        const float lineL = tailToFloat (plate.linesL[k].read (inputL));
        const float lineR = tailToFloat (plate.linesR[k].read (inputR));
        auto& detune = plate.detunes[k];
        detune.setAllDelaysMs (static_cast<float> ((sweep[k] + 1.0f) * 0.5 * plate.detuneDepthMs[k]));
        sweptL[k] = detune.read (0, lineL);
        sweptR[k] = detune.read (1, lineR);
        detune.write (0, lineL);
        detune.write (1, lineR);
        detune.advance();
    }
    plate.dampHiL.process (sweptL, dampedL);
    plate.dampHiR.process (sweptR, dampedR);
    plate.dampLoL.process (dampedL, a);
    plate.dampLoR.process (dampedR, b);
    ReverbFDN8::mix ({ a[0], b[1], a[2], b[3], a[4], b[5], a[6], b[7] }, mixL);
    ReverbFDN8::mix ({ b[0], a[1], b[2], a[3], b[4], a[5], b[6], a[7] }, mixR);

    if (plate.needsUpdate)
    {
        const double sc = plate.scaleSmoother.step (plate.roomScale);
        plate.needsUpdate = sc != plate.roomScale;
        for (size_t k = 0; k < ReverbFDN8::numLines; ++k)
        {
            plate.linesL[k].setDelayMs (ReverbFDN8::lineMsL[k] * sc);
            plate.linesR[k].setDelayMs (ReverbFDN8::lineMsR[k] * sc);
        }
        const double factor = decayFactor (plate.lengthMs);
        decayGainsFor (ReverbFDN8::lineMsL.data(), sc, factor, plate.gainsL.data(), (int) ReverbFDN8::numLines);
        decayGainsFor (ReverbFDN8::lineMsR.data(), sc, factor, plate.gainsR.data(), (int) ReverbFDN8::numLines);
    }

    double sumL = 0.0, sumR = 0.0;
    for (size_t k = 0; k < ReverbFDN8::numLines; ++k)
    {
        plate.linesL[k].write (mixL[k] * plate.gainsL[k] + inputL);
        plate.linesR[k].write (mixR[k] * plate.gainsR[k] + inputR);
        sumL += a[k];
        sumR += b[k];
    }
    left = ReverbFDN8::outputScale * sumL;
    right = ReverbFDN8::outputScale * sumR;
}

// The plate runs line k of both networks side by side in SSE2 lanes, its lines read a stretch
// ahead of their writes: that must give, bit for bit, the scalar units run sample by sample. The
// swept delays pass below one sample at their troughs (or reach past their 100 ms, where they stop
// at the end), the input reaches down to the tail floor and below the smallest normal double, host
// blocks do not line up with the stretches, and a size change glides (sample by sample) to the
// smallest room and settles there.
TEST (ReverbFDN8, PairedLinesMatchTheScalarUnitsBitForBit)
{
    struct Sweep
    {
        double depthMs, speedHz;
    };
    for (const auto sweep : { Sweep { 0.03, 40.0 }, Sweep { 110.0, 3.0 } })
    {
        SCOPED_TRACE (sweep.depthMs);
        ReverbFDN8 paired, scalar;
        for (auto* plate : { &paired, &scalar })
        {
            plate->prepare (48000.0, 2, 4096);
            plate->setLength (60.0);
            plate->setDampHi (3000.0);
            plate->setDampLo (200.0);
            plate->setDetuneDepth (sweep.depthMs);
            plate->setDetuneSpeed (sweep.speedHz);
        }

        const int length = 48000, hostBlock = 100, sizeChangeAt = 4000;
        testsupport::Block block (length);
        juce::Random random (5);
        const double scale[] = { 1.0, 1.0e-29, 1.0e-31, 1.0e-309 };
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < length; ++i)
                block.channel (c)[i] = i < length / 2 ? (random.nextDouble() - 0.5) * scale[i % 7 % 4] : 0.0;
        std::vector<double> inputL (block.channel (0), block.channel (0) + length);
        std::vector<double> inputR (block.channel (1), block.channel (1) + length);

        bool glided = false;
        for (int start = 0; start < length; start += hostBlock)
        {
            if (start == sizeChangeAt)
                paired.setRoomSize (0.0);
            double* channels[2] = { block.channel (0) + start, block.channel (1) + start };
            paired.processBuffer (channels, 2, hostBlock);
            glided = glided || paired.needsUpdate;
        }
        EXPECT_TRUE (glided);
        EXPECT_FALSE (paired.needsUpdate) << "the glide settles within the run";

        for (int i = 0; i < length; ++i)
        {
            if (i == sizeChangeAt)
                scalar.setRoomSize (0.0);
            scalarStep (scalar, inputL[(size_t) i], inputR[(size_t) i]);
            ASSERT_EQ (block.channel (0)[i], inputL[(size_t) i]) << i;
            ASSERT_EQ (block.channel (1)[i], inputR[(size_t) i]) << i;
        }
        for (size_t k = 0; k < ReverbFDN8::numLines; ++k)
        {
            EXPECT_EQ (paired.linesL[k].buffer, scalar.linesL[k].buffer) << k;
            EXPECT_EQ (paired.linesR[k].buffer, scalar.linesR[k].buffer) << k;
            EXPECT_EQ (paired.detunes[k].buffer, scalar.detunes[k].buffer) << k;
            EXPECT_EQ (paired.detunes[k].whole, scalar.detunes[k].whole) << k;
            EXPECT_EQ (paired.dampLoR.y1[k], scalar.dampLoR.y1[k]) << "the lanes hand their state back";
        }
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
