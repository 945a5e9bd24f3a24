#include "DSP/Width/WidthDspEffect.h"

#include "support/AudioTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
const char* const modeNames[] = { "Haas", "Mid/Side", "Detune", "Mono" };

// A wide stereo signal: a shared part and a part of each side's own, equally loud, so the channels
// correlate by about 0.5; with a bass line, a chord and noise hits, different on each side.
void fillWideProgramme (testsupport::Block& block, double rate)
{
    constexpr double twoPi = juce::MathConstants<double>::twoPi;
    juce::Random random (11);
    const int hitPeriod = (int) (rate / 4.0);
    for (int i = 0; i < block.numSamples(); ++i)
    {
        const double t = i / rate;
        const double hit = std::exp (-(i % hitPeriod) / (0.05 * rate));
        const double shared = 0.2 * std::sin (twoPi * 55.0 * t) + 0.1 * std::sin (twoPi * 330.0 * t)
                              + 0.15 * hit * (random.nextDouble() * 2.0 - 1.0);
        const double ownL = 0.2 * std::sin (twoPi * 82.4 * t + 0.3) + 0.1 * std::sin (twoPi * 440.0 * t)
                            + 0.15 * hit * (random.nextDouble() * 2.0 - 1.0);
        const double ownR = 0.2 * std::sin (twoPi * 73.4 * t + 1.1) + 0.1 * std::sin (twoPi * 523.3 * t)
                            + 0.15 * hit * (random.nextDouble() * 2.0 - 1.0);
        block.channel (0)[i] = shared + ownL;
        block.channel (1)[i] = shared + ownR;
    }
}

// Decorrelated noise: a shared part and each side's own part, equally loud.
void fillWideNoise (testsupport::Block& block)
{
    juce::Random random (5);
    for (int i = 0; i < block.numSamples(); ++i)
    {
        const double shared = random.nextDouble() - 0.5;
        block.channel (0)[i] = shared + random.nextDouble() - 0.5;
        block.channel (1)[i] = shared + random.nextDouble() - 0.5;
    }
}

double correlation (const double* left, const double* right, int n)
{
    double lr = 0.0, ll = 0.0, rr = 0.0;
    for (int i = 0; i < n; ++i)
    {
        lr += left[i] * right[i];
        ll += left[i] * left[i];
        rr += right[i] * right[i];
    }
    return lr / std::sqrt (ll * rr);
}

// The module as the processor's first parameter update leaves it, then prepared.
struct WidthModule
{
    WidthModule (double rate, int mode, bool multi, double width = 80.0, double bassMonoHz = 120.0,
                 int blockSize = 512)
    {
        module.setIsPowered (true);
        module.setMix (100.0);
        module.setIsMulti (multi);
        module.setMode (mode);
        module.setLoFreq (200.0);
        module.setHiFreq (2000.0);
        module.setMainIntensity (width);
        for (int b = 0; b < 3; ++b)
        {
            module.setBandIntensity (100.0, b);
            module.setMakeup (0.0, b);
        }
        module.setTone (0.0);
        module.setOutputGain (0.0);
        module.bassSplitter.setLoFreq (bassMonoHz);
        module.balancePanner.setPanPct (0.0);
        module.prepare (rate, 2, blockSize);
    }

    void run (testsupport::Block& block, int chunk = 512) { testsupport::runInChunks (module, block, chunk); }

    WidthDspEffect module;
};

