#include "PluginProcessor/ModuleOrder.h"
#include "PluginProcessor/PluginProcessor.h"

#include "support/FileTestHelpers.h"
#include "support/RealtimeGuard.h"
#include "support/StateMutator.h"
#include "support/StateTreeGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iostream>
#include <memory>

namespace
{
juce::MemoryBlock stateBytes (QuarvoAudioProcessor& processor)
{
    juce::MemoryBlock bytes;
    processor.getStateInformation (bytes);
    return bytes;
}

// Good states to mutate: the defaults, and one with another order, a current preset and values
// at the ends of their ranges.
std::vector<juce::MemoryBlock> goodStates (QuarvoAudioProcessor& processor)
{
    auto defaults = stateBytes (processor);

    auto tree = juce::ValueTree::readFromData (defaults.getData(), defaults.getSize());
    tree.setProperty (QuarvoAudioProcessor::processorOrderId, juce::Array<juce::var> { 4, 3, 2, 1, 0 }, nullptr);
    tree.setProperty (QuarvoAudioProcessor::hasChangedId, true, nullptr);
    auto current = tree.getOrCreateChildWithName ("Curr_Preset", nullptr);
    current.setProperty ("Curr_File", "/somewhere/else/Presets/Basic/Bright.kqp", nullptr);
    current.setProperty ("Curr_Cat", "Basic", nullptr);
    int n = 0;
    for (auto child : tree)
        if (child.hasType ("PARAM"))
            if (auto* parameter = processor.getParameterManager().getParam (child["id"].toString()))
                child.setProperty ("value", (n++ % 2 == 0) ? parameter->getNormalisableRange().start
                                                           : parameter->getNormalisableRange().end, nullptr);

    return { defaults, testsupport::bytesOf (tree) };
}

bool isUsable (QuarvoAudioProcessor& processor, juce::String& problem)
{
    if (! ModuleOrder::fromVar (processor.getStateTree()[QuarvoAudioProcessor::processorOrderId]).has_value())
    {
        problem = "no order";
        return false;
    }

    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        const auto& range = ranged->getNormalisableRange();
        const float value = processor.getParameterManager().getValue (ranged->getParameterID());
        if (! std::isfinite (value) || value < range.start || value > range.end)
        {
            problem = ranged->getParameterID() + " = " + juce::String (value);
            return false;
        }
    }

    // Only parameters carry an id: anything else with one would be bound to that parameter.
    for (const auto& child : processor.getStateTree())
    {
        if (! child.hasType ("PARAM") && (child.hasProperty ("id") || ! child.hasType ("Curr_Preset")))
        {
            problem = "a stray child " + child.getType().toString();
            return false;
        }
    }
    return true;
}

// Inputs through the processor's own restore, as the wrapper and the preset library hand them
// over: a refused state leaves the state byte for byte as it was; an accepted one leaves a
// processor with a module order, every value finite and in its range, and a rack that runs
// without allocating and gives finite output. No input makes the process grow by more than a few
// megabytes.
using InputSource = std::function<juce::MemoryBlock()>;

void fuzzTheRestore (const std::function<InputSource (QuarvoAudioProcessor&)>& makeInputs, int count)
{
    juce::ScopedJuceInitialiser_GUI gui;
    QuarvoAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    const auto nextInput = makeInputs (processor);
    const auto peakBefore = testsupport::peakResidentKiB();

    juce::AudioBuffer<float> block (2, 256);
    juce::MidiBuffer midi;
    juce::Random noise (3);
    auto state = stateBytes (processor);
    int accepted = 0;

    for (int i = 0; i < count; ++i)
    {
        const auto input = nextInput();

        if (processor.applyState (input.getData(), (int) input.getSize()))
        {
            ++accepted;
            juce::String problem;
            if (! isUsable (processor, problem))
            {
                ADD_FAILURE() << "input " << i << " accepted but left " << problem << ": " << testsupport::hex (input);
                break;
            }
            state = stateBytes (processor);
        }
        else if (stateBytes (processor) != state)
        {
            ADD_FAILURE() << "input " << i << " refused but changed the state: " << testsupport::hex (input);
            break;
        }

        if (i % 16 == 0)
        {
            for (int c = 0; c < 2; ++c)
                for (int s = 0; s < block.getNumSamples(); ++s)
                    block.setSample (c, s, noise.nextFloat() - 0.5f);
            {
                testsupport::RealtimeGuard guard;
                processor.processBlock (block, midi);
            }
            for (int c = 0; c < 2; ++c)
                for (int s = 0; s < block.getNumSamples(); ++s)
                    ASSERT_TRUE (std::isfinite (block.getSample (c, s))) << "after input " << i;
        }

        if (i % 512 == 0)
            testsupport::drainMessageLoop (1);
    }

    const auto growthKiB = testsupport::peakResidentKiB() - peakBefore;
   #if ! defined (__SANITIZE_ADDRESS__) // the sanitizer holds freed memory back on purpose
    EXPECT_LT (growthKiB, 64 * 1024);
   #endif
    std::cout << count << " inputs, " << accepted << " states accepted, peak memory grew by " << growthKiB << " KiB\n";
}
} // namespace

// Bytes cut, flipped, spliced and planted with huge counts.
TEST (ProcessorStateFuzz, RefusedStatesChangeNothingAndAcceptedOnesLeaveAWorkingProcessor)
{
    fuzzTheRestore ([] (QuarvoAudioProcessor& processor) -> InputSource
                    {
                        auto mutator = std::make_shared<testsupport::Mutator> (goodStates (processor), testsupport::fuzzRandomStart() + 2);
                        return [mutator] { return mutator->next(); };
                    },
                    testsupport::fuzzInputCount (2000));
}

// Trees that pass the stream checks but carry what a state must not: renamed children, NaN and
// infinity, values of every kind, deep nesting, names that are not UTF-8.
TEST (ProcessorStateFuzz, HostileTreesAreRefusedWholeOrLeaveAWorkingProcessor)
{
    fuzzTheRestore ([] (QuarvoAudioProcessor& processor) -> InputSource
                    {
                        std::vector<juce::ValueTree> trees;
                        for (const auto& bytes : goodStates (processor))
                            trees.push_back (juce::ValueTree::readFromData (bytes.getData(), bytes.getSize()));
                        auto generator = std::make_shared<testsupport::StateTreeGenerator> (trees, testsupport::fuzzRandomStart() + 3);
                        return [generator] { return generator->next(); };
                    },
                    testsupport::fuzzInputCount (2000));
}
