#pragma once

#include "GUI/DruboModuleComponent/StandardModuleComponent.h"
#include "GUI/TwoThumbSliderAttachment/TwoThumbSliderAttachment.h"

// The panel of the Space module. Main page: Time, Tone and Mix and the mode's picture (Time reads
// in seconds, and in milliseconds in the mode "Slap"). Advanced page: the spectrum and band
// editors, the range bar that cuts the reverb's lows and highs ("space_highpass" on the low
// thumb, "space_lowpass" on the high one), Predelay, Size, Stereo and Duck in a two by two grid,
// and the small Time, Tone and Mix knobs. Made with DruboModuleComponent::create<SpaceComponent>.
class SpaceComponent : public StandardModuleComponent
{
public:
    SpaceComponent (Type type, juce::AudioProcessorValueTreeState& parameters, const ParameterManager::ParamData& powerParam,
                    const ParameterManager::ParamData& advancedParam, const ParameterManager::ParamData& multibandModeParam,
                    const ParameterManager::ParamData& multiParam, QuarvoAudioProcessor& processor);
    ~SpaceComponent() override;

    // The base's colours, and the cut bar's.
    void setRingColor (juce::Colour colour) override;

    // The advanced page's own knobs, by their index among the panel's own knobs.
    enum OwnKnob : size_t
    {
        predelayKnob,
        sizeKnob,
        stereoKnob,
        duckKnob
    };
    DruboModuleSlider& getCutSlider() noexcept { return cutSlider; }

private:
    DruboModuleSlider cutSlider { juce::String() };
    TwoThumbSliderAttachment cutAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpaceComponent)
};
