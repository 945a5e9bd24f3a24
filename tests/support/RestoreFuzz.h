#pragma once

#include "PluginProcessor/ModuleOrder.h"
#include "PluginProcessor/PluginProcessor.h"

#include "support/FileTestHelpers.h"
#include "support/StateMutator.h"
#include "support/StateTreeGenerator.h"

#include <cmath>
#include <functional>
#include <memory>

// Hostile states through the processor's own restore, as the wrapper and the preset library hand
// them over, with the oracle the short runs in the suite and the long run under the address
// sanitizer (tests/fuzz) share: a refused state leaves the state byte for byte as it was; an
// accepted one leaves a module order, every parameter finite and in its range, no child but the
// parameters that carries an id, and a rack whose output stays finite.
namespace testsupport
{
inline juce::MemoryBlock stateBytes (QuarvoAudioProcessor& processor)
{
    juce::MemoryBlock bytes;
    processor.getStateInformation (bytes);
    return bytes;
}

// Good states to start from: the defaults, and one with another order, a current preset and
// values at the ends of their ranges.
inline std::vector<juce::MemoryBlock> goodStates (QuarvoAudioProcessor& processor)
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

    return { defaults, bytesOf (tree) };
}

using InputSource = std::function<juce::MemoryBlock()>;

// Bytes cut, flipped, spliced and planted with huge counts.
inline InputSource mutatedBytes (QuarvoAudioProcessor& processor, juce::int64 randomStart)
{
    auto mutator = std::make_shared<Mutator> (goodStates (processor), randomStart);
    return [mutator] { return mutator->next(); };
}

// Trees that pass the stream checks but carry what a state must not.
inline InputSource hostileTrees (QuarvoAudioProcessor& processor, juce::int64 randomStart)
{
    std::vector<juce::ValueTree> trees;
    for (const auto& bytes : goodStates (processor))
        trees.push_back (juce::ValueTree::readFromData (bytes.getData(), bytes.getSize()));

    auto generator = std::make_shared<StateTreeGenerator> (trees, randomStart);
    return [generator] { return generator->next(); };
}

// What is wrong with the processor after an accepted state; empty when nothing is.
inline juce::String problemAfterRestore (QuarvoAudioProcessor& processor)
{
    if (! ModuleOrder::fromVar (processor.getStateTree()[QuarvoAudioProcessor::processorOrderId]).has_value())
        return "no order";

    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        const auto& range = ranged->getNormalisableRange();
        const float value = processor.getParameterManager().getValue (ranged->getParameterID());
        if (! std::isfinite (value) || value < range.start || value > range.end)
            return ranged->getParameterID() + " = " + juce::String (value);
    }

    // Only parameters carry an id: anything else with one would be bound to that parameter.
    for (const auto& child : processor.getStateTree())
        if (! child.hasType ("PARAM") && (child.hasProperty ("id") || ! child.hasType ("Curr_Preset")))
            return "a stray child " + child.getType().toString();

    return {};
}

struct RestoreFuzzResult
{
    int accepted = 0;
    juce::String failure; // empty when every input passed
};

// Runs count inputs through the restore; every 16th a block of noise goes through
// processBlock (which the caller may wrap, e.g. in an allocation guard) and must come out finite.
template <typename ProcessBlock>
RestoreFuzzResult fuzzRestore (QuarvoAudioProcessor& processor, const InputSource& nextInput, juce::int64 count,
                               ProcessBlock&& processBlock)
{
    RestoreFuzzResult result;
    juce::AudioBuffer<float> block (2, 256);
    juce::Random noise (3);
    auto state = stateBytes (processor);

    for (juce::int64 i = 0; i < count; ++i)
    {
        const auto input = nextInput();
        const auto where = "input " + juce::String (i);

        if (processor.applyState (input.getData(), (int) input.getSize()))
        {
            ++result.accepted;
            if (const auto problem = problemAfterRestore (processor); problem.isNotEmpty())
            {
                result.failure = where + " accepted but left " + problem + ": " + hex (input);
                return result;
            }
            state = stateBytes (processor);
        }
        else if (stateBytes (processor) != state)
        {
            result.failure = where + " refused but changed the state: " + hex (input);
            return result;
        }

        if (i % 16 == 0)
        {
            for (int c = 0; c < 2; ++c)
                for (int s = 0; s < block.getNumSamples(); ++s)
                    block.setSample (c, s, noise.nextFloat() - 0.5f);

            processBlock (processor, block);

            for (int c = 0; c < 2; ++c)
                for (int s = 0; s < block.getNumSamples(); ++s)
                    if (! std::isfinite (block.getSample (c, s)))
                    {
                        result.failure = "output not finite after " + where + ": " + hex (input);
                        return result;
                    }
        }

        if (i % 512 == 0)
            drainMessageLoop (1);
    }

    return result;
}
} // namespace testsupport
