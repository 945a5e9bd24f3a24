#include "PluginProcessor/PluginProcessor.h"

#include "PluginProcessor/ProcessorTestAccess.h"
#include "support/AudioTestHelpers.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace
{
using Type = PelboDspEffect::Type;

constexpr double recoveryRate = 48000.0;
// Two blocks are 85 ms: long enough for a fully wet reverb, started from silence, to sound.
constexpr int recoveryBlockSize = 2048;
const double badValues[] = { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() };

struct ModuleRow
{
    Type type;
    const char* prefix;
};
const ModuleRow moduleRows[] = {
    { Type::Format, "format" }, { Type::Dirt, "dirt" }, { Type::IR, "ir" }, { Type::Width, "width" }, { Type::Space, "space" },
};

using testsupport::allFinite;

// One processor, every module on, fully wet, at some intensity, and the module under test set to
// one mode, full band or in three bands. Host blocks carry a tone.
class NonFiniteRecovery : public ::testing::Test
{
protected:
    NonFiniteRecovery()
    {
        for (const auto& row : moduleRows)
        {
            set (juce::String (row.prefix) + "_mix", 100.0f);
            set (juce::String (row.prefix) + "_main_intensity", 70.0f);
        }
        processor.prepareToPlay (recoveryRate, recoveryBlockSize);
    }

    void set (const juce::String& id, float value) { processor.getParameterManager().setValue (id, value, true); }

    // Every module in every mode, full band and in three bands: sets the mode and band switch,
    // runs past the mode's fade-out and fade-in, then runs the body.
    template <typename Body>
    void forEverySetup (Body&& body)
    {
        for (const auto& row : moduleRows)
            for (int multi = 0; multi < 2; ++multi)
                for (int mode = 0; mode < 4; ++mode)
                {
                    SCOPED_TRACE (juce::String (row.prefix) + " mode " + juce::String (mode) + " multi " + juce::String (multi));
                    set (juce::String (row.prefix) + "_mode", (float) mode);
                    set (juce::String (row.prefix) + "_multi", (float) multi);
                    for (int b = 0; b < 10; ++b)
                        runBlock();
                    body (row);
                }
    }

    // One host block of tone through processBlock, allocation- and lock-free; the block is kept.
    void runBlock()
    {
        for (int i = 0; i < recoveryBlockSize; ++i)
        {
            const auto x = (float) (0.25 * std::sin (2.0 * juce::MathConstants<double>::pi * 330.0 * (double) position++ / recoveryRate));
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, -0.8f * x);
        }
        testsupport::RealtimeGuard guard;
        processor.processBlock (buffer, midi);
    }

    // A value that is not finite arises inside the module, not at the host input: the module
    // processes one block holding it, directly.
    void breakModule (Type type, double bad)
    {
        testsupport::Block block (recoveryBlockSize);
        block.fillSine (330.0, recoveryRate, 0.25);
        block.channel (0)[100] = bad;
        block.channel (1)[200] = bad;
        processor.getModule (type).process (block.channels(), 2, recoveryBlockSize);
    }

    // Each block finite, and the module's own output alive again within two blocks of its fresh
    // start (the block in which the rack finds it broken is silence).
    void expectRecovery (Type type, const char* when, int freshFromBlock)
    {
        SCOPED_TRACE (when);
        auto& module = processor.getModule (type);
        bool carrying = false;
        for (int b = 0; b < 6; ++b)
        {
            runBlock();
            ASSERT_TRUE (allFinite (buffer)) << "block " << b;
            // One side is enough: the Haas mode delays the other.
            if (b >= freshFromBlock && b < freshFromBlock + 2)
                carrying = carrying || std::max (module.outL, module.outR) > 1.0e-3f;
        }
        EXPECT_TRUE (carrying) << "the module carries no signal within two blocks";
    }

    juce::ScopedJuceInitialiser_GUI gui;
    QuarvoAudioProcessor processor;
    juce::AudioBuffer<float> buffer { 2, recoveryBlockSize };
    juce::MidiBuffer midi;
    long long position = 0;
};
} // namespace

// Every mode of every module, full band and in three bands: a NaN or an infinity that arises
// inside a module, where its filters, crossovers and reverbs would keep it for good, leaves the
// processor's output finite in every block, and the module carries signal again within two
// blocks; the same after a new prepareToPlay. The mending allocates nothing and takes no lock.
TEST_F (NonFiniteRecovery, AModuleBrokenInsideIsMendedInEveryModeAndBandSetting)
{
    forEverySetup ([this] (const ModuleRow& row)
    {
        for (const double bad : badValues)
        {
            SCOPED_TRACE (bad);
            breakModule (row.type, bad);
            expectRecovery (row.type, "in the running rack", 1);

            breakModule (row.type, bad);
            processor.prepareToPlay (recoveryRate, recoveryBlockSize);
            expectRecovery (row.type, "after prepareToPlay", 0);
        }
    });
}

