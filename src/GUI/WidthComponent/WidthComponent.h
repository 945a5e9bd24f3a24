#pragma once

#include "GUI/DruboModuleComponent/StandardModuleComponent.h"
#include "GUI/WidthComponent/CorrelationMeter.h"

// The Width module's panel: Stereo, Tone and Mix on the main page; on the advanced page the
// correlation display between "-1" and "+1", Balance (between "L" and "R") and Bass Mono, the
// small twins and the multiband editors over the spectrum. In the mode "Mono" the Stereo knobs
// are called "Mono" and explain that they narrow the image.
class WidthComponent : public StandardModuleComponent
{
public:
    WidthComponent (Type type, juce::AudioProcessorValueTreeState& parameters, const ParameterManager::ParamData& powerParam,
                    const ParameterManager::ParamData& advancedParam, const ParameterManager::ParamData& multibandModeParam,
                    const ParameterManager::ParamData& multiParam, QuarvoAudioProcessor& processor);
    ~WidthComponent() override;

    // The base's colours, and the correlation dot in the colour itself.
    void setRingColor (juce::Colour colour) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    CorrelationMeter& getCorrelationMeter() noexcept { return correlationMeter; }

    // The label and help text of the Stereo knobs for a mode's item index: "Mono" for the mode
    // "Mono" (3), "Stereo" for any other index, none included.
    struct StereoKnobText
    {
        juce::String name;
        juce::String helpText;
    };
    static StereoKnobText stereoKnobText (int modeIndex);

    // The advanced page's scale labels, in design units; the dimmed ones ("L", "R") at half the
    // others' alpha.
    struct ScaleLabel
    {
        const char* text;
        juce::Rectangle<float> area;
        bool dimmed;
    };
    static const std::array<ScaleLabel, 4> scaleLabels;

private:
    void applyMode();

    CorrelationMeter correlationMeter;
    juce::Font labelFont;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WidthComponent)
};
