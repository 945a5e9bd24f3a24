/*
 * Tests how MultiFormat switches between its degradation units and how it maps intensity, noise
 * and smoothing onto them. On a mode change the active unit fades fully to the floor before the
 * next unit is powered and fades in. The Rig prepares the unit for stereo at 44.1 kHz and feeds it
 * a continuing sine in blocks. Each block runs under a RealtimeGuard and is followed by a check
 * that no powered unit overlaps an audible one. Tests call setMode, run exact sample counts, then
 * read each unit's power flag and current level to pin down when the fades start and end.
 */
#include "DSP/Format/MultiFormat.h"

#include "support/AudioTestHelpers.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double fs = 44100.0;
constexpr int rampSamples = 1543; // 35 ms at 44.1 kHz

// Degradations never overlap: a unit is switched on only while every other unit is silent.
bool modesOverlap (const MultiFormat& unit)
{
    const MixableEffectBase* units[] = { &unit.bitcrusher, &unit.sampleAndHold[0], &unit.mpegComb,
                                         &unit.transientFlattener };
    // Only powered units start the check. A unit that is unpowered but still above floorDb is
    // simply fading out, which is allowed as long as nothing else is powered.
    for (auto* on : units)
        if (on->getIsPowered())
            for (auto* other : units)
                if (other != on && other->getCurrentLevelDb() > MixableEffectBase::floorDb)
                    return true;
    return false;
}

struct Rig
{
    // prepare comes before setIntensity, for two channels and blocks of up to 4096 samples.
    // Intensity defaults to full.
    explicit Rig (double intensity = 100.0, double rate = fs)
    {
        unit.prepare (rate, 2, 4096);
        unit.setIntensity (intensity);
    }

    // Runs n samples of a sine in blocks of `block`, checking on the way that modes never overlap.
    void run (int n, int block = 64)
    {
        // position carries over between calls, so the sine keeps its phase across successive runs.
        testsupport::Block signal (n);
        signal.fillSine (330.0, fs, 0.5, position);
        position += n;
        // The last block is cut short: with n = 1542 and block = 1542 there is a single call, and
        // with n = 8192 and block = 64 there are 128.
        for (int start = 0; start < n; start += block)
        {
            double* channels[2] = { signal.channel (0) + start, signal.channel (1) + start };
            {
                testsupport::RealtimeGuard guard;
                unit.process (channels, 2, std::min (block, n - start));
            }
            // Inside this void helper, a failing ASSERT returns only from run, so the calling test
            // carries on with its later checks.
            ASSERT_FALSE (modesOverlap (unit));
        }
    }

    // 8192 samples cover one block of delay plus a fade-out and a fade-in of 1543 samples each,
    // about 3150 in all.
    void settle() { run (8192); }

    MultiFormat unit;
    int position = 0;
};
} // namespace

// At construction no mode is settled. The first block starts by fading everything out, so the
// crusher stays unpowered until settle lets it fade in to 0 dB.
TEST (MultiFormat, StartsByFadingEverythingOutThenDegradeIn)
{
    Rig rig;
    EXPECT_FALSE (rig.unit.isModeSettled());
    rig.run (64);
    EXPECT_FALSE (rig.unit.bitcrusher.getIsPowered());
    rig.settle();
    EXPECT_TRUE (rig.unit.isModeSettled());
    EXPECT_TRUE (rig.unit.bitcrusher.getIsPowered());
    EXPECT_EQ (rig.unit.bitcrusher.getCurrentLevelDb(), 0.0);
    EXPECT_FALSE (rig.unit.mpegComb.getIsPowered());
}

