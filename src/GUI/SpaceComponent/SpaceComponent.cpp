#include "GUI/SpaceComponent/SpaceComponent.h"

#include "GUI/Stylesheet.h"
#include "PluginProcessor/PluginProcessor.h"

namespace
{
// The reverb's cut bar, in design units of the panel.
const juce::Rectangle<float> cutArea { 0.0f, 173.0f, 160.0f, 15.0f };

// Two columns of two knobs that overlap a little.
StandardModuleComponent::Design design()
{
    namespace S = SliderGeometry;
    return { { { "Predelay", "space_predelay", S::wideKnob, Stylesheet::SPACE_PREDLY_STR, { 0.0f, 200.0f, 91.0f, 59.0f } },
               { "Size", "space_size", S::wideKnob, Stylesheet::SPACE_SIZE_STR, { 69.0f, 200.0f, 91.0f, 59.0f } },
               { "Stereo", "space_stereo", S::wideKnob, Stylesheet::SPACE_STEREO_STR, { 0.0f, 267.0f, 91.0f, 59.0f } },
               { "Duck", "space_duck", S::wideKnob, Stylesheet::SPACE_DUCK_STR, { 69.0f, 267.0f, 91.0f, 59.0f } } },
             PanelGeometry::smallKnobRow };
}
} // namespace

SpaceComponent::SpaceComponent (Type moduleType, juce::AudioProcessorValueTreeState& parameters,
                                const ParameterManager::ParamData& power, const ParameterManager::ParamData& advanced,
                                const ParameterManager::ParamData& multibandMode, const ParameterManager::ParamData& multi,
                                QuarvoAudioProcessor& owner)
    : StandardModuleComponent (moduleType, parameters, power, advanced, multibandMode, multi, owner, design()),
      cutAttachment (parameters, "space_highpass", "space_lowpass", cutSlider)
{
    // Its thumbs explain themselves (the texts of the low and the high cut).
    cutSlider.setMode (SliderGeometry::moduleRange);
    cutAttachment.initialize();
    // The thumbs read as the crossovers do: "750hz", "1.2khz".
    const auto& frequencyText = owner.getParameterRecord ("space_lofreq").floatToText;
    cutSlider.textFromValueFunction = [frequencyText] (double value)
    { return frequencyText != nullptr ? frequencyText ((float) value, 100) : juce::String (value); };
    cutSlider.setRingColor (Stylesheet::BLUE_02);
    addControl (cutSlider, cutArea, Page::advanced);

    multiButton.toFront (false);
    initialUpdate();
}

SpaceComponent::~SpaceComponent() = default;

void SpaceComponent::setRingColor (juce::Colour colour)
{
    StandardModuleComponent::setRingColor (colour);
    cutSlider.setRingColor (colour);
}
