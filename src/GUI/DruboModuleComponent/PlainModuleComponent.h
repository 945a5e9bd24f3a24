#pragma once

#include "GUI/DruboModuleComponent/DruboModuleComponent.h"
#include "GUI/DruboModuleComponent/DruboModuleSlider.h"

#include <memory>

// A module panel of any type with only what the base gives and two knobs: the module's main
// knob on the main page and its output knob on both. Titled, explained, pictured and coloured as
// the module's own panel, so the editor can show every module before the modules' own panels
// exist. Made with DruboModuleComponent::create<PlainModuleComponent>.
class PlainModuleComponent : public DruboModuleComponent
{
public:
    PlainModuleComponent (Type type, juce::AudioProcessorValueTreeState& parameters,
                          const ParameterManager::ParamData& powerParam, const ParameterManager::ParamData& advancedParam,
                          const ParameterManager::ParamData& multibandModeParam,
                          const ParameterManager::ParamData& multiParam, QuarvoAudioProcessor& processor);
    ~PlainModuleComponent() override;

    void setRingColor (juce::Colour colour) override;
    void toggleAdvancedPanel (bool showAdvanced) override;
    void toggleMultibandMode (bool) override {}
    void paint (juce::Graphics&) override;
    void resized() override;

    DruboModuleSlider& getMainKnob() noexcept { return mainKnob; }

private:
    DruboModuleSlider mainKnob;
    std::unique_ptr<juce::SliderParameterAttachment> mainAttachment;
    DruboModuleSlider outputKnob { "Output" };
    std::unique_ptr<juce::SliderParameterAttachment> outputAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlainModuleComponent)
};