// Degrade to Washed: the switch starts at the end of the next block; the crusher then fades out
// over 1543 samples; at the end of the block in which it reaches the floor the comb is switched
// on and fades in over the next 1543 samples.
TEST (MultiFormat, ModeChangeFadesOutCompletelyBeforeTheNewModeFadesIn)
{
    Rig rig;
    rig.settle();
    rig.unit.setMode (MultiFormat::washed);
    // In the block where setMode is first seen, the crusher has not started to fall yet but is
    // already unpowered.
    rig.run (64);
    EXPECT_EQ (rig.unit.bitcrusher.getCurrentLevelDb(), 0.0);
    EXPECT_FALSE (rig.unit.bitcrusher.getIsPowered());

    // This is one sample short of the ramp, so the crusher is still above -100 and the comb stays
    // off.
    rig.run (rampSamples - 1, rampSamples - 1);
    EXPECT_GT (rig.unit.bitcrusher.getCurrentLevelDb(), -100.0);
    EXPECT_FALSE (rig.unit.mpegComb.getIsPowered());

    // The 1543rd sample takes the crusher to -100. The comb is powered at the end of this
    // single-sample block and starts from -100.
    rig.run (1, 1);
    EXPECT_EQ (rig.unit.bitcrusher.getCurrentLevelDb(), -100.0);
    EXPECT_TRUE (rig.unit.mpegComb.getIsPowered());
    EXPECT_TRUE (rig.unit.isModeSettled());
    EXPECT_EQ (rig.unit.mpegComb.getCurrentLevelDb(), -100.0);

    // 20·log10(0.5) is about -6.02 dB, the level the comb's fade-in ends at.
    const double target = juce::Decibels::gainToDecibels (0.5); // the comb is at most half wet
    rig.run (rampSamples - 1, rampSamples - 1);
    EXPECT_LT (rig.unit.mpegComb.getCurrentLevelDb(), target);
    rig.run (1, 1);
    EXPECT_NEAR (rig.unit.mpegComb.getCurrentLevelDb(), target, 1e-9);
    EXPECT_FALSE (rig.unit.bitcrusher.getIsPowered());
}

TEST (MultiFormat, SettingTheSameModeFadesItOutAndBackIn)
{
    Rig rig;
    rig.settle();
    rig.unit.setMode (MultiFormat::degrade);
    rig.run (64);
    // After a full ramp the crusher reaches the floor and is powered again at once, because it is
    // also the new mode.
    rig.run (rampSamples, rampSamples);
    EXPECT_EQ (rig.unit.bitcrusher.getCurrentLevelDb(), -100.0);
    EXPECT_TRUE (rig.unit.bitcrusher.getIsPowered());
    rig.settle();
    EXPECT_EQ (rig.unit.bitcrusher.getCurrentLevelDb(), 0.0);
}

// A new mode while the previous switch is still fading in: everything fades out again and only the
// newest mode comes in.
TEST (MultiFormat, ModeChangeDuringAFadeInSwitchesToTheNewestMode)
{
    Rig rig;
    rig.settle();
    rig.unit.setMode (MultiFormat::washed);
    rig.run (rampSamples + 600);
    ASSERT_TRUE (rig.unit.mpegComb.getIsPowered());
    ASSERT_GT (rig.unit.mpegComb.getCurrentLevelDb(), -100.0);

    // Two setMode calls before any block is processed: the test expects resample (sampleAndHold)
    // never to power, so only the last call counts.
    rig.unit.setMode (MultiFormat::resample);
    rig.unit.setMode (MultiFormat::flatten);
    rig.run (64);
    EXPECT_FALSE (rig.unit.mpegComb.getIsPowered());
    EXPECT_FALSE (rig.unit.transientFlattener.getIsPowered());
    rig.settle();
    EXPECT_TRUE (rig.unit.transientFlattener.getIsPowered());
    EXPECT_FALSE (rig.unit.sampleAndHold[0].getIsPowered());
    EXPECT_FALSE (rig.unit.mpegComb.getIsPowered());
    EXPECT_EQ (rig.unit.transientFlattener.getCurrentLevelDb(), 0.0);
}

// Intensity 0: the crushing, washing and flattening units are at mix 0, so those modes leave the
// signal untouched; resampling holds at 44.1 kHz.
TEST (MultiFormat, IntensityZeroIsDry)
{
    // Each mode gets a fresh rig at intensity 0. Channel 1 must match a freshly generated dry sine
    // bit for bit.
    for (int mode : { MultiFormat::degrade, MultiFormat::flatten, MultiFormat::washed })
    {
        Rig rig (0.0);
        rig.unit.setMode (mode);
        rig.settle();
        testsupport::Block block (1024), dry (1024);
        block.fillSine (1000.0, fs, 0.7);
        dry.fillSine (1000.0, fs, 0.7);
        rig.unit.process (block.channels(), 2, 1024);
        for (int i = 0; i < 1024; ++i)
            ASSERT_EQ (block.channel (1)[i], dry.channel (1)[i]) << "mode " << mode;
    }

    Rig rig (0.0);
    // At intensity 0 the hold rate equals the sample rate, so the ratio is 1.
    EXPECT_DOUBLE_EQ (rig.unit.sampleAndHold[0].rateHz, 44100.0);
    EXPECT_DOUBLE_EQ (rig.unit.sampleAndHold[1].ratio, 1.0);
    EXPECT_DOUBLE_EQ (rig.unit.bitcrusher.getMix(), 0.0);
    EXPECT_DOUBLE_EQ (rig.unit.mpegComb.getMix(), 0.0);
    EXPECT_DOUBLE_EQ (rig.unit.transientFlattener.getMix(), 0.0);
}

