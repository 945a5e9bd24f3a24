#include "DSP/Width/MultiWidth.h"

#include "support/AudioTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double multiWidthRate = 48000.0;

// A MultiWidth in one mode and width, prepared as its module prepares it; its smoothers are
// given half a second of silence to settle unless asked not to.
struct WidthUnit
{
    WidthUnit (int mode, double width, bool settle = true)
    {
        unit.setMode (mode);
        unit.setIntensity (width);
        unit.prepare (multiWidthRate, 2, 4096);
        if (settle)
        {
            testsupport::Block silence ((int) (0.5 * multiWidthRate));
            testsupport::runInChunks (unit, silence);
        }
    }

    MultiWidth unit;
};

// The right channel lags by 10 ms + 20 ms * width^2, read between two samples by linear
// interpolation; the left channel passes. At width 0 the unit settles off and passes both.
TEST (Haas, RightChannelLagsByTenToThirtyMillisecondsAlongWidthSquared)
{
    struct Case
    {
        double width;
        int wholeSamples;
        double fraction;
    };
    const Case cases[] = {
        { 100.0, 1440, 0.0 },  // 30 ms
        { 50.0, 720, 0.0 },    // 10 + 20 * 0.25 = 15 ms
        { 1.0, 480, 0.096 },   // 10.002 ms = 480.096 samples
        { 0.0, 0, 0.0 },       // off
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        WidthUnit w (MultiWidth::haasMode, c.width);
        EXPECT_EQ (w.unit.haas.getMix(), c.width > 0.0 ? 100.0 : 0.0);

        testsupport::Block block (2048);
        block.channel (0)[0] = 1.0;
        block.channel (1)[0] = 1.0;
        testsupport::runInChunks (w.unit, block);

        for (int i = 0; i < block.numSamples(); ++i)
        {
            ASSERT_EQ (block.channel (0)[i], i == 0 ? 1.0 : 0.0) << i;
            const double expected = i == c.wholeSamples       ? 1.0 - c.fraction
                                    : i == c.wholeSamples + 1 ? c.fraction
                                                              : 0.0;
            ASSERT_NEAR (block.channel (1)[i], expected, 1e-9) << i;
        }
    }
}

// The delay glides after a width change: one 30 ms one-pole step per sample towards width^2.
TEST (Haas, DelayFollowsWidthSquaredThroughAThirtyMillisecondSmoother)
{
    WidthUnit w (MultiWidth::haasMode, 100.0, false);
    const double coef = 1.0 - std::exp (-4.605 / (30.0 * 0.001 * multiWidthRate));

    testsupport::Block block (1440);
    block.fillNoise (0.5);
    double* channels[2] = { block.channel (0), block.channel (1) };
    w.unit.process (channels, 2, 1);
    EXPECT_NEAR (w.unit.haas.rightDelay.getDelayMs(), 10.0 + 20.0 * coef, 1e-12);

    channels[0] += 1;
    channels[1] += 1;
    w.unit.process (channels, 2, 1439);
    // 99 % of the way after 30 ms.
    EXPECT_NEAR (w.unit.haas.rightDelay.getDelayMs(), 10.0 + 20.0 * (1.0 - std::pow (1.0 - coef, 1440)), 1e-9);
    EXPECT_NEAR (w.unit.haas.rightDelay.getDelayMs(), 29.8, 0.001);
}

// At full width the side gain is +6 dB and the mid gain 2 - 10^(6/20): identical channels nearly
// vanish, opposite ones gain 6 dB, and a one-channel block counts as identical channels.
TEST (MidSide, FullWidthGains)
{
    const double sideGain = std::pow (10.0, 6.0 / 20.0);
    struct Case
    {
        const char* name;
        int channels;
        double rightSign;
        double gain;
    };
    const Case cases[] = {
        { "identical channels", 2, 1.0, 2.0 - sideGain },
        { "opposite channels", 2, -1.0, sideGain },
        { "one channel", 1, 1.0, 2.0 - sideGain },
    };
    EXPECT_NEAR (2.0 - sideGain, 0.0047377, 1e-7);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        WidthUnit w (MultiWidth::midSideMode, 100.0);
        testsupport::Block block (1024, c.channels == 1 ? 1 : 2);
        block.fillNoise (0.8);
        if (c.channels == 2)
            for (int i = 0; i < 1024; ++i)
                block.channel (1)[i] = c.rightSign * block.channel (0)[i];
        const juce::AudioBuffer<double> input (block.buffer);
        testsupport::runInChunks (w.unit, block);

        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < 1024; ++i)
                ASSERT_NEAR (block.channel (ch)[i], c.gain * input.getSample (ch, i), 1e-12) << i;
    }
}

// Mono at width p: out = (1 - p) * input + p * mono sum, through the unit's level ramp.
TEST (Monoizer, WidthBlendsTowardsTheMonoSum)
{
    for (double width : { 0.0, 50.0, 100.0 })
    {
        SCOPED_TRACE (width);
        WidthUnit w (MultiWidth::monoMode, width);
        testsupport::Block block (1024);
        block.fillNoise (0.8);
        const juce::AudioBuffer<double> input (block.buffer);
        testsupport::runInChunks (w.unit, block);

        const double p = width / 100.0;
        for (int i = 0; i < 1024; ++i)
        {
            const double mono = (input.getSample (0, i) + input.getSample (1, i)) / 2.0;
            for (int ch = 0; ch < 2; ++ch)
                ASSERT_NEAR (block.channel (ch)[i], (1.0 - p) * input.getSample (ch, i) + p * mono, 1e-12) << i;
        }
    }
}

// A mode change cross-fades the outgoing and incoming units in series over their 35 ms ramps; a
// mode outside 0..3 fades all four out, after which the unit passes its input untouched.
TEST (MultiWidth, ModeChangesCrossFadeAndAnUnknownModeSwitchesEverythingOff)
{
    WidthUnit w (MultiWidth::haasMode, 100.0);
    auto& u = w.unit;
    const int rampSamples = 1680; // 35 ms at 48 kHz

    u.setMode (MultiWidth::monoMode);
    testsupport::Block block (rampSamples);
    block.fillNoise (0.5);
    double* channels[2] = { block.channel (0), block.channel (1) };
    u.process (channels, 2, rampSamples / 2);
    for (const MixableEffectBase* unit : { (MixableEffectBase*) &u.haas, (MixableEffectBase*) &u.monoizer })
    {
        EXPECT_GT (unit->getCurrentLevelDb(), MixableEffectBase::floorDb);
        EXPECT_LT (unit->getCurrentLevelDb(), 0.0);
    }
    channels[0] += rampSamples / 2;
    channels[1] += rampSamples / 2;
    u.process (channels, 2, rampSamples / 2);
    EXPECT_EQ (u.haas.getCurrentLevelDb(), MixableEffectBase::floorDb);
    EXPECT_EQ (u.monoizer.getCurrentLevelDb(), 0.0);
    EXPECT_EQ (u.midSide.getCurrentLevelDb(), MixableEffectBase::floorDb);
    EXPECT_EQ (u.chorus.getCurrentLevelDb(), MixableEffectBase::floorDb);

    u.setMode (4);
    testsupport::Block fade (rampSamples);
    fade.fillNoise (0.5);
    testsupport::runInChunks (u, fade);

    testsupport::Block after (1024);
    after.fillNoise (0.5);
    const juce::AudioBuffer<double> input (after.buffer);
    testsupport::runInChunks (u, after);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 1024; ++i)
            ASSERT_EQ (after.channel (ch)[i], input.getSample (ch, i)) << i;
}
} // namespace
