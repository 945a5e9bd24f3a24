#pragma once

#include "GUI/DruboModuleComponent/StandardModuleComponent.h"

// The Dirt module's panel, shaped as the Format panel: Drive, Tone and Mix on the main page;
// Dynamic and Smooth, the small twins and the multiband editors over the spectrum on the advanced
// page.
class DirtComponent : public StandardModuleComponent
{
public:
    DirtComponent (Type type, juce::AudioProcessorValueTreeState& parameters, const ParameterManager::ParamData& powerParam,
                   const ParameterManager::ParamData& advancedParam, const ParameterManager::ParamData& multibandModeParam,
                   const ParameterManager::ParamData& multiParam, QuarvoAudioProcessor& processor);
    ~DirtComponent() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DirtComponent)
};
