#include "DSP/Common/ModuleShell.h"
#include "support/AudioTestHelpers.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Stand-in mode unit: records what the shell sends it and scales its wet path by `gain`.
struct StandInUnit : MixableEffectBase
{
    int mode = -1;
    double intensity = -1.0;
    double gain = 1.0;

    void initialize (double, int, int) override {}
    void processBuffer (double** channels, int numChannels, int numSamples) override
    {
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < numSamples; ++i)
                channels[c][i] *= gain;
    }
};

class StandInModule : public ModuleShell<StandInUnit>
{
public:
    Type getType() const override { return Type::Dirt; }

protected:
    void applyMode (StandInUnit& unit, int newMode) override { unit.mode = newMode; }
    void applyIntensity (StandInUnit& unit, double percent) override { unit.intensity = percent; }
};

constexpr double fs = 48000.0;

// Processes the block in chunks of `chunk` samples, each call under the allocation guard.
void run (PelboDspEffect& module, testsupport::Block& block, int chunk = 512, int start = 0,
          int count = -1)
{
    if (count < 0)
        count = block.numSamples() - start;
    for (int offset = start; offset < start + count; offset += chunk)
    {
        double* channels[2] = { block.channel (0) + offset,
                                block.channel (block.numChannels() > 1 ? 1 : 0) + offset };
        testsupport::RealtimeGuard guard;
        module.process (channels, block.numChannels(), std::min (chunk, start + count - offset));
    }
}

} // namespace

TEST (ModuleShell, SendsMainTimesBandOverHundredToBandUnitsAndMainToFullBand)
{
    struct Case
    {
        double main, lo, mid, hi;
    };
    for (const auto& c : { Case { 50, 100, 50, 0 }, Case { 100, 0, 100, 30 }, Case { 0, 80, 80, 80 },
                           Case { 25, 40, 100, 100 } })
    {
        StandInModule module;
        // Bands first, then main: every setter recomputes all four amounts.
        module.setBandIntensity (c.lo, 0);
        module.setBandIntensity (c.mid, 1);
        module.setBandIntensity (c.hi, 2);
        module.setMainIntensity (c.main);

        EXPECT_DOUBLE_EQ (module.bandUnits[0].intensity, c.main * c.lo / 100.0);
        EXPECT_DOUBLE_EQ (module.bandUnits[1].intensity, c.main * c.mid / 100.0);
        EXPECT_DOUBLE_EQ (module.bandUnits[2].intensity, c.main * c.hi / 100.0);
        EXPECT_DOUBLE_EQ (module.fullBandUnit.intensity, c.main);
    }
}

// With units and tone that leave the signal alone, the wet path is the input through the two
// crossover all-passes, which is exactly the dry path: every mix gives that signal, scaled by the
// output gain, with no comb filtering.
TEST (ModuleShell, TransparentUnitsGiveTheAlignedInputAtEveryMix)
{
    struct Case
    {
        double mix;
        bool multi;
        int channels;
        double outputDb;
    };
    const Case cases[] = { { 100, true, 2, 0 },  { 50, true, 2, 0 },   { 0, true, 2, 0 },
                           { 100, false, 2, 0 }, { 30, false, 2, -6 }, { 0, false, 2, -6 },
                           { 50, true, 1, 3 },   { 0, true, 1, -12 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "mix " << c.mix << " multi " << c.multi << " channels "
                                         << c.channels << " output " << c.outputDb);
        StandInModule module;
        module.setLoFreq (150.0);
        module.setHiFreq (3000.0);
        module.setMix (c.mix);
        module.setIsMulti (c.multi);
        module.setOutputGain (c.outputDb);
        module.prepare (fs, 2, 512);

        MultibandAlign reference;
        reference.setLoFreq (150.0);
        reference.setHiFreq (3000.0);
        reference.prepare (fs, 2, 4096);

        testsupport::Block block (4096, c.channels);
        block.fillNoise (0.8);
        testsupport::Block expected (4096, c.channels);
        expected.buffer.makeCopyOf (block.buffer);
        reference.process (expected.channels(), c.channels, 4096);
        expected.buffer.applyGain (std::pow (10.0, c.outputDb / 20.0));

        run (module, block);
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < 4096; ++i)
                ASSERT_NEAR (block.channel (ch)[i], expected.channel (ch)[i], 1e-9) << "sample " << i;
    }
}

TEST (ModuleShell, ModeReachesAllFourUnits)
{
    StandInModule module;
    module.setMode (2);
    module.forEachModeUnit ([] (StandInUnit& unit) { EXPECT_EQ (unit.mode, 2); });
}

