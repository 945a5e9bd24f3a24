/*
 * Runs the dirt module from the parameter state the processor's first update leaves it in. It
 * checks that each of the four modes, both full band and split into three bands, changes programme
 * material audibly while keeping level and peaks bounded. It also checks that intensity, mode,
 * smoothing and dynamics settings are passed down to the units.
 */
#include "DSP/Dirt/DirtDspEffect.h"

#include "DSP/Dirt/DirtTestSignals.h"

#include <gtest/gtest.h>

#include <cmath>

// Owners reach the module and its units only through prepare(), which sizes their buffers.
static_assert (! testsupport::anyInitializeIsPublic<DirtDspEffect, MultiDirt, Tube, Tape, Rectify, FuzzPedal>);

namespace
{
const char* const modeNames[] = { "Tube", "Tape", "Rectify", "Fuzz" };

// The module set up as the processor's first parameter update leaves it, then prepared.
struct DirtModule
{
    DirtModule (int mode, bool multi, double sampleRate, double intensity = 70.0)
    {
        dirt.setIsPowered (true);
        dirt.setMix (100.0);
        dirt.setIsMulti (multi);
        dirt.setMode (mode);
        dirt.setLoFreq (200.0);
        dirt.setHiFreq (2000.0);
        dirt.setMainIntensity (intensity);
        // The band intensities differ (100, 80 and 60 %) so that each band is driven differently.
        // Makeups, tone and output gain are all left at zero.
        dirt.setBandIntensity (100.0, 0);
        dirt.setBandIntensity (80.0, 1);
        dirt.setBandIntensity (60.0, 2);
        for (int b = 0; b < 3; ++b)
            dirt.setMakeup (0.0, b);
        dirt.setTone (0.0);
        dirt.setOutputGain (0.0);
        dirt.setSmoothing (50.0);
        dirt.setDynamics (50.0);
        dirt.prepare (sampleRate, 2, 512);
    }

    DirtDspEffect dirt;
};

double peak (const juce::AudioBuffer<double>& b)
{
    return b.getMagnitude (0, b.getNumSamples());
}

double rmsOf (const juce::AudioBuffer<double>& b)
{
    // Combines the two channel RMS levels as sqrt((L^2 + R^2) / 2), which is the RMS taken over
    // both channels together.
    return std::hypot (b.getRMSLevel (0, 0, b.getNumSamples()), b.getRMSLevel (1, 0, b.getNumSamples()))
           / std::sqrt (2.0);
}

TEST (DirtDspEffect, EveryModeSaturatesProgrammeFullBandAndInThreeBands)
{
    constexpr double rate = 48000.0;
    for (bool multi : { false, true })
        for (int mode = 0; mode < 4; ++mode)
        {
            SCOPED_TRACE (std::string (modeNames[mode]) + (multi ? ", three bands" : ", full band"));
            DirtModule m (mode, multi, rate);

            // Two seconds of material are run in chunks, so filter and follower state has to carry
            // correctly across block boundaries.
            auto block = dirttest::programme ((int) (2 * rate), rate);
            const juce::AudioBuffer<double> dry (block.buffer);
            testsupport::runInChunks (m.dirt, block);

            ASSERT_TRUE (testsupport::allFinite (block.buffer));

            // Subtracting the dry copy leaves only what the processing changed, so a pass-through
            // or a barely changed signal fails the 30 % threshold.
            juce::AudioBuffer<double> difference (block.buffer);
            for (int c = 0; c < 2; ++c)
                difference.addFrom (c, 0, dry, c, 0, dry.getNumSamples(), -1.0);
            EXPECT_GT (rmsOf (difference), 0.3 * rmsOf (dry)) << "audibly processed";

            const double ratio = rmsOf (block.buffer) / rmsOf (dry);
            EXPECT_GT (ratio, 0.25);
            EXPECT_LT (ratio, 4.0);
            EXPECT_LT (peak (block.buffer), 2.0);
        }
}

TEST (DirtDspEffect, TubeStaysFiniteBelow44kHz)
{
    // The tube's low pass sweeps from 20 kHz down to 13 kHz, at or above Nyquist at these rates.
    for (double rate : { 32000.0, 22050.0 })
        for (double intensity : { 0.0, 100.0 })
            for (bool multi : { false, true })
            {
                SCOPED_TRACE (testing::Message() << rate << " Hz, " << intensity << " %, multi " << multi);
                // Both 0 % and 100 % intensity are tried, so both ends of the low-pass sweep meet
                // Nyquist limits of 16 kHz and 11.025 kHz.
                DirtModule m (MultiDirt::tubeMode, multi, rate, intensity);

                auto block = dirttest::programme ((int) rate, rate);
                const juce::AudioBuffer<double> dry (block.buffer);
                testsupport::runInChunks (m.dirt, block);

                ASSERT_TRUE (testsupport::allFinite (block.buffer));
                EXPECT_LT (peak (block.buffer), 2.0);
                EXPECT_GT (rmsOf (block.buffer), 0.25 * rmsOf (dry));
            }
}

TEST (DirtDspEffect, MainAndBandIntensitiesReachTheUnits)
{
    DirtDspEffect dirt;
    dirt.setMainIntensity (50.0);
    dirt.setBandIntensity (100.0, 0);
    dirt.setBandIntensity (50.0, 1);
    dirt.setBandIntensity (0.0, 2);

    // Each band unit's tube drive is the main intensity times the band intensity as fractions: 0.5
    // * 1.0 = 0.5, 0.5 * 0.5 = 0.25 and 0.5 * 0 = 0. The full-band unit takes the main value
    // alone.
    EXPECT_EQ (dirt.bandUnits[0].tube.saturator.drive, 0.5);
    EXPECT_EQ (dirt.bandUnits[1].tube.saturator.drive, 0.25);
    EXPECT_EQ (dirt.bandUnits[2].tube.saturator.drive, 0.0);
    EXPECT_EQ (dirt.fullBandUnit.tube.saturator.drive, 0.5);
    EXPECT_EQ (dirt.fullBandUnit.tape.saturator.drivePercent, 50.0);
}

TEST (DirtDspEffect, ModeSmoothingAndDynamicsReachEveryUnit)
{
    DirtDspEffect dirt;
    dirt.setMode (MultiDirt::tapeMode);
    dirt.setSmoothing (100.0);
    dirt.setDynamics (40.0);

    dirt.forEachModeUnit ([] (MultiDirt& unit)
                          {
                              EXPECT_EQ (unit.mode, MultiDirt::tapeMode);
                              EXPECT_TRUE (unit.tape.getIsPowered());
                              EXPECT_FALSE (unit.tube.getIsPowered());
                              // Smoothing at 100 % gives the 5 ms release, and dynamics at 40 %
                              // gives an attack of 40 % of 5 ms, which is 2 ms. The two settings
                              // therefore move separate times.
                              EXPECT_EQ (unit.tape.saturator.lossFollower.releaseMs, 5.0);
                              EXPECT_EQ (unit.tape.saturator.lossFollower.attackMs, 2.0);
                          });
}
} // namespace
