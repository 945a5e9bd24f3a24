#pragma once

#include "PRM/ParameterTestProcessor.h"
#include "PluginProcessor/ParameterTable.h"

namespace guitest
{
// The effect's real parameter tree on a bare processor, for controls bound to parameters.
struct EffectParameters
{
    EffectParameters() { processor.manager.addParams (records, processor, "Quarvo", nullptr); }

    juce::AudioProcessorValueTreeState& tree() { return *processor.manager.getAPVTS(); }

    const ParameterManager::ParamData& record (const juce::String& paramID) const
    {
        for (const auto& r : records)
            if (r.paramID == paramID)
                return r;
        jassertfalse;
        return records.getReference (0);
    }

    testsupport::ParameterTestProcessor processor;
    juce::Array<ParameterManager::ParamData> records = ParameterTable::build (processor.manager);
};
} // namespace guitest
