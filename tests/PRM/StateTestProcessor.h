#pragma once

#include "PRM/ParameterTestProcessor.h"
#include "PRM/PresetManager.h"
#include "PRM/StateHost.h"
#include "PRM/StateStreamValidator.h"

#include <cmath>

namespace testsupport
{
// A processor that keeps its state as the real one does: the parameter tree (type "Quarvo")
// with its changed mark, written and read as the framework's value-tree stream, with the saving
// handshake of the preset library.
class StateTestProcessor : private ParameterManager::Listener,
                           public ParameterTestProcessor,
                           public StateHost
{
public:
    static constexpr const char* stateType = "Quarvo";

    StateTestProcessor()
        : ParameterTestProcessor (this)
    {
        juce::Array<ParameterManager::ParamData> records;

        for (auto id : { "gain", "mix" })
        {
            ParameterManager::ParamData record;
            record.paramID = id;
            record.name = id;
            record.range = { 0.0f, 100.0f, 0.0f };
            records.add (record);
        }

        manager.addParams (records, *this, stateType, nullptr);
        manager.setCallListenerOnAudioThread (false);
        state().setProperty (hasChanged, false, nullptr);
    }

    juce::AudioProcessorValueTreeState& apvts() { return *manager.getAPVTS(); }
    juce::ValueTree& state() { return apvts().state; }

    void setPresetManager (PresetManager* presets) { presetManager = presets; }

    void setPlainValue (const juce::String& id, float plainValue) { manager.setValue (id, plainValue, true); }
    float parameter (const juce::String& id) { return manager.getValue (id); }

    void getStateInformation (juce::MemoryBlock& destData) override
    {
        if (presetManager != nullptr && presetManager->isCurrentlySavingPreset())
            state().setProperty (hasChanged, false, nullptr);

        juce::MemoryOutputStream out (destData, false);
        apvts().copyState().writeToStream (out); // the copy carries the parameters' latest values
    }

    void setStateInformation (const void* data, int sizeInBytes) override { applyState (data, sizeInBytes); }

    // Refuses what the real processor refuses first: another root type, or a value that is no
    // finite number.
    bool applyState (const void* data, int sizeInBytes) override
    {
        auto tree = StateStreamValidator::read (data, (size_t) juce::jmax (0, sizeInBytes));

        if (! tree.hasType (stateType))
            return false;

        for (const auto& child : tree)
            if (child.hasProperty ("value") && ! std::isfinite ((double) child["value"]))
                return false;

        restoring = true;
        apvts().replaceState (tree);
        restoring = false;
        return true;
    }

    // The state's bytes as they are now, for comparing before and after.
    juce::MemoryBlock snapshot()
    {
        juce::MemoryOutputStream out;
        apvts().copyState().writeToStream (out);
        return out.getMemoryBlock();
    }

    static inline const juce::Identifier hasChanged { "has_changed" };

private:
    void parameterChanged (const juce::String&) override
    {
        if (! restoring)
            state().setProperty (hasChanged, true, nullptr);
    }

    PresetManager* presetManager = nullptr;
    bool restoring = false;
};
} // namespace testsupport