// Every mode, full band and in three bands, at each rate: finite, audibly different from the
// module at mix 0 (the input through the crossovers' all-passes), at a sane level.
TEST (WidthDspEffect, EveryModeProcessesProgrammeFullBandAndInThreeBands)
{
    for (double rate : { 32000.0, 44100.0, 48000.0 })
        for (int mode = 0; mode < 4; ++mode)
            for (bool multi : { false, true })
            {
                SCOPED_TRACE (testing::Message() << modeNames[mode] << (multi ? " three bands" : " full band") << " at " << rate);
                const int n = (int) rate;
                WidthModule rig (rate, mode, multi), reference (rate, mode, multi);
                reference.module.setMix (0.0);
                testsupport::Block block (n), dry (n);
                fillWideProgramme (block, rate);
                fillWideProgramme (dry, rate);
                rig.run (block);
                reference.run (dry);

                ASSERT_TRUE (testsupport::allFinite (block.buffer));
                // Judged on both channels together: Haas leaves the left one alone.
                const auto measured = testsupport::measureAgainst (dry, block, n / 2);
                EXPECT_GT (measured.difference, 0.2);
                EXPECT_GT (measured.level, 0.5);
                EXPECT_LT (measured.level, 2.0);
                EXPECT_LT (measured.peak, 2.0);
            }
}

// Mono gives correlation 1; mid/side widening lowers it, more at a larger width.
TEST (WidthDspEffect, MonoCorrelatesFullyAndMidSideWideningLowersTheCorrelation)
{
    constexpr double rate = 48000.0;
    const int n = 48000, settled = 4800;
    auto outputCorrelation = [&] (int mode, double width)
    {
        WidthModule rig (rate, mode, false, width);
        testsupport::Block block (n);
        fillWideNoise (block);
        rig.run (block);
        return correlation (block.channel (0) + settled, block.channel (1) + settled, n - settled);
    };

    testsupport::Block input (n);
    fillWideNoise (input);
    const double inputCorrelation = correlation (input.channel (0), input.channel (1), n);
    ASSERT_NEAR (inputCorrelation, 0.5, 0.05);

    EXPECT_NEAR (outputCorrelation (MultiWidth::monoMode, 100.0), 1.0, 1e-12);
    const double half = outputCorrelation (MultiWidth::midSideMode, 50.0);
    const double full = outputCorrelation (MultiWidth::midSideMode, 100.0);
    EXPECT_LT (half, inputCorrelation - 0.2);
    EXPECT_LT (full, half - 0.2);
}

// Below the bass-mono frequency the output is mono in every mode, full band and in three bands;
// set to 20 Hz, the bass keeps its width.
TEST (WidthDspEffect, BassMonoMakesTheBandBelowTheSplitMonoInEveryMode)
{
    constexpr double rate = 48000.0;
    const int n = 96000, settled = 9600;
    auto lowBandCorrelation = [&] (int mode, bool multi, double bassMonoHz)
    {
        WidthModule rig (rate, mode, multi, 100.0, bassMonoHz);
        testsupport::Block block (n);
        fillWideNoise (block);
        rig.run (block);

        // Well below 320 Hz: a 96 dB/octave low pass at 80 Hz.
        VazirEru::FilterIIR::LinkwitzRileyStereo<true> lowPass { VazirEru::FilterIIR::lrLowPass, 80.0, 3 };
        lowPass.initialize (rate);
        for (int i = 0; i < n; ++i)
            lowPass.process (block.channel (0)[i], block.channel (1)[i]);
        return correlation (block.channel (0) + settled, block.channel (1) + settled, n - settled);
    };

    for (int mode = 0; mode < 4; ++mode)
        for (bool multi : { false, true })
        {
            SCOPED_TRACE (testing::Message() << modeNames[mode] << (multi ? " three bands" : " full band"));
            EXPECT_GT (lowBandCorrelation (mode, multi, 320.0), 0.995);
        }
    EXPECT_LT (lowBandCorrelation (MultiWidth::midSideMode, false, 20.0), 0.0);
    EXPECT_LT (lowBandCorrelation (MultiWidth::haasMode, false, 20.0), 0.9);
}

// What the wet path makes of a block when the width units leave it alone: the bass band below
// bassHz is taken out before the band split and added back after it, so only the rest carries the
// band crossovers' all-passes. A plain split with both crossovers aligned is the dry path.
struct TransparentWetReference
{
    TransparentWetReference (double rate, double bandLoHz, double bandHiHz, double bassHz)
    {
        bands.setLoFreq (bandLoHz);
        bands.setHiFreq (bandHiHz);
        bassSplit.setLoFreq (bassHz);
        bands.prepare (rate, 2, 4096);
        bassSplit.prepare (rate, 2, 4096);
    }