TEST (MultiFormat, IntensityMapReachesEveryUnit)
{
    Rig rig (100.0);
    EXPECT_DOUBLE_EQ (rig.unit.bitcrusher.getMix(), 100.0);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (rig.unit.bitcrusher.trimVolume.gain), -21.0, 1e-12);
    // rateHz and ratio agree: 44100 / 459.375 = 96.
    EXPECT_NEAR (rig.unit.sampleAndHold[0].rateHz, 459.375, 1e-9);
    EXPECT_NEAR (rig.unit.sampleAndHold[1].ratio, 96.0, 1e-9);
    EXPECT_DOUBLE_EQ (rig.unit.mpegComb.getMix(), 50.0);
    EXPECT_DOUBLE_EQ (rig.unit.transientFlattener.getMix(), 100.0);
}

TEST (MultiFormat, NoiseMapReachesEveryUnit)
{
    Rig rig;
    rig.unit.setNoise (0.0);
    EXPECT_DOUBLE_EQ (rig.unit.bitcrusher.noise.amount, 0.0);
    EXPECT_DOUBLE_EQ (rig.unit.bitcrusher.noise.follower.attackMs, 3.5);
    EXPECT_DOUBLE_EQ (rig.unit.mpegComb.combR2.getFeedback(), 0.60);
    EXPECT_DOUBLE_EQ (rig.unit.mpegComb.outputVolume.gain, 1.0);
    EXPECT_DOUBLE_EQ (rig.unit.sampleAndHold[1].noiseMix, 0.0);
    EXPECT_DOUBLE_EQ (rig.unit.transientFlattener.gate.follower.releaseMs, 15.0);

    rig.unit.setNoise (100.0);
    EXPECT_DOUBLE_EQ (rig.unit.bitcrusher.noise.amount, 1.0);
    EXPECT_DOUBLE_EQ (rig.unit.bitcrusher.noise.follower.attackMs, 1.0);
    EXPECT_DOUBLE_EQ (rig.unit.bitcrusher.noise.follower.releaseMs, 50.0);
    // 4.605 is about ln 100, so the one-pole covers 99 % of a step within attackMs. At 1 ms that
    // is 44.1 samples, giving a coefficient of about 0.099.
    EXPECT_DOUBLE_EQ (rig.unit.bitcrusher.noise.follower.attackCoef,
                      1.0 - std::exp (-4.605 / (1.0 * 0.001 * fs)));
    EXPECT_DOUBLE_EQ (rig.unit.mpegComb.combL1.getFeedback(), 0.95);
    EXPECT_DOUBLE_EQ (rig.unit.sampleAndHold[0].noiseMix, 1.0);
    EXPECT_DOUBLE_EQ (rig.unit.sampleAndHold[0].noise.amount, 1.0);
    EXPECT_DOUBLE_EQ (rig.unit.transientFlattener.gate.follower.releaseMs, 2005.0);
}

TEST (MultiFormat, SmoothingMapReachesEveryUnit)
{
    Rig rig;
    rig.unit.setSmoothing (0.0);
    // A coefficient of 1 makes the smoother jump straight to its target, so smoothing 0 means
    // none.
    EXPECT_DOUBLE_EQ (rig.unit.bitcrusher.crushSmoother[0].coef, 1.0);
    EXPECT_DOUBLE_EQ (rig.unit.sampleAndHold[0].glide, 0.0);
    EXPECT_DOUBLE_EQ (rig.unit.mpegComb.delaySmootherA.coef, 1.0);

    rig.unit.setSmoothing (100.0);
    EXPECT_DOUBLE_EQ (rig.unit.bitcrusher.crushSmoother[1].timeMs, 3.5);
    EXPECT_DOUBLE_EQ (rig.unit.bitcrusher.crushSmoother[1].coef, 1.0 - std::exp (-4.605 / (3.5 * 0.001 * fs)));
    EXPECT_DOUBLE_EQ (rig.unit.sampleAndHold[1].glide, 1.0);
    EXPECT_DOUBLE_EQ (rig.unit.mpegComb.delaySmootherB.timeMs, 1000.0);
    // The smoothing map also reaches the crusher and the sample-and-hold stages nested inside
    // transientFlattener.
    EXPECT_DOUBLE_EQ (rig.unit.transientFlattener.crusher.crushSmoother[0].timeMs, 3.5);
    EXPECT_DOUBLE_EQ (rig.unit.transientFlattener.sampleAndHold[1].glide, 1.0);
}
