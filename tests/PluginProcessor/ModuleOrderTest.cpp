#include "PluginProcessor/PluginProcessor.h"

#include "support/CapturingLogger.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace
{
using Type = PelboDspEffect::Type;
using Order = std::array<int, 5>;
constexpr double orderRate = 48000.0;
constexpr int orderBlockSize = 256;

// A steady 55 Hz sine at half scale through a processor, continuous across blocks. A slow sine
// makes small natural steps, so any jump from moving a sounding module stands out.
struct SteadySine
{
    static constexpr double frequency = 55.0;
    static constexpr double naturalStep = 0.5 * 2.0 * juce::MathConstants<double>::pi * frequency / orderRate;

    explicit SteadySine (QuarvoAudioProcessor& p) : processor (p) {}

    // Returns the largest sample-to-sample step of the output, the step into the block included.
    double processBlock()
    {
        for (int i = 0; i < orderBlockSize; ++i)
        {
            const auto x = (float) (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * frequency * (double) position++ / orderRate));
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, x);
        }

        {
            testsupport::RealtimeGuard guard;
            processor.processBlock (buffer, midi);
        }

        double largestStep = 0.0;
        for (int c = 0; c < 2; ++c)
        {
            double previous = lastOut[(size_t) c];
            for (int i = 0; i < orderBlockSize; ++i)
            {
                const double y = buffer.getSample (c, i);
                largestStep = std::max (largestStep, std::abs (y - previous));
                sumOfSquares += y * y;
                previous = y;
            }
            lastOut[(size_t) c] = previous;
        }
        numSamples += 2 * orderBlockSize;
        return largestStep;
    }

    // Of the output since the last call; judged over many periods, so the phase does not matter.
    double takeRms()
    {
        const double rms = std::sqrt (sumOfSquares / (double) std::max (1, numSamples));
        sumOfSquares = 0.0;
        numSamples = 0;
        return rms;
    }

    QuarvoAudioProcessor& processor;
    juce::AudioBuffer<float> buffer { 2, orderBlockSize };
    juce::MidiBuffer midi;
    long long position = 0;
    std::array<double, 2> lastOut {};
    double sumOfSquares = 0.0;
    int numSamples = 0;
};

class ModuleOrderTest : public ::testing::Test
{
protected:
    ModuleOrderTest() { processor.prepareToPlay (orderRate, orderBlockSize); }

    // As the editor does it: the new order is set under the order lock, on the message thread.
    void postOrder (const Order& order)
    {
        const juce::ScopedWriteLock writeLock (processor.getOrderLock());
        processor.getStateTree().setProperty (QuarvoAudioProcessor::processorOrderId,
                                              juce::Array<juce::var> { order[0], order[1], order[2], order[3], order[4] },
                                              nullptr);
    }

    Order audioOrder()
    {
        Order order {};
        for (int slot = 0; slot < 5; ++slot)
            order[(size_t) slot] = (int) processor.getModuleInSlot (slot).getType();
        return order;
    }

    void set (const juce::String& id, float value) { processor.getParameterManager().setValue (id, value, true); }

    double processBlock() { return sine.processBlock(); }

    // Runs blocks and checks after each one that a module that changed slot had faded out:
    // it was moved in this block's reorder step, so its level still stands at the floor.
    void processBlocksCheckingMoves (int count)
    {
        for (int b = 0; b < count; ++b)
        {
            const auto before = audioOrder();
            processBlock();
            const auto after = audioOrder();

            for (int type = 0; type < 5; ++type)
            {
                if (slotOf (before, type) != slotOf (after, type))
                {
                    ASSERT_EQ (processor.getModule ((Type) type).getCurrentLevelDb(), MixableEffectBase::floorDb)
                        << "module " << type << " moved while it still sounded, block " << b;
                }
            }
        }
    }

    // Powered as its parameter says, with its level settled where power and mix put it.
    bool isBackToItsParameters (int type)
    {
        const char* const powerIds[] = { "format_power", "dirt_power", "ir_power", "width_power", "space_power" };
        const auto& module = processor.getModule ((Type) type);
        const bool on = processor.getParameterManager().getValue (powerIds[type]) > 0.5f;
        const auto& ramp = module.getLevelRamp();
        return module.getIsPowered() == on && ! ramp.isSmoothing() && ramp.getCurrentValue() == ramp.getTargetValue();
    }

    static int slotOf (const Order& order, int type)
    {
        for (int slot = 0; slot < 5; ++slot)
            if (order[(size_t) slot] == type)
                return slot;
        return -1;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    QuarvoAudioProcessor processor;
    SteadySine sine { processor };
};

// 1 % of the sine's amplitude.
constexpr double clickBound = 0.005;
} // namespace

