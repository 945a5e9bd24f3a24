#include "DSP/ReAmp/IRDspEffect.h"

#include "DSP/ReAmp/ReAmpTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using reamptest::modeNames;
using reamptest::ReAmpModule;
using reamptest::Settings;

// Every mode, full band and in three bands, at each rate, with drive, age, the speaker and both
// microphones in use, on programme material: finite, clearly changed against the module at mix
// 0 (the input through its crossovers' all-passes), at a sane level, allocating nothing.
TEST (IRDspEffect, EveryModeProcessesProgrammeFullBandAndInThreeBands)
{
    for (double rate : { 32000.0, 44100.0, 48000.0 })
        for (int mode = 0; mode < 4; ++mode)
            for (bool multi : { false, true })
            {
                SCOPED_TRACE (testing::Message() << modeNames[mode] << (multi ? " three bands" : " full band") << " at " << rate);
                Settings settings;
                settings.mode = mode;
                settings.multi = multi;
                const int n = (int) rate;
                ReAmpModule rig (rate, settings), reference (rate, settings);
                reference.module.setMix (0.0);
                testsupport::Block block (n), dry (n);
                reamptest::fillProgramme (block, rate);
                reamptest::fillProgramme (dry, rate);
                rig.run (block);
                reference.run (dry);

                ASSERT_TRUE (testsupport::allFinite (block.buffer));
                const auto measured = testsupport::measureAgainst (dry, block, n / 2);
                EXPECT_GT (measured.difference, 0.3);
                EXPECT_GT (measured.level, 0.1);
                EXPECT_LT (measured.level, 2.0);
                EXPECT_LT (measured.peak, 2.0);
            }

    // A one-channel block runs the same chain on its one channel.
    for (int mode = 0; mode < 4; ++mode)
    {
        SCOPED_TRACE (testing::Message() << modeNames[mode] << " on one channel");
        Settings settings;
        settings.mode = mode;
        ReAmpModule rig (44100.0, settings);
        testsupport::Block block (44100, 1);
        reamptest::fillProgramme (block, 44100.0);
        const double in = testsupport::rms (block.channel (0), 44100);
        rig.run (block);
        ASSERT_TRUE (testsupport::allFinite (block.buffer));
        const double out = testsupport::rms (block.channel (0) + 22050, 22050);
        EXPECT_GT (out / in, 0.1);
        EXPECT_LT (out / in, 2.0);
    }
}

// A mode change on the audio thread only queues the two loads: blocks go on being processed,
// allocating nothing, until the speaker in use holds the new mode's response, as long as a module
// prepared in that mode holds. The silent speaker takes its new response when it is next heard.
// A mode outside 0..3 changes nothing.
TEST (IRDspEffect, AModeChangeLoadsInTheBackgroundWhileProcessingGoesOn)
{
    const double rate = 48000.0;
    ReAmpModule rig (rate);
    auto& module = rig.module;
    auto& small = module.irMixer.smallConvolution();
    auto& large = module.irMixer.largeConvolution();

    for (int mode : { 2, 1, 3, 0 })
    {
        SCOPED_TRACE (modeNames[mode]);
        Settings settings;
        settings.mode = mode;
        ReAmpModule target (rate, settings);
        const int smallSize = target.module.irMixer.smallConvolution().getCurrentIRSize();
        const int largeSize = target.module.irMixer.largeConvolution().getCurrentIRSize();
        ASSERT_NE (smallSize, small.getCurrentIRSize()) << "the test needs responses of other lengths";
        ASSERT_NE (largeSize, large.getCurrentIRSize());

        {
            testsupport::RealtimeGuard guard;
            module.setMode (mode);
        }
        EXPECT_EQ (module.getMode(), mode);
        EXPECT_TRUE (reamptest::processUntil (module, [&] { return small.getCurrentIRSize() == smallSize; }));

        reamptest::setSpeaker (module, 2);
        EXPECT_TRUE (reamptest::processUntil (module, [&] { return large.getCurrentIRSize() == largeSize; }));
        reamptest::setSpeaker (module, 1);
    }

    for (int wrong : { -1, 4 })
    {
        module.setMode (wrong);
        EXPECT_EQ (module.getMode(), 0);
    }
}

// The band below the bass-through frequency is taken out before drive, age, speaker, microphones
// and tone, and added back after them, under the output gain: with the microphones silent, all
// that comes out at 1 kHz is that band, exactly as the split gives it, times the output gain.
TEST (IRDspEffect, BassThroughCarriesTheBandBelowItAroundTheChain)
{
    const double rate = 48000.0;
    Settings settings;
    settings.age = 100.0;
    settings.drive = 100.0;
    settings.bassThroughHz = 1000.0;
    ReAmpModule rig (rate, settings);
    rig.module.micMixer.closeGain.setGainLinear (0.0);
    rig.module.micMixer.roomGain.setGainLinear (0.0);
    rig.module.setOutputGain (-6.0);
    rig.module.prepare (rate, 2, 512);

    const int n = 24000;
    testsupport::Block block (n), input (n);
    reamptest::fillProgramme (block, rate);
    reamptest::fillProgramme (input, rate);
    rig.run (block);

    MultibandSplitter split;
    split.setLoFreq (1000.0);
    split.prepare (rate, 2, MixableEffectBase::unitBlockSize);
    juce::AudioBuffer<double> bass (2, n);
    int offset = 0;
    split.processInBands (input.channels(), 2, n, [&] (juce::AudioBuffer<double>* bands, int count) {
        for (int c = 0; c < 2; ++c)
            bass.copyFrom (c, offset, bands[MultibandSplitter::low], c, 0, count);
        offset += count;
    });

    const double gain = std::pow (10.0, -6.0 / 20.0);
    double level = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i)
        {
            ASSERT_NEAR (block.channel (c)[i], gain * bass.getSample (c, i), 1e-12) << i;
            level += bass.getSample (c, i) * bass.getSample (c, i);
        }
    EXPECT_GT (std::sqrt (level / (2 * n)), 0.1) << "the band carries the programme's bass";
}

// A host block longer than the bass band's buffer is processed in slices of it, without
// allocating, to the same result as short blocks.
TEST (IRDspEffect, LongBlocksMatchShortOnes)
{
    const double rate = 44100.0;
    Settings settings;
    settings.age = 0.0; // no random crackle, so two runs can be compared
    settings.bassThroughHz = 150.0;
    const int n = 3 * 4096 + 100;
    ReAmpModule shortBlocks (rate, settings, 512), longBlocks (rate, settings, n);
    testsupport::Block a (n), b (n);
    reamptest::fillProgramme (a, rate);
    reamptest::fillProgramme (b, rate);
    shortBlocks.run (a, 512);
    longBlocks.run (b, n);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR (a.channel (c)[i], b.channel (c)[i], 1e-5) << i;
}
} // namespace
