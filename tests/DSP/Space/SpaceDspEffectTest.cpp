#include "DSP/Space/SpaceDspEffect.h"

#include "DSP/dsp_core/ReverbMath.h"
#include "support/AudioTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
const char* const modeNames[] = { "Hall", "Plate", "Spring", "Slap" };

// Programme-like stereo material: a bass line, a chord and noise hits four times a second,
// different on each side.
void fillProgramme (testsupport::Block& block, double rate, int numSamples)
{
    constexpr double twoPi = juce::MathConstants<double>::twoPi;
    juce::Random random (17);
    const int hitPeriod = (int) (rate / 4.0);
    for (int i = 0; i < numSamples; ++i)
    {
        const double t = i / rate;
        const double hit = std::exp (-(i % hitPeriod) / (0.03 * rate));
        for (int c = 0; c < block.numChannels(); ++c)
            block.channel (c)[i] = 0.25 * std::sin (twoPi * (55.0 + 5.0 * c) * t) + 0.1 * std::sin (twoPi * 440.0 * t + c)
                                   + 0.08 * std::sin (twoPi * 659.3 * t) + 0.3 * hit * (random.nextDouble() * 2.0 - 1.0);
    }
}

double rmsOver (testsupport::Block& block, int start, int n)
{
    double sum = 0.0;
    for (int c = 0; c < block.numChannels(); ++c)
        for (int i = start; i < start + n; ++i)
            sum += block.channel (c)[i] * block.channel (c)[i];
    return std::sqrt (sum / (n * block.numChannels()));
}

// The module as the processor's first parameter update leaves it at the table defaults (size 50,
// stereo 100, no duck, cuts at 20 Hz and 20 kHz), fully wet, at the given time; then prepared.
struct SpaceModule
{
    SpaceModule (double rate, int mode, bool multi, double time = 50.0, int blockSize = 512)
    {
        auto& m = *module;
        m.setIsPowered (true);
        m.setMix (100.0);
        m.setIsMulti (multi);
        m.setMode (mode);
        m.setLoFreq (200.0);
        m.setHiFreq (2000.0);
        m.setMainIntensity (time);
        // Band units that differ from each other and from the full-band unit.
        const double bandIntensities[] = { 100.0, 70.0, 40.0 };
        for (int b = 0; b < 3; ++b)
        {
            m.setBandIntensity (bandIntensities[b], b);
            m.setMakeup (0.0, b);
        }
        m.setTone (0.0);
        m.setOutputGain (0.0);
        m.forEachModeUnit ([] (MultiVerb& unit) {
            unit.hall.size = 40.0;
            unit.plate.roomScale = unit.spring.roomScale = VazirEru::ReverbAlgo::sizeScale (40.0);
            unit.slap.setFeedback (0.495);
            unit.slap.setSpread (100.0);
        });
        prepare (rate, blockSize);
    }

    void prepare (double rate, int blockSize) { module->prepare (rate, 2, blockSize); }

    void run (testsupport::Block& block, int chunk = 512) { testsupport::runInChunks (*module, block, chunk); }

    std::unique_ptr<SpaceDspEffect> module = std::make_unique<SpaceDspEffect>();
};

bool isStable (const BiquadRBJ& filter)
{
    const auto& k = filter.getCoefficients();
    return std::abs (k.a2) < 1.0 && std::abs (k.a1) < 1.0 + k.a2;
}

// Every mode, full band and in three bands, at each rate, on a second of programme and then
// silence: finite, at a sane level, with a tail that is there after the input stops and dies
// away. The 20 kHz low cut stays a stable filter below 40 kHz.
TEST (SpaceDspEffect, EveryModeRingsOnAndDecaysAtEveryRate)
{
    for (double rate : { 32000.0, 44100.0, 48000.0 })
        for (int mode = 0; mode < 4; ++mode)
            for (bool multi : { false, true })
            {
                SCOPED_TRACE (testing::Message() << modeNames[mode] << (multi ? " three bands" : " full band") << " at " << rate);
                SpaceModule rig (rate, mode, multi);
                EXPECT_TRUE (isStable (rig.module->lowPass));

                const int played = (int) rate, window = (int) (0.3 * rate);
                testsupport::Block block ((int) (3.5 * rate));
                fillProgramme (block, rate, played);
                const double in = rmsOver (block, 0, played);
                rig.run (block);

                ASSERT_TRUE (testsupport::allFinite (block.buffer));
                const double wet = rmsOver (block, window, played - window);
                EXPECT_GT (wet, 0.25 * in);
                EXPECT_LT (wet, 2.0 * in);
                double peak = 0.0;
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < block.numSamples(); ++i)
                        peak = std::max (peak, std::abs (block.channel (c)[i]));
                EXPECT_LT (peak, 2.5);

                const double tail = rmsOver (block, played, window);
                const double late = rmsOver (block, block.numSamples() - window, window);
                EXPECT_GT (tail, 0.05 * in) << "rings on after the input stops";
                EXPECT_LT (late, 0.03 * tail) << "and dies away";
            }
}