// The rack's own stages around the modules are mended the same way: with the master cut or the
// smoothing stage broken inside, the output is finite in every block and sounds again at once.
TEST_F (NonFiniteRecovery, ARackStageBrokenInsideIsMended)
{
    using Access = QuarvoAudioProcessorTestAccess;
    set ("master_smooth", 1.0f);
    for (int b = 0; b < 10; ++b)
        runBlock();

    const std::function<void()> breakers[] = {
        [&] {
            double left = badValues[0], right = badValues[1];
            Access::masterCut (processor).keepMidBand (left, right);
        },
        [&] {
            testsupport::Block block (recoveryBlockSize);
            block.fill (badValues[1]);
            Access::smoother (processor).process (block.channels(), 2, recoveryBlockSize);
        },
    };
    for (const auto& breakStage : breakers)
    {
        breakStage();
        for (int b = 0; b < 4; ++b)
        {
            runBlock();
            ASSERT_TRUE (allFinite (buffer)) << "block " << b;
        }
        EXPECT_GT (buffer.getMagnitude (0, recoveryBlockSize), 0.05f);
    }
}

// A module prepared again after a broken value has reached it starts clean: its first block is
// finite without any help from the rack, in every mode, full band and in three bands.
TEST_F (NonFiniteRecovery, PrepareAloneClearsABrokenModule)
{
    forEverySetup ([this] (const ModuleRow& row)
    {
        for (const double bad : badValues)
        {
            SCOPED_TRACE (bad);
            breakModule (row.type, bad);

            auto& module = processor.getModule (row.type);
            module.prepare (recoveryRate, 2, recoveryBlockSize);
            for (int b = 0; b < 3; ++b)
            {
                testsupport::Block block (recoveryBlockSize);
                block.fillSine (330.0, recoveryRate, 0.25, b * recoveryBlockSize);
                {
                    testsupport::RealtimeGuard guard;
                    module.process (block.channels(), 2, recoveryBlockSize);
                }
                EXPECT_TRUE (allFinite (block.buffer)) << "block " << b;
            }
        }
    });
}

// The largest floats a host can send, at +12 dB of input gain, go into every module directly in
// every mode and band setting, at no intensity (where nothing tames them before the speaker
// convolutions and the reverbs) and at some: the module's output is finite at once, and stays so
// with normal audio after it. Through the whole processor, with the safety limiter off, the host
// gets finite output in every block.
TEST_F (NonFiniteRecovery, TheLargestHostSamplesOverflowNoModule)
{
    const double largest = (double) std::numeric_limits<float>::max();
    const double boosted = largest * std::pow (10.0, 12.0 / 20.0);

    for (const float intensity : { 0.0f, 70.0f })
    {
        SCOPED_TRACE (juce::String ("intensity ") + juce::String (intensity));
        for (const auto& row : moduleRows)
            set (juce::String (row.prefix) + "_main_intensity", intensity);

        forEverySetup ([this, boosted] (const ModuleRow& row)
        {
            auto& module = processor.getModule (row.type);
            for (int b = 0; b < 4; ++b)
            {
                testsupport::Block block (recoveryBlockSize);
                block.fillSine (330.0, recoveryRate, 0.25, b * recoveryBlockSize);
                if (b == 0)
                {
                    block.channel (0)[10] = boosted;
                    block.channel (1)[10] = -boosted;
                    block.channel (0)[11] = -boosted;
                }
                module.process (block.channels(), 2, recoveryBlockSize);
                ASSERT_TRUE (allFinite (block.buffer)) << "block " << b;
            }
        });
    }

    set ("master_safety", 0.0f);
    set ("master_input", 12.0f);
    for (int b = 0; b < 20; ++b)
        runBlock();
    for (int b = 0; b < 4; ++b)
    {
        for (int i = 0; i < recoveryBlockSize; ++i)
            buffer.setSample (0, i, 0.25f);
        buffer.setSample (0, 7, (float) largest);
        buffer.setSample (1, 7, (float) -largest);
        {
            testsupport::RealtimeGuard guard;
            processor.processBlock (buffer, midi);
        }
        ASSERT_TRUE (allFinite (buffer)) << "block " << b;
        runBlock();
        ASSERT_TRUE (allFinite (buffer)) << "block " << b;
    }
}
