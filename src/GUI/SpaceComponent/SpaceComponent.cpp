#include "GUI/SpaceComponent/SpaceComponent.h"

#include "GUI/Stylesheet.h"
#include "PluginProcessor/PluginProcessor.h"

namespace
{
// The advanced page's own controls, in design units of the panel: the cut bar, then the knobs
// in two columns that overlap a little.
const juce::Rectangle<float> cutArea { 0.0f, 173.0f, 160.0f, 15.0f };
const juce::Rectangle<float> predelayArea { 0.0f, 200.0f, 91.0f, 59.0f };
const juce::Rectangle<float> sizeArea { 69.0f, 200.0f, 91.0f, 59.0f };
const juce::Rectangle<float> stereoArea { 0.0f, 267.0f, 91.0f, 59.0f };
const juce::Rectangle<float> duckArea { 69.0f, 267.0f, 91.0f, 59.0f };
} // namespace

SpaceComponent::SpaceComponent (Type moduleType, juce::AudioProcessorValueTreeState& parameters,
                                const ParameterManager::ParamData& power, const ParameterManager::ParamData& advanced,
                                const ParameterManager::ParamData& multibandMode, const ParameterManager::ParamData& multi,
                                QuarvoAudioProcessor& owner)
    : ModulePanel (moduleType, parameters, power, advanced, multibandMode, multi, owner),
      predelaySlider ("Predelay", parameters, "space_predelay"),
      sizeSlider ("Size", parameters, "space_size"),
      stereoSlider ("Stereo", parameters, "space_stereo"),
      duckSlider ("Duck", parameters, "space_duck"),
      cutAttachment (parameters, "space_highpass", "space_lowpass", cutSlider)
{
    namespace S = SliderGeometry;
    addSlider (predelaySlider, S::wideKnob, Stylesheet::SPACE_PREDLY_STR, predelayArea, Page::advanced);
    addSlider (sizeSlider, S::wideKnob, Stylesheet::SPACE_SIZE_STR, sizeArea, Page::advanced);
    addSlider (stereoSlider, S::wideKnob, Stylesheet::SPACE_STEREO_STR, stereoArea, Page::advanced);
    addSlider (duckSlider, S::wideKnob, Stylesheet::SPACE_DUCK_STR, duckArea, Page::advanced);

    // Its thumbs explain themselves (the mode's texts for the low and the high cut).
    addSlider (cutSlider, S::moduleRange, {}, cutArea, Page::advanced);
    cutAttachment.initialize();
    // The thumbs read as the crossovers do: "750hz", "1.2khz".
    const auto& frequencyText = owner.getParameterRecord (parameterId ("_lofreq")).floatToText;
    cutSlider.textFromValueFunction = [frequencyText] (double value)
    { return frequencyText != nullptr ? frequencyText ((float) value, 100) : juce::String (value); };
    cutSlider.setRingColor (Stylesheet::BLUE_02);

    finishConstruction();
}

SpaceComponent::~SpaceComponent() = default;