// The time control reaches each engine by its own law, per band as main * band / 100 and in full
// as the main value: hall time in percent, plate length of up to 6.5 s, spring decay of up to
// 5 s, slapback delay of up to 100 ms. The mode powers exactly one engine in every unit.
TEST (SpaceDspEffect, TimeReachesEachEngineAndTheModePowersOne)
{
    SpaceDspEffect module;
    EXPECT_EQ (module.getType(), PelboDspEffect::Type::Space);

    module.setMode (MultiVerb::springMode);
    module.setMainIntensity (50.0);
    module.setBandIntensity (100.0, 0);
    module.setBandIntensity (50.0, 1);
    module.setBandIntensity (0.0, 2);

    auto expectTime = [] (MultiVerb& unit, double time)
    {
        SCOPED_TRACE (time);
        EXPECT_EQ (unit.hall.time, time);
        EXPECT_DOUBLE_EQ (unit.plate.lengthMs, 6500.0 * time / 100.0);
        EXPECT_DOUBLE_EQ (unit.spring.decayMs, 5000.0 * time / 100.0);
        EXPECT_DOUBLE_EQ (unit.slap.delayLeftMs.getTargetValue(), time);
        EXPECT_TRUE (unit.hall.needsUpdate && unit.plate.needsUpdate && unit.spring.needsUpdate);
    };
    const double bandTimes[] = { 50.0, 25.0, 0.0 };
    for (int b = 0; b < 3; ++b)
        expectTime (module.bandUnits[b], bandTimes[b]);
    expectTime (module.fullBandUnit, 50.0);
    module.setMainIntensity (100.0);
    expectTime (module.fullBandUnit, 100.0);

    module.forEachModeUnit ([] (MultiVerb& unit) {
        EXPECT_EQ (unit.mode, MultiVerb::springMode);
        EXPECT_TRUE (unit.spring.getIsPowered());
        EXPECT_FALSE (unit.hall.getIsPowered() || unit.plate.getIsPowered() || unit.slap.getIsPowered());
    });
}

// The width acts on the reverb signal only, after the engines: w mixes the signal with its mid
// as w * (L, R) + (1 - w) * (L + R) / 2. Width 1 leaves the image as it is; width 0 is mono.
TEST (SpaceDspEffect, WidthNarrowsTheReverbTowardsItsMid)
{
    constexpr double rate = 48000.0;
    const int n = 48000;
    auto render = [&] (double width)
    {
        SpaceModule rig (rate, MultiVerb::hallMode, false);
        rig.module->stereoWidth = width;
        rig.module->widthSmoother.current = width;
        auto block = std::make_unique<testsupport::Block> (n);
        fillProgramme (*block, rate, n);
        rig.run (*block);
        return block;
    };

    auto full = render (1.0);
    for (const double width : { 0.0, 0.5 })
    {
        SCOPED_TRACE (width);
        auto narrowed = render (width);
        for (int i = 0; i < n; ++i)
        {
            const double l = full->channel (0)[i], r = full->channel (1)[i], mid = (l + r) * 0.5;
            ASSERT_NEAR (narrowed->channel (0)[i], width * l + (1.0 - width) * mid, 1e-9) << i;
            ASSERT_NEAR (narrowed->channel (1)[i], width * r + (1.0 - width) * mid, 1e-9) << i;
            if (width == 0.0)
            {
                ASSERT_EQ (narrowed->channel (0)[i], narrowed->channel (1)[i]) << i;
            }
        }
    }
    EXPECT_GT (rmsOver (*full, 0, n), 0.01);
}

// The ducker is keyed by the module's own input, not by the reverb: a square wave at -18 dBFS
// (a constant side-chain level) lowers the reverb signal by 27 dB at the -48 dB threshold, and
// not at all at 0 dB.
TEST (SpaceDspEffect, DuckingFollowsTheModuleInput)
{
    constexpr double rate = 48000.0;
    const int n = 48000, settled = 24000;
    const double level = std::pow (10.0, -18.0 / 20.0);
    auto render = [&] (double thresholdDb)
    {
        SpaceModule rig (rate, MultiVerb::slapMode, false, 20.0);
        rig.module->ducker.thresholdDb = thresholdDb;
        auto block = std::make_unique<testsupport::Block> (n);
        for (int i = 0; i < n; ++i)
            block->channel (0)[i] = block->channel (1)[i] = (i / 40) % 2 == 0 ? level : -level;
        rig.run (*block);
        EXPECT_NEAR (rig.module->ducker.gainDb, thresholdDb == 0.0 ? 0.0 : -27.0, 1e-9);
        return block;
    };

    auto open = render (0.0);
    auto ducked = render (-48.0);
    const double gain = std::pow (10.0, -27.0 / 20.0);
    double peak = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int i = settled; i < n; ++i)
        {
            peak = std::max (peak, std::abs (open->channel (c)[i]));
            ASSERT_NEAR (ducked->channel (c)[i], gain * open->channel (c)[i], 1e-9) << i;
        }
    EXPECT_GT (peak, 0.05);
}

