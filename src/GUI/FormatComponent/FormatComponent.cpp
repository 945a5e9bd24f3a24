/*
 * Builds the Format panel by giving the shared module base its two advanced-page wide knobs, Noise
 * and Smooth, each with its parameter, slider shape, help text and place in the wide knob column,
 * plus the small knob row.
 */
#include "GUI/FormatComponent/FormatComponent.h"

#include "GUI/Stylesheet.h"

FormatComponent::FormatComponent (Type moduleType, juce::AudioProcessorValueTreeState& parameters,
                                  const ParameterManager::ParamData& power, const ParameterManager::ParamData& advanced,
                                  const ParameterManager::ParamData& multibandMode, const ParameterManager::ParamData& multi,
                                  QuarvoAudioProcessor& owner)
    : StandardModuleComponent (
        moduleType, parameters, power, advanced, multibandMode, multi, owner,
        { { { "Noise", "format_noise", SliderGeometry::wideKnob, Stylesheet::FORMAT_NOISE_STR, PanelGeometry::wideKnobColumn[0] },
            { "Smooth", "format_smooth", SliderGeometry::wideKnob, Stylesheet::FORMAT_SMOOTH_STR, PanelGeometry::wideKnobColumn[1] } },
          PanelGeometry::smallKnobRow })
{
    // Called last, once the base holds every control of the design.
    initialUpdate();
}

FormatComponent::~FormatComponent() = default;
