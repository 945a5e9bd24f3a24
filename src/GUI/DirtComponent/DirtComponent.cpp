/*
 * Builds the Dirt panel on the shared standard module panel. It hands the panel the two wide knobs
 * of its advanced page, Dynamic and Smooth, each with its parameter id, style, help text and
 * column, and then the small knob row.
 */
#include "GUI/DirtComponent/DirtComponent.h"

#include "GUI/Stylesheet.h"

DirtComponent::DirtComponent (Type moduleType, juce::AudioProcessorValueTreeState& parameters,
                              const ParameterManager::ParamData& power, const ParameterManager::ParamData& advanced,
                              const ParameterManager::ParamData& multibandMode, const ParameterManager::ParamData& multi,
                              QuarvoAudioProcessor& owner)
    : StandardModuleComponent (
        moduleType, parameters, power, advanced, multibandMode, multi, owner,
        { { { "Dynamic", "dirt_dynamics", SliderGeometry::wideKnob, Stylesheet::DIRT_DYNAMIC_STR, PanelGeometry::wideKnobColumn[0] },
            { "Smooth", "dirt_smooth", SliderGeometry::wideKnob, Stylesheet::DIRT_SMOOTH_STR, PanelGeometry::wideKnobColumn[1] } },
          PanelGeometry::smallKnobRow })
{
    // Runs last, once every base and member of the panel exists, so the first update finds all of
    // them in place.
    initialUpdate();
}

DirtComponent::~DirtComponent() = default;