// Predelay 0 adds no delay: at time 20 the slapback's echo is the first thing out, 20 ms late,
// with nothing of the dry input before it. 10 ms of predelay come on top. A new predelay glides
// by the 100 ms one-pole law instead of jumping.
TEST (SpaceDspEffect, PredelayAddsToTheEchoAndGlides)
{
    constexpr double rate = 48000.0;
    const int n = 4800;
    for (const double predelayMs : { 0.0, 10.0 })
    {
        SCOPED_TRACE (predelayMs);
        SpaceModule rig (rate, MultiVerb::slapMode, false, 20.0);
        rig.module->preDelayMs = predelayMs;
        rig.module->preDelaySmoother.current = predelayMs;
        testsupport::Block block (n);
        block.channel (0)[0] = block.channel (1)[0] = 0.5;
        rig.run (block);
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ (testsupport::firstNonZero (block.channel (c), n), (int) std::lround ((20.0 + predelayMs) * 0.001 * rate));
    }

    SpaceModule rig (rate, MultiVerb::slapMode, false, 20.0);
    rig.module->preDelayMs = 100.0;
    const double step = 1.0 - VazirEru::Smoothing::timeLawCoefficient (100.0, rate);
    testsupport::Block block (480);
    block.fillNoise (0.3);
    rig.run (block);
    EXPECT_NEAR (rig.module->preDelayLeft.getDelayMs(), 100.0 * (1.0 - std::pow (step, 480)), 1e-6) << "after 10 ms";
    EXPECT_LT (rig.module->preDelayLeft.getDelayMs(), 50.0);
    for (int b = 0; b < 9; ++b)
        rig.run (block);
    EXPECT_NEAR (rig.module->preDelayLeft.getDelayMs(), 99.0, 0.01) << "99 % after 100 ms";
    EXPECT_EQ (rig.module->preDelayRight.getDelayMs(), rig.module->preDelayLeft.getDelayMs());
}

// Blocks longer than the module was prepared for are processed in slices: one long call gives
// what short calls give, without allocating.
TEST (SpaceDspEffect, LongBlocksMatchShortOnes)
{
    constexpr double rate = 44100.0;
    for (int mode = 0; mode < 4; ++mode)
    {
        SCOPED_TRACE (modeNames[mode]);
        SpaceModule longCalls (rate, mode, true), shortCalls (rate, mode, true);
        for (auto* rig : { &longCalls, &shortCalls })
            rig->module->ducker.thresholdDb = -30.0;

        testsupport::Block a (20000), b (20000);
        fillProgramme (a, rate, 20000);
        fillProgramme (b, rate, 20000);
        longCalls.run (a, 5000);
        shortCalls.run (b, 512);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 20000; ++i)
                ASSERT_NEAR (a.channel (ch)[i], b.channel (ch)[i], 1e-12) << i;
    }
}
} // namespace

namespace
{
// A one-channel block is processed as a pair of equal sides, side chain included: it comes out as
// the right side of a stereo block with both sides equal.
TEST (SpaceDspEffect, OneChannelBlocksAreThePairOfEqualSides)
{
    constexpr double rate = 48000.0;
    const int n = 9600;
    for (int mode = 0; mode < 4; ++mode)
    {
        SCOPED_TRACE (modeNames[mode]);
        SpaceModule mono (rate, mode, true), stereo (rate, mode, true);
        for (auto* rig : { &mono, &stereo })
        {
            rig->module->ducker.thresholdDb = -30.0;
            rig->module->preDelayMs = 5.0;
            // Past the glide from mono after construction, which mixes a stereo pair's sides.
            rig->module->widthSmoother.current = 1.0;
        }

        testsupport::Block one (n, 1), two (n);
        fillProgramme (two, rate, n);
        two.buffer.copyFrom (1, 0, two.buffer, 0, 0, n);
        one.buffer.copyFrom (0, 0, two.buffer, 0, 0, n);
        mono.run (one);
        stereo.run (two);
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR (one.channel (0)[i], two.channel (1)[i], 1e-12) << i;
    }
}
} // namespace
