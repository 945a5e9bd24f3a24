#pragma once

#include "PRM/ParameterManager.h"

// The effect's host parameters: every module's common set, each module's own extras and the
// rack's parameters, in the order the host sees them.
namespace ParameterTable
{
inline constexpr int numParameters = 114;

using Callback = std::function<void (float)>;

// Makes the value callback of one parameter. It is asked once for each parameter that acts on
// the sound; parameters that only steer the editor get no callback, and the multiband-mode
// switches get one that does nothing. An empty factory, or an empty result, leaves a callback
// that does nothing in that slot.
using CallbackFactory = std::function<Callback (const juce::String& paramID)>;

// The records in host order, ready for ParameterManager::addParams. The crossover ranges and
// the reverb-time text read values through the manager, which must outlive the records and
// the parameters made from them.
juce::Array<ParameterManager::ParamData> build (const ParameterManager& manager,
                                                const CallbackFactory& makeCallback = {});

// The identifier of one of a module's common parameters by module type (0 Format .. 4 Space) and
// suffix, such as "_power": the module's prefix and the suffix, or the module's own name where it
// has one ("dirt" for the Dirt low crossover, "reamp_output"). Empty for a type outside 0..4.
juce::String moduleParameterId (int moduleType, const juce::String& suffix);
} // namespace ParameterTable