// A module that is off passes its input bit for bit once its ramps have settled, whatever its
// output gain, tone, crossovers and units would do to it.
TEST (ModuleShell, SwitchedOffModulePassesInputUnchanged)
{
    for (const double outputDb : { -12.0, -100.0, 6.0 })
    {
        SCOPED_TRACE (outputDb);
        StandInModule module;
        module.setLoFreq (300.0);
        module.setHiFreq (5000.0);
        module.setTone (80.0);
        module.setMix (70.0);
        module.setOutputGain (outputDb);
        module.forEachModeUnit ([] (StandInUnit& unit) { unit.gain = 0.5; });
        module.prepare (fs, 2, 512);

        testsupport::Block block (48000);
        block.fillNoise (0.8);
        run (module, block, 512, 0, 4096);

        module.setIsPowered (false);
        EXPECT_FALSE (module.splitter.getIsPowered());
        run (module, block, 512, 4096, 2048); // 35 ms is 1680 samples

        testsupport::Block input (48000);
        input.buffer.makeCopyOf (block.buffer);
        run (module, block, 512, 8192, 8192);
        for (int c = 0; c < 2; ++c)
            for (int i = 8192; i < 16384; ++i)
                ASSERT_EQ (block.channel (c)[i], input.channel (c)[i]) << "sample " << i;
        EXPECT_EQ (module.splitter.getCurrentLevelDb(), MixableEffectBase::floorDb);
    }
}

// Output gain -100 dB mutes wet and dry alike while the module is on; after power-off the dry
// gain is back at unity within its 20 ms ramp.
TEST (ModuleShell, MutedByOutputGainUntilPoweredOff)
{
    StandInModule module;
    module.setMix (50.0);
    module.setOutputGain (-100.0);
    module.prepare (fs, 2, 480);

    testsupport::Block block (9600);
    block.fillNoise (0.8);
    run (module, block, 480, 0, 4800);
    for (int i = 0; i < 4800; ++i)
        ASSERT_EQ (block.channel (0)[i], 0.0);

    module.setIsPowered (false);
    run (module, block, 480, 4800, 480);
    EXPECT_TRUE (module.dryGain.isSmoothing());
    EXPECT_EQ (module.dryGain.getGainLinear(), 1.0);
    run (module, block, 480, 5280, 480); // 960 samples: 20 ms at 48 kHz
    EXPECT_FALSE (module.dryGain.isSmoothing());
    EXPECT_EQ (module.getOutputGainDb(), -100.0);
}

TEST (ModuleShell, ToneAtFiftyTiltsSixDecibelsEachWay)
{
    StandInModule module;
    module.setTone (50.0);
    EXPECT_DOUBLE_EQ (module.tone.highShelf.getGainDb(), 6.0);
    EXPECT_DOUBLE_EQ (module.tone.lowShelf.getGainDb(), -6.0);

    module.setOutputGain (0.0);
    module.prepare (fs, 2, 512);

    // Far from the 635 Hz pivot each shelf is near its full gain and the other near flat.
    auto gainDbAt = [&module] (double freq)
    {
        testsupport::Block block (48000);
        block.fillSine (freq, fs, 0.25);
        run (module, block);
        const int tail = 24000;
        return 20.0 * std::log10 (testsupport::rms (block.channel (0) + tail, tail) / (0.25 / std::sqrt (2.0)));
    };
    EXPECT_NEAR (gainDbAt (16000.0), 6.0, 0.3);
    EXPECT_NEAR (gainDbAt (20.0), -6.0, 0.3);

    module.setTone (-50.0);
    EXPECT_NEAR (gainDbAt (16000.0), -6.0, 0.3);
}

// Switching multiband on fades the band units and makeups in and the full-band unit out over the
// same 35 ms, without a jump; a band makeup then lifts its band over its 20 ms smoother.
TEST (ModuleShell, MultibandSwitchCrossfadesOver35Milliseconds)
{
    constexpr double rate = 44100.0;
    constexpr int rampSamples = 1543; // floor (0.035 * 44100)
    StandInModule module;
    module.setIsMulti (false);
    module.setOutputGain (0.0);
    for (auto& unit : module.bandUnits)
        unit.gain = 0.5;
    module.fullBandUnit.gain = 0.25;
    module.prepare (rate, 2, 512);

    // DC passes the low band and the all-passes at unity, so the output shows the stage gains.
    testsupport::Block block (44100);
    block.fill (1.0);
    run (module, block, 512, 0, 22050);
    EXPECT_NEAR (block.channel (0)[22049], 0.25, 1e-6);

    module.setIsMulti (true);
    run (module, block, rampSamples, 22050, rampSamples);
    const double* out = block.channel (0) + 22050;
    double largestStep = 0.0;
    for (int i = 1; i < rampSamples; ++i)
        largestStep = std::max (largestStep, std::abs (out[i] - out[i - 1]));
    EXPECT_LT (largestStep, 0.01);
    EXPECT_GT (std::abs (out[rampSamples - 2] - 0.5), 1e-6); // still fading one sample before the end
    EXPECT_NEAR (out[rampSamples - 1], 0.5, 1e-6);           // done on the last ramp step
    EXPECT_EQ (module.bandUnits[0].getCurrentLevelDb(), 0.0);
    EXPECT_EQ (module.makeups[2].getCurrentLevelDb(), 0.0);
    EXPECT_EQ (module.fullBandUnit.getCurrentLevelDb(), MixableEffectBase::floorDb);

    module.setMakeup (6.0, 0);
    const double lifted = 0.5 * std::pow (10.0, 6.0 / 20.0);
    const int start = 22050 + rampSamples;
    run (module, block, 441, start, 882); // 20 ms: 99 % of the step
    EXPECT_NEAR (block.channel (0)[start + 881], lifted, 0.011 * (lifted - 0.5));
    run (module, block, 512, start + 882, 44100 - start - 882);
    EXPECT_NEAR (block.channel (1)[44099], lifted, 1e-6);
}

