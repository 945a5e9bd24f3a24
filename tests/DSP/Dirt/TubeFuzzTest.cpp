/*
 * Tests the tube saturator's per-sample shaping and bias, the tube and fuzz units' pass-through at
 * zero drive, the fuzz clipper, its handling of silence and the even harmonics its envelope offset
 * adds. Units are prepared, then blocks run through process inside a realtime guard. The
 * pass-through tests replay a copy of the input through reference biquads and demand bit-equal
 * output. Setting a smoother's current value along with its target skips the ramp, so the
 * expectations hold from the first sample.
 */
#include "DSP/Dirt/FuzzPedal.h"
#include "DSP/Dirt/Tube.h"

#include "DSP/Dirt/DirtTestSignals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double tubeRate = 44100.0;

using dirttest::toneMagnitude;

testsupport::Block programme (int numSamples, double amplitude)
{
    return dirttest::programme (numSamples, tubeRate, amplitude);
}

// Only the process call sits inside the guard's scope, so preparation and buffer setup stay
// outside it.
void processGuarded (MixableEffectBase& unit, testsupport::Block& block)
{
    testsupport::RealtimeGuard guard;
    unit.process (block.channels(), block.numChannels(), block.numSamples());
}

TEST (TubeSaturator, WetSignalTakesTheCurvesMagnitudeWithInstantFollowers)
{
    const double inputs[] = { 0.001, 0.01, 0.05, 0.2, 1.0, -0.01, -0.2, -1.0 };
    for (double x : inputs)
    {
        Tube::Saturator sat;
        sat.initialize (tubeRate);
        sat.drive = sat.mix = 1.0;
        // Setting the smoothers' current values to the targets removes the ramp, so the very first
        // sample already sees full drive and mix.
        sat.driveSmoother.current = sat.mixSmoother.current = 1.0;

        // At full drive the pre-gain is 42 dB, about 125.9.
        const double g = Tube::Saturator::preGain (1.0);
        EXPECT_NEAR (g, std::pow (10.0, 42.0 / 20.0), 1e-4);

        double y = x;
        {
            testsupport::RealtimeGuard guard;
            sat.processSample (y, 0, 1.0, g);
        }

        // The bias filter starts from silence, so the first sample carries (almost) no bias.
        const double expected = std::pow (10.0, -24.0 / 20.0)
                                * TubeShaping::curve ((float) TubeShaping::knee (x * g), 51.0f);
        // The tolerance is relative because the expected values range from tiny to saturated and
        // may be negative.
        EXPECT_NEAR (y, expected, 1e-5 * std::abs (expected)) << "x = " << x;
    }
}

TEST (TubeSaturator, NegativeExcursionsBiasTheShaperDownwards)
{
    Tube::Saturator sat;
    sat.initialize (tubeRate);
    sat.drive = sat.mix = 1.0;
    sat.driveSmoother.current = sat.mixSmoother.current = 1.0;
    const double g = Tube::Saturator::preGain (1.0);

    // A steady negative input: the 10 Hz average settles on the shaped value, so the shaper sees
    // 1.5 times it.
    double y = 0.0;
    {
        testsupport::RealtimeGuard guard;
        // One second spans many time constants of the 10 Hz average, so the bias has settled by
        // the last sample.
        for (int i = 0; i < 44100; ++i)
        {
            y = -0.01;
            sat.processSample (y, 0, 1.0, g);
        }
    }
    const double expected = std::pow (10.0, -24.0 / 20.0)
                            * TubeShaping::curve ((float) (1.5 * TubeShaping::knee (-0.01 * g)), 51.0f);
    EXPECT_NEAR (y, expected, 1e-4 * std::abs (expected));
}

TEST (Tube, AtZeroDrivePassesTheInputThroughItsFilters)
{
    Tube tube;
    tube.prepare (tubeRate, 2, 512);

    auto block = programme (4096, 0.5);
    // The input is copied first because process works in place on the block.
    juce::AudioBuffer<double> input (block.buffer);
    processGuarded (tube, block);

    // The reference applies the same 20 Hz high-pass and then the 20 kHz low-pass. ASSERT_EQ
    // demands identical doubles, so the order and settings must match the unit's own filters
    // exactly.
    BiquadRBJ hp { VazirEru::FilterIIR::highPass, 20.0, 0.5, 0.0, tubeRate };
    BiquadRBJ lp { VazirEru::FilterIIR::lowPass, 20000.0, 0.5, 0.0, tubeRate };
    for (int i = 0; i < block.numSamples(); ++i)
    {
        double l = input.getSample (0, i), r = input.getSample (1, i);
        hp.process (l, r);
        lp.process (l, r);
        ASSERT_EQ (block.channel (0)[i], l) << i;
        ASSERT_EQ (block.channel (1)[i], r) << i;
    }
}

