#pragma once

#include "GUI/DruboModuleComponent/StandardModuleComponent.h"
#include "GUI/IRComponent/MicSignalButton.h"
#include "GUI/IRComponent/SpeakerSelectBox.h"

// The panel of the ReAmp module. Main page: Age, Tone and Mix and the mode's picture. Advanced
// page: the spectrum and band editors, the Mic/Signal switch ("ir_show_mic"), the small Age, Tone
// and Mix knobs, and one of two sub-pages: the signal page (Drive, Bass Through) or the
// microphone page (the speaker selector on "ir_size", the Close and Room microphone sliders and
// the Blend knob), which has a background face of its own. Made with
// DruboModuleComponent::create<IRComponent>.
class IRComponent : public StandardModuleComponent
{
public:
    IRComponent (Type type, juce::AudioProcessorValueTreeState& parameters, const ParameterManager::ParamData& powerParam,
                 const ParameterManager::ParamData& advancedParam, const ParameterManager::ParamData& multibandModeParam,
                 const ParameterManager::ParamData& multiParam, QuarvoAudioProcessor& processor);
    ~IRComponent() override;

    void toggleAdvancedPanel (bool showAdvanced) override;
    // Shows the sub-page of the page and "ir_show_mic", and repaints the panel (the microphone
    // page has its own background).
    void toggleMic();

    // Any thread; off the message thread the whole call is posted there once.
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    bool isShowingMicPage() const noexcept { return isAdvanced && micPageShown; }

    // The advanced page's own knobs, by their index among the panel's own knobs.
    enum OwnKnob : size_t
    {
        driveKnob,
        bassThroughKnob,
        closeSlider,
        roomSlider,
        blendKnob
    };
    SpeakerSelectBox& getSpeakerSelectBox() noexcept { return speakerSelectBox; }
    MicSignalButton& getMicSignalButton() noexcept { return micSignalButton; }

private:
    MicSignalButton micSignalButton;
    std::unique_ptr<juce::ButtonParameterAttachment> micSignalAttachment;
    SpeakerSelectBox speakerSelectBox;
    std::unique_ptr<juce::ComboBoxParameterAttachment> speakerAttachment;
    const juce::String showMicId, speakerId;
    bool micPageShown = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IRComponent)
};