// Blocks longer than the band buffers and the units' buffers are processed in slices with the
// same result as short blocks, ramps and all, without allocating.
TEST (ModuleShell, LongBlocksMatchShortBlocks)
{
    for (const int preparedBlock : { 512, 10000 })
    {
        SCOPED_TRACE (preparedBlock);
        StandInModule whole, sliced;
        for (auto* module : { &whole, &sliced })
        {
            module->setMix (60.0);
            module->setOutputGain (-3.0);
            module->setTone (30.0);
            module->bandUnits[0].gain = 0.3;
            module->bandUnits[1].gain = 1.7;
            module->bandUnits[2].gain = -0.6;
            module->fullBandUnit.gain = 0.8;
            module->prepare (fs, 2, preparedBlock);
            // Ramps under way while the long block runs.
            module->setIsMulti (false);
            module->setMix (90.0);
            module->setOutputGain (4.0);
            module->setMakeup (-5.0, 1);
        }

        testsupport::Block a (30000), b (30000);
        a.fillNoise (0.8);
        b.buffer.makeCopyOf (a.buffer);
        run (whole, a, 10000);
        run (sliced, b, 512);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 30000; ++i)
                ASSERT_NEAR (a.channel (c)[i], b.channel (c)[i], 1e-12) << "sample " << i;
    }
}

// A new sample rate ends every ramp and clears the filters, so silence in gives silence out.
TEST (ModuleShell, InitializeEndsRampsAndClearsFilterState)
{
    StandInModule module;
    module.setTone (70.0);
    module.setOutputGain (0.0);
    module.prepare (fs, 2, 512);
    testsupport::Block noise (4096);
    noise.fillNoise (0.8);
    run (module, noise);

    module.setIsMulti (false);
    module.setMix (40.0);
    module.setOutputGain (-6.0);
    module.prepare (96000.0, 2, 512);
    EXPECT_FALSE (module.getLevelRamp().isSmoothing());
    EXPECT_FALSE (module.fullBandUnit.getLevelRamp().isSmoothing());
    EXPECT_FALSE (module.wetGain.isSmoothing());
    EXPECT_EQ (module.splitter.getBandCapacity(), ModuleShellBase::unitBlockSize);

    testsupport::Block silence (2048);
    run (module, silence);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 2048; ++i)
            ASSERT_EQ (silence.channel (c)[i], 0.0);
}

TEST (ModuleShell, PowerAndMultibandFlagsReachTheUnits)
{
    StandInModule module;
    module.setIsPowered (false);
    module.setIsMulti (true);
    EXPECT_TRUE (module.getIsMulti());
    EXPECT_FALSE (module.splitter.getIsPowered()); // follows the module, not the switch
    for (int b = 0; b < 3; ++b)
    {
        EXPECT_TRUE (module.bandUnits[b].getIsPowered());
        EXPECT_TRUE (module.makeups[b].getIsPowered());
    }
    EXPECT_FALSE (module.fullBandUnit.getIsPowered());

    module.setIsPowered (true);
    module.setIsMulti (false);
    EXPECT_TRUE (module.splitter.getIsPowered());
    EXPECT_FALSE (module.bandUnits[1].getIsPowered());
    EXPECT_FALSE (module.makeups[1].getIsPowered());
    EXPECT_TRUE (module.fullBandUnit.getIsPowered());
}

// The band index comes from the parameter callbacks; one outside 0..2 must not write past the
// three bands.
TEST (ModuleShell, BandIndexOutsideTheThreeBandsIsIgnored)
{
    StandInModule module;
    module.setMainIntensity (50.0);
    module.setMakeup (6.0, 3);
    module.setMakeup (6.0, -1);
    module.setBandIntensity (80.0, 3);
    module.setBandIntensity (80.0, -1);
    for (int b = 0; b < 3; ++b)
    {
        EXPECT_EQ (module.makeups[b].gain, 1.0);
        EXPECT_EQ (module.getBandIntensity (b), 0.0);
        EXPECT_EQ (module.bandUnits[b].intensity, 0.0);
    }
}