TEST (FuzzPedal, ClipperOfOrderThree)
{
    // The expected values fit (b - b^3 / 3) * 1.5 inside (-1, 1): 0.5 gives (0.5 - 0.041667) * 1.5
    // = 0.6875. Inputs of 1 and 3 give 1, and -1 gives -1.
    const std::pair<double, double> cases[] = {
        { 0.0, 0.0 }, { 0.5, 0.6875 }, { -0.5, -0.6875 }, { 1.0, 1.0 }, { 3.0, 1.0 }, { -1.0, -1.0 },
    };
    for (auto [b, expected] : cases)
        EXPECT_NEAR (FuzzPedal::clip (b, 3.0), expected, 1e-15) << "b = " << b;
}

TEST (FuzzPedal, AtZeroDrivePassesTheInputThroughTheDcBlocker)
{
    FuzzPedal fuzz;
    fuzz.prepare (tubeRate, 2, 512);

    auto block = programme (4096, 0.5);
    juce::AudioBuffer<double> input (block.buffer);
    processGuarded (fuzz, block);

    BiquadRBJ hp { VazirEru::FilterIIR::highPass, 20.0, 0.5, 0.0, tubeRate };
    for (int i = 0; i < block.numSamples(); ++i)
    {
        double l = input.getSample (0, i), r = input.getSample (1, i);
        hp.process (l, r);
        ASSERT_EQ (block.channel (0)[i], l) << i;
        ASSERT_EQ (block.channel (1)[i], r) << i;
    }
}

TEST (FuzzPedal, SilenceAtFullDriveStaysSilentAndFinite)
{
    FuzzPedal fuzz;
    fuzz.prepare (tubeRate, 2, 512);
    fuzz.drive = 1.0;
    // Both shares are at their maximum, and the silent block must still come out as exact zeros.
    fuzz.setAttackShare (1.0);
    fuzz.setReleaseShare (1.0);

    testsupport::Block block (4096);
    processGuarded (fuzz, block);
    for (int i = 0; i < block.numSamples(); ++i)
        ASSERT_EQ (block.channel (0)[i], 0.0) << i;

    // A sine that starts abruptly after the silence stays bounded.
    block.fillSine (220.0, tubeRate, 0.8);
    // The sine block follows the silent one without a reset, so its onset meets the state that
    // silence left behind.
    processGuarded (fuzz, block);
    EXPECT_TRUE (testsupport::allFinite (block.buffer));
    EXPECT_LT (block.buffer.getMagnitude (0, block.numSamples()), 4.0);
}

TEST (FuzzPedal, EnvelopeOffsetMakesTheClippingAsymmetric)
{
    FuzzPedal fuzz;
    fuzz.prepare (tubeRate, 2, 512);
    fuzz.drive = 1.0;
    // The drive smoother starts at its target, so the whole block runs at full drive.
    fuzz.driveSmoother.current = 1.0;

    testsupport::Block block (44100);
    block.fillSine (200.0, tubeRate, 0.5);
    processGuarded (fuzz, block);

    // Only the second half, from 0.5 s on, is analysed, which skips the envelope's settling.
    const double* tail = block.channel (0) + 22050;
    const double fundamental = toneMagnitude (tail, 22050, 200.0, tubeRate);
    const double second = toneMagnitude (tail, 22050, 400.0, tubeRate);
    EXPECT_GT (second, 0.05 * fundamental) << "even harmonics come from the offset";

    // Without the offset the clipper is symmetric and adds no even harmonics.
    FuzzPedal symmetric;
    symmetric.prepare (tubeRate, 2, 512);
    symmetric.drive = 1.0;
    symmetric.driveSmoother.current = 1.0;
    // A bias of 0 removes the envelope offset and leaves only the symmetric clipper.
    symmetric.bias = 0.0;
    block.fillSine (200.0, tubeRate, 0.5);
    processGuarded (symmetric, block);
    // tail still points into channel 0 of the refilled block, and the biased run's fundamental
    // serves as the scale.
    EXPECT_LT (toneMagnitude (tail, 22050, 400.0, tubeRate), 1e-3 * fundamental);
}
} // namespace