    void process (testsupport::Block& block)
    {
        const int n = block.numSamples(), channels = block.numChannels();
        testsupport::Block bass (n);
        int offset = 0;
        bassSplit.processInBands (block.channels(), channels, n, [&] (juce::AudioBuffer<double>* b, int m) {
            for (int c = 0; c < 2; ++c)
                bass.buffer.copyFrom (c, offset, b[MultibandSplitter::low], c, 0, m);
            b[MultibandSplitter::low].clear (0, m);
            offset += m;
        });
        bands.process (block.channels(), channels, n);
        for (int c = 0; c < channels; ++c)
            block.buffer.addFrom (c, 0, bass.buffer, c, 0, n);
    }

    MultibandAlign bands;
    MultibandSplitter bassSplit;
};

// With identical channels and widths that leave them alone, the bass band is mono already and
// every unit passes: the output is the reference above at mix 100 and the dry path's alignment by
// both splitters at mix 0.
TEST (WidthDspEffect, TransparentSettingsPassTheBassAroundTheBandSplit)
{
    constexpr double rate = 44100.0;
    struct Case
    {
        int mode;
        double width;
        bool multi;
        double mix;
        int channels;
    };
    const Case cases[] = {
        { MultiWidth::haasMode, 0.0, false, 100.0, 2 },  { MultiWidth::midSideMode, 0.0, true, 100.0, 2 },
        { MultiWidth::detuneMode, 0.0, false, 100.0, 2 }, { MultiWidth::monoMode, 100.0, true, 100.0, 2 },
        { MultiWidth::monoMode, 100.0, false, 100.0, 1 }, { MultiWidth::haasMode, 0.0, true, 0.0, 2 },
        { MultiWidth::monoMode, 100.0, false, 0.0, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << modeNames[c.mode] << " width " << c.width << " mix " << c.mix
                                         << (c.multi ? " three bands" : " full band") << ", " << c.channels << " channel(s)");
        WidthModule rig (rate, c.mode, c.multi, c.width, 150.0);
        rig.module.setMix (c.mix);
        rig.module.prepare (rate, 2, 512);

        testsupport::Block block (8192, c.channels);
        block.fillNoise (0.7);
        if (c.channels == 2)
            block.buffer.copyFrom (1, 0, block.buffer, 0, 0, 8192);
        testsupport::Block expected (8192, c.channels);
        expected.buffer.makeCopyOf (block.buffer);
        if (c.mix == 100.0)
        {
            TransparentWetReference reference (rate, 200.0, 2000.0, 150.0);
            reference.process (expected);
        }
        else
        {
            MultibandAlign bands, bass;
            bands.setLoFreq (200.0);
            bands.setHiFreq (2000.0);
            bass.setLoFreq (150.0);
            bass.setHiFreq (rig.module.bassSplitter.getHiFreq());
            bands.prepare (rate, 2, 4096);
            bass.prepare (rate, 2, 4096);
            bands.process (expected.channels(), c.channels, 8192);
            bass.process (expected.channels(), c.channels, 8192);
        }

        rig.run (block);
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < 8192; ++i)
                ASSERT_NEAR (block.channel (ch)[i], expected.channel (ch)[i], 1e-9) << i;
    }
}

