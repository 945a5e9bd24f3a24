/*
 * Tests ModuleShell with StandInUnit and StandInModule, which record the mode and intensity they
 * receive and scale the wet path by gain. One test checks how the main and band intensities
 * combine into what each band unit and the full-band unit get. The other checks that, with units
 * that leave the signal unchanged, the module's output equals a MultibandAlign reference. This
 * holds across mix, band mode, channel count and output gain. The run helper feeds the module in
 * chunks, each under a RealtimeGuard.
 */
#include "DSP/ModuleShell.h"
#include "support/AudioTestHelpers.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Stand-in mode unit: records what the shell sends it and scales its wet path by `gain`.
struct StandInUnit : MixableEffectBase
{
    // Both start at -1, so a test can tell whether the shell ever set them.
    int mode = -1;
    double intensity = -1.0;
    double gain = 1.0;

    // Its arguments are ignored. The unit keeps no state beyond its three fields.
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
    // Returns a fixed type only to satisfy the pure override. The two appliers below just store
    // what they are sent.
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
    // A count of -1 means everything from start to the end of the block.
    if (count < 0)
        count = block.numSamples() - start;
    for (int offset = start; offset < start + count; offset += chunk)
    {
        // The array always holds two pointers. For a mono block both point at channel 0, but the
        // module is told numChannels, so only the first is used.
        double* channels[2] = { block.channel (0) + offset,
                                block.channel (block.numChannels() > 1 ? 1 : 0) + offset };
        testsupport::RealtimeGuard guard;
        module.process (channels, block.numChannels(), std::min (chunk, start + count - offset));
    }
}

void fillNoise (testsupport::Block& block, int seed = 7)
{
    // The fixed seed makes every call produce the same noise, uniform in [-0.8, 0.8).
    juce::Random random (seed);
    for (int c = 0; c < block.numChannels(); ++c)
        for (int i = 0; i < block.numSamples(); ++i)
            block.channel (c)[i] = random.nextDouble() * 1.6 - 0.8;
}
} // namespace

TEST (ModuleShell, SendsMainTimesBandOverHundredToBandUnitsAndMainToFullBand)
{
    struct Case
    {
        double main, lo, mid, hi;
    };
    // For example, main 50 with bands 100, 50 and 0 should send 50, 25 and 0 to the band units and
    // 50 to the full-band unit.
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

        // The reference uses the same crossover frequencies but processes all 4096 samples in one
        // call. The module gets 512-sample chunks, so the comparison also shows that chunking
        // leaves the output unchanged.
        MultibandAlign reference;
        reference.setLoFreq (150.0);
        reference.setHiFreq (3000.0);
        reference.prepare (fs, 2, 4096);

        testsupport::Block block (4096, c.channels);
        fillNoise (block);
        testsupport::Block expected (4096, c.channels);
        expected.buffer.makeCopyOf (block.buffer);
        reference.process (expected.channels(), c.channels, 4096);
        // For example, -6 dB scales by about 0.501 and +3 dB by about 1.413.
        expected.buffer.applyGain (std::pow (10.0, c.outputDb / 20.0));

        run (module, block);
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < 4096; ++i)
                ASSERT_NEAR (block.channel (ch)[i], expected.channel (ch)[i], 1e-9) << "sample " << i;
    }
}