// Format cut by 18 dB and Dirt at full drive: which of the two comes first changes the sound a
// lot, and every module but ReAmp changes place when the order is reversed.
TEST_F (ModuleOrderTest, ReorderingASteadySineIsClickFreeAndTheAudioFollowsTheOrder)
{
    set ("format_output", -18.0f);
    set ("dirt_main_intensity", 100.0f);

    for (int b = 0; b < 100; ++b)
        processBlock();
    sine.takeRms();
    double steadyBefore = 0.0;
    for (int b = 0; b < 80; ++b)
        steadyBefore = std::max (steadyBefore, processBlock());
    const double levelBefore = sine.takeRms();

    postOrder ({ 4, 3, 2, 1, 0 });
    EXPECT_EQ (audioOrder(), (Order { 0, 1, 2, 3, 4 })) << "the audio moves only after the fade";

    double duringReorder = 0.0;
    for (int b = 0; b < 60; ++b) // 0.3 s: the fade out, the move and the fade in
        duringReorder = std::max (duringReorder, processBlock());
    EXPECT_EQ (audioOrder(), (Order { 4, 3, 2, 1, 0 }));

    for (int b = 0; b < 100; ++b)
        processBlock();
    sine.takeRms();
    double steadyAfter = 0.0;
    for (int b = 0; b < 80; ++b)
        steadyAfter = std::max (steadyAfter, processBlock());
    const double levelAfter = sine.takeRms();

    EXPECT_LE (duringReorder, std::max ({ steadyBefore, steadyAfter, SteadySine::naturalStep }) + clickBound);

    // The sound is that of the new order: the same as a processor that was given it at the
    // start, and far from the old one.
    QuarvoAudioProcessor reference;
    reference.getParameterManager().setValue ("format_output", -18.0f, true);
    reference.getParameterManager().setValue ("dirt_main_intensity", 100.0f, true);
    reference.getStateTree().setProperty (QuarvoAudioProcessor::processorOrderId, juce::Array<juce::var> { 4, 3, 2, 1, 0 }, nullptr);
    reference.prepareToPlay (orderRate, orderBlockSize);
    SteadySine referenceSine { reference };
    for (int b = 0; b < 300; ++b)
        referenceSine.processBlock();
    referenceSine.takeRms();
    for (int b = 0; b < 80; ++b)
        referenceSine.processBlock();

    EXPECT_NEAR (levelAfter, referenceSine.takeRms(), 0.02 * levelAfter);
    EXPECT_GT (std::abs (levelAfter - levelBefore), 0.5 * levelBefore);
}

// Whatever the sequence of drags, a module that changes slot has always faded out first (checked
// after every block), and the audio ends on the last order posted with every module sounding.
TEST_F (ModuleOrderTest, NoModuleMovesWhileItSoundsAndTheNewestOrderWins)
{
    struct Step
    {
        std::vector<std::pair<const char*, float>> set;
        std::optional<Order> post;
        int blocks;
        Order audioOrderAfter;
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
    };

    const Order start { 0, 1, 2, 3, 4 };
    const Order swapFirstTwo { 1, 0, 2, 3, 4 };
    const Order formatToThird { 2, 1, 0, 3, 4 };
    const Order reversed { 4, 3, 2, 1, 0 };

    const std::vector<Case> cases {
        // Made from the slots as they stood before the first move, the second drag names slots
        // that no longer hold the modules it means; it is worked out again against the slots.
        { "a second drag before the first move",
          { { {}, swapFirstTwo, 1, start }, { {}, formatToThird, 60, formatToThird } } },
        { "several orders posted while no audio ran",
          { { {}, swapFirstTwo, 0, start }, { {}, reversed, 0, start }, { {}, formatToThird, 60, formatToThird } } },
        { "only switched-off modules move, at the first block end",
          { { { { "format_power", 0.0f }, { "dirt_power", 0.0f } }, std::nullopt, 20, start },
            { {}, swapFirstTwo, 1, swapFirstTwo } } },
        { "a bypassed rack holds the move until it runs again",
          { { { { "master_bypass", 1.0f } }, std::nullopt, 20, start },
            { {}, reversed, 60, start },
            { { { "master_bypass", 0.0f } }, std::nullopt, 60, reversed } } },
        { "back to where it started during the fade",
          { { {}, reversed, 2, start }, { {}, start, 60, start } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        processor.prepareToPlay (orderRate, orderBlockSize);
        postOrder (start);
        set ("format_power", 1.0f);
        set ("dirt_power", 1.0f);
        set ("master_bypass", 0.0f);
        processBlocksCheckingMoves (60);

        for (const auto& step : c.steps)
        {
            for (const auto& [id, value] : step.set)
                set (id, value);
            if (step.post.has_value())
                postOrder (*step.post);
            processBlocksCheckingMoves (step.blocks);
            ASSERT_EQ (audioOrder(), step.audioOrderAfter);
        }

        processBlocksCheckingMoves (20);
        for (int type = 0; type < 5; ++type)
            EXPECT_TRUE (isBackToItsParameters (type)) << "module " << type;
    }
}

// Posting the order the audio already has moves nothing and fades nothing.
TEST_F (ModuleOrderTest, TheSameOrderAgainFadesNothing)
{
    for (int b = 0; b < 20; ++b)
        processBlock();

    postOrder ({ 0, 1, 2, 3, 4 });
    for (int b = 0; b < 2; ++b)
    {
        processBlock();
        for (int type = 0; type < 5; ++type)
            EXPECT_TRUE (isBackToItsParameters (type)) << "module " << type << ", block " << b;
    }
}

// Only a caller setting the property by hand can offer something that is no order; the audio
// keeps the order it has, and the misuse is reported.
TEST_F (ModuleOrderTest, AnOrderThatIsNoPermutationIsNotCarriedOut)
{
    testsupport::CapturingLogger log;
    const juce::ScopedWriteLock writeLock (processor.getOrderLock());
    processor.getStateTree().setProperty (QuarvoAudioProcessor::processorOrderId, juce::Array<juce::var> { 1, 1, 2, 3, 4 }, nullptr);

    for (int b = 0; b < 40; ++b)
        processBlock();

    EXPECT_EQ (audioOrder(), (Order { 0, 1, 2, 3, 4 }));
    EXPECT_TRUE (log.sawAssertion());
}
