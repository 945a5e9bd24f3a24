#include "DSP/Format/FormatDspEffect.h"

#include "support/AudioTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

// Owners reach the module and its units only through prepare(), which sizes their buffers.
static_assert (! testsupport::anyInitializeIsPublic<FormatDspEffect, MultiFormat, Bitcrusher, MPEGCombFilter,
                                                    SampleAndHoldContinuous, TransientFlattener>);

namespace
{
// Programme-like material: a bass line, a chord and decaying noise hits four times a second, with
// the right channel slightly different from the left.
void fillProgramme (testsupport::Block& block, double rate)
{
    juce::Random random (99);
    const double twoPi = juce::MathConstants<double>::twoPi;
    const int hitPeriod = static_cast<int> (rate / 4.0);
    for (int i = 0; i < block.numSamples(); ++i)
    {
        const double t = i / rate;
        const double hit = std::exp (-(i % hitPeriod) / (0.03 * rate)) * (random.nextDouble() * 2.0 - 1.0);
        const double bass = 0.25 * std::sin (twoPi * 55.0 * t * (1 + (i / hitPeriod) % 2));
        const double chord = 0.08 * (std::sin (twoPi * 330.0 * t) + std::sin (twoPi * 415.3 * t) + std::sin (twoPi * 493.9 * t));
        block.channel (0)[i] = 0.5 * hit + bass + chord;
        block.channel (1)[i] = 0.45 * hit + bass + 0.9 * chord;
    }
}

struct ModuleRig
{
    ModuleRig (double rate, int mode, bool multi)
    {
        // The first parameter update reaches the module before it is prepared.
        module.setIsPowered (true);
        module.setMix (100.0);
        module.setLoFreq (200.0);
        module.setHiFreq (2000.0);
        module.setIsMulti (multi);
        module.setMode (mode);
        module.setMainIntensity (80.0);
        for (int b = 0; b < 3; ++b)
        {
            module.setBandIntensity (100.0, b);
            module.setMakeup (0.0, b);
        }
        module.setNoise (30.0);
        module.setSmoothing (20.0);
        module.setTone (0.0);
        module.setOutputGain (0.0);
        module.prepare (rate, 2, blockSize);
    }

    void run (testsupport::Block& block) { testsupport::runInChunks (module, block, blockSize); }

    static constexpr int blockSize = 512;
    FormatDspEffect module;
};

const char* const modeNames[] = { "Degrade", "Resample", "Flatten", "Washed" };
} // namespace

TEST (FormatDspEffect, IsTheFormatModule)
{
    FormatDspEffect module;
    EXPECT_EQ (module.getType(), PelboDspEffect::Type::Format);
}

// Every mode, full band and in three bands, on programme material: finite, audibly different from
// the input, and within a sane level of it. The reference is the module at mix 0, which passes the
// input through the crossover's all-passes, so only the degradation itself counts as different.
TEST (FormatDspEffect, EveryModeProcessesProgrammeFullBandAndMultiband)
{
    for (double rate : { 44100.0, 48000.0 })
        for (int mode = 0; mode < 4; ++mode)
            for (bool multi : { false, true })
            {
                SCOPED_TRACE (testing::Message() << modeNames[mode] << (multi ? " multiband" : " full band") << " at " << rate);
                const int n = static_cast<int> (rate); // one second
                ModuleRig rig (rate, mode, multi), reference (rate, mode, multi);
                reference.module.setMix (0.0);
                testsupport::Block block (n), dry (n);
                fillProgramme (block, rate);
                fillProgramme (dry, rate);
                rig.run (block);
                reference.run (dry);

                ASSERT_TRUE (testsupport::allFinite (block.buffer));
                // Judge the second half, after the mode has faded in.
                const int half = n / 2;
                for (int c = 0; c < 2; ++c)
                {
                    const double dryLevel = testsupport::rms (dry.channel (c) + half, half);
                    const double wetLevel = testsupport::rms (block.channel (c) + half, half);
                    double diff = 0.0, peak = 0.0;
                    for (int i = half; i < n; ++i)
                    {
                        diff += std::pow (block.channel (c)[i] - dry.channel (c)[i], 2.0);
                        peak = std::max (peak, std::abs (block.channel (c)[i]));
                    }
                    const double diffLevel = std::sqrt (diff / half);
                    EXPECT_GT (diffLevel, 0.1 * dryLevel) << "channel " << c;
                    // The crusher's character lifts the level by up to about 7 dB at this drive.
                    EXPECT_GT (wetLevel, dryLevel * 0.25) << "channel " << c;
                    EXPECT_LT (wetLevel, dryLevel * 3.2) << "channel " << c;
                    EXPECT_LT (peak, 3.0) << "channel " << c;
                }
            }
}

// Cut-offs of up to 20 kHz lie above Nyquist at 32 kHz; the coefficient clamp keeps every mode
// stable there.
TEST (FormatDspEffect, EveryModeStaysFiniteAt32kHz)
{
    for (int mode = 0; mode < 4; ++mode)
        for (bool multi : { false, true })
            for (double intensity : { 1.0, 80.0 })
            {
                SCOPED_TRACE (testing::Message() << modeNames[mode] << (multi ? " multiband" : " full band") << " intensity " << intensity);
                ModuleRig rig (32000.0, mode, multi);
                rig.module.setMainIntensity (intensity);
                rig.module.setNoise (100.0);
                testsupport::Block block (32000);
                fillProgramme (block, 32000.0);
                rig.run (block);
                ASSERT_TRUE (testsupport::allFinite (block.buffer));
                EXPECT_LT (testsupport::rms (block.channel (0) + 16000, 16000), 2.0);
            }
}

TEST (FormatDspEffect, BandUnitsTakeTheirShareOfTheMainIntensity)
{
    FormatDspEffect module;
    module.setMainIntensity (50.0);
    module.setBandIntensity (50.0, 0);
    module.setBandIntensity (100.0, 1);
    module.setBandIntensity (0.0, 2);
    EXPECT_DOUBLE_EQ (module.bandUnits[0].mpegComb.intensity, 0.25);
    EXPECT_DOUBLE_EQ (module.bandUnits[1].mpegComb.intensity, 0.5);
    EXPECT_DOUBLE_EQ (module.bandUnits[2].mpegComb.intensity, 0.0);
    EXPECT_DOUBLE_EQ (module.fullBandUnit.mpegComb.intensity, 0.5);
    EXPECT_DOUBLE_EQ (module.bandUnits[0].bitcrusher.getMix(), 50.0);
}

TEST (FormatDspEffect, ModeNoiseAndSmoothingReachAllFourUnits)
{
    FormatDspEffect module;
    module.prepare (44100.0, 2, 512);
    module.setMode (MultiFormat::washed);
    module.setNoise (0.0);
    module.setSmoothing (100.0);
    module.forEachModeUnit ([] (MultiFormat& unit) {
        EXPECT_EQ (unit.getMode(), MultiFormat::washed);
        EXPECT_FALSE (unit.isModeSettled());
        EXPECT_DOUBLE_EQ (unit.mpegComb.combL1.getFeedback(), 0.60);
        EXPECT_DOUBLE_EQ (unit.mpegComb.outputVolume.gain, 1.0);
        EXPECT_DOUBLE_EQ (unit.sampleAndHold[0].glide, 1.0);
    });
}