// The balance acts after the width processing and the bass: at -100 % the left carries L + R and
// the right is silent.
TEST (WidthDspEffect, FullLeftBalanceSumsBothSidesOnTheLeft)
{
    constexpr double rate = 48000.0;
    WidthModule rig (rate, MultiWidth::midSideMode, false, 0.0, 120.0);
    rig.module.balancePanner.setPanPct (-100.0);
    rig.module.prepare (rate, 2, 512);

    // Identical channels keep the bass band as it is, so the reference needs no mono sum.
    testsupport::Block block (4096), expected (4096);
    block.fillNoise (0.7);
    block.buffer.copyFrom (1, 0, block.buffer, 0, 0, 4096);
    expected.buffer.makeCopyOf (block.buffer);
    TransparentWetReference reference (rate, 200.0, 2000.0, 120.0);
    reference.process (expected);

    rig.run (block);
    for (int i = 0; i < 4096; ++i)
    {
        ASSERT_NEAR (block.channel (0)[i], 2.0 * expected.channel (0)[i], 1e-9) << i;
        ASSERT_EQ (block.channel (1)[i], 0.0) << i;
    }
}

// A switched-off module passes its input bit for bit once its ramps have settled: both splitters'
// alignments fade out with it.
TEST (WidthDspEffect, SwitchedOffModulePassesInputUnchanged)
{
    constexpr double rate = 48000.0;
    WidthModule rig (rate, MultiWidth::detuneMode, true, 90.0, 250.0);
    rig.module.setTone (60.0);
    rig.module.setOutputGain (-9.0);
    rig.module.balancePanner.setPanPct (40.0);

    testsupport::Block running (9600);
    fillWideNoise (running);
    rig.run (running);
    rig.module.setIsPowered (false);
    testsupport::Block fading (4800);
    fillWideNoise (fading);
    rig.run (fading);

    testsupport::Block block (4096);
    block.fillNoise (0.8);
    const juce::AudioBuffer<double> input (block.buffer);
    rig.run (block);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 4096; ++i)
            ASSERT_EQ (block.channel (ch)[i], input.getSample (ch, i)) << i;
}

// Blocks longer than the bass buffer are processed in slices: one long call gives what short
// calls give, without allocating.
TEST (WidthDspEffect, LongBlocksMatchShortOnes)
{
    constexpr double rate = 48000.0;
    for (int mode = 0; mode < 4; ++mode)
    {
        SCOPED_TRACE (modeNames[mode]);
        WidthModule longCalls (rate, mode, true, 70.0, 200.0, 10000), shortCalls (rate, mode, true, 70.0, 200.0, 512);
        longCalls.module.balancePanner.setPanPct (-30.0);
        shortCalls.module.balancePanner.setPanPct (-30.0);

        testsupport::Block a (30000), b (30000);
        fillWideProgramme (a, rate);
        fillWideProgramme (b, rate);
        longCalls.run (a, 10000);
        shortCalls.run (b, 512);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 30000; ++i)
                ASSERT_NEAR (a.channel (ch)[i], b.channel (ch)[i], 1e-12) << i;
    }
}

TEST (WidthDspEffect, ControlsReachTheModeUnits)
{
    WidthDspEffect module;
    EXPECT_EQ (module.getType(), PelboDspEffect::Type::Width);

    module.setMode (MultiWidth::detuneMode);
    module.setMainIntensity (50.0);
    module.setBandIntensity (100.0, 0);
    module.setBandIntensity (50.0, 1);
    module.setBandIntensity (0.0, 2);

    const double expected[] = { 50.0, 25.0, 0.0 };
    for (int b = 0; b < 3; ++b)
    {
        EXPECT_EQ (module.bandUnits[b].chorus.getMix(), expected[b]);
        EXPECT_DOUBLE_EQ (module.bandUnits[b].haas.amount, std::pow (expected[b] / 100.0, 2.0));
    }
    EXPECT_EQ (module.fullBandUnit.monoizer.getMix(), 50.0);
    module.forEachModeUnit ([] (MultiWidth& unit) {
        EXPECT_EQ (unit.mode, MultiWidth::detuneMode);
        EXPECT_TRUE (unit.chorus.getIsPowered());
        EXPECT_FALSE (unit.haas.getIsPowered() || unit.midSide.getIsPowered() || unit.monoizer.getIsPowered());
    });
}
} // namespace
