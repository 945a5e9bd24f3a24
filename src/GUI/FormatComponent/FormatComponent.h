#pragma once

#include "GUI/DruboModuleComponent/StandardModuleComponent.h"

// The Format module's panel: Crush, Tone and Mix on the main page; Noise and Smooth, the small
// twins and the multiband editors over the spectrum on the advanced page.
class FormatComponent : public StandardModuleComponent
{
public:
    FormatComponent (Type type, juce::AudioProcessorValueTreeState& parameters, const ParameterManager::ParamData& powerParam,
                     const ParameterManager::ParamData& advancedParam, const ParameterManager::ParamData& multibandModeParam,
                     const ParameterManager::ParamData& multiParam, QuarvoAudioProcessor& processor);
    ~FormatComponent() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FormatComponent)
};
