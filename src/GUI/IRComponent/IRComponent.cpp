/*
 * Builds the ReAmp panel and keeps the advanced page's two sub-pages in step with "ir_show_mic".
 * The design adds Drive and Bass Through for the signal page and Close, Room and Blend for the
 * microphone page. The constructor adds the speaker selector and the Mic/Signal switch, and
 * toggleMic shows one set at a time. Parameter changes come through the base listener, and only
 * the call on the message thread switches the sub-page or redraws the speaker choice.
 */
#include "GUI/IRComponent/IRComponent.h"

#include "GUI/IRComponent/SpeakerSelectGeometry.h"
#include "GUI/Stylesheet.h"
#include "PluginProcessor/PluginProcessor.h"

namespace
{
// The advanced page's own controls, in design units of the panel.
const juce::Rectangle<float> micSignalArea { 0.0f, 163.0f, 160.0f, 24.0f };
const juce::Rectangle<float> speakerArea { 0.0f, 198.0f, 160.0f, 46.0f };

StandardModuleComponent::Design design()
{
    namespace S = SliderGeometry;
    using PanelGeometry::wideKnobColumn;
    // Listed in the order of OwnKnob, which toggleMic uses to find each control: Drive 0, Bass
    // Through 1, Close 2, Room 3 and Blend 4.
    return { { { "Drive", "ir_drive", S::wideKnob, Stylesheet::REAMP_DRIVE_STR, wideKnobColumn[0] },
               { "Bass Through", "ir_bass_sep", S::wideKnob, Stylesheet::REAMP_BASSTHRU_STR, wideKnobColumn[1] },
               { "Close", "ir_near_dist", S::micFader, Stylesheet::REAMP_CLOSE_STR, { 13.0f, 209.0f, 38.0f, 124.0f } },
               { "Room", "ir_far_dist", S::micFader, Stylesheet::REAMP_ROOM_STR, { 113.0f, 209.0f, 38.0f, 124.0f } },
               { "Blend", "ir_near_far_mix", S::smallKnob, Stylesheet::REAMP_BLEND_STR, { 61.0f, 256.0f, 39.0f, 41.0f } } },
             PanelGeometry::smallKnobRow };
}
} // namespace

IRComponent::IRComponent (Type moduleType, juce::AudioProcessorValueTreeState& parameters,
                          const ParameterManager::ParamData& power, const ParameterManager::ParamData& advanced,
                          const ParameterManager::ParamData& multibandMode, const ParameterManager::ParamData& multi,
                          QuarvoAudioProcessor& owner)
    : StandardModuleComponent (moduleType, parameters, power, advanced, multibandMode, multi, owner, design()),
      showMicId (owner.getParameterRecord ("ir_show_mic").paramID),
      speakerId (owner.getParameterRecord ("ir_size").paramID)
{
    // Heard directly, besides the attachments, so that the panel can switch sub-pages and light
    // the speaker buttons; removed again in the destructor.
    apvts.addParameterListener (showMicId, this);
    apvts.addParameterListener (speakerId, this);

    // Over the tops of the microphone sliders: only its upper half takes the pointer.
    speakerAttachment = attachToParameter<juce::ComboBoxParameterAttachment> (speakerId, speakerSelectBox);
    // The box's own constructor lit Off, so the buttons are lit here from the stored value at
    // once.
    speakerSelectBox.showSpeaker (SpeakerSelectGeometry::speakerOf (processor.getParameterManager().getValue (speakerId)));
    addControl (speakerSelectBox, speakerArea, Page::advanced);

    micSignalAttachment = attachToParameter<juce::ButtonParameterAttachment> (showMicId, micSignalButton);
    addControl (micSignalButton, micSignalArea, Page::advanced);

    micPageShown = processor.getParameterManager().getValue (showMicId) > 0.5f;
    multiButton.toFront (false);
    initialUpdate();
}

IRComponent::~IRComponent()
{
    apvts.removeParameterListener (showMicId, this);
    apvts.removeParameterListener (speakerId, this);
}

void IRComponent::toggleAdvancedPanel (bool showAdvanced)
{
    StandardModuleComponent::toggleAdvancedPanel (showAdvanced);
    // toggleMic reads isAdvanced, so it runs after the base has switched pages; on the main page
    // both sets end hidden.
    toggleMic();
}

void IRComponent::toggleMic()
{
    // On the advanced page with "ir_show_mic" at 1, Close, Room, Blend and the selector show; at
    // 0, Drive and Bass Through show; on the main page all of them are hidden.
    const auto signalPage = isAdvanced && ! micPageShown;
    const auto micPage = isAdvanced && micPageShown;

    for (auto knob : { driveKnob, bassThroughKnob })
        getOwnKnob (knob).setVisible (signalPage);
    for (auto knob : { closeSlider, roomSlider, blendKnob })
        getOwnKnob (knob).setVisible (micPage);
    speakerSelectBox.setVisible (micPage);

    repaint();
}

void IRComponent::parameterChanged (const juce::String& parameterID, float newValue)
{
    // Off the message thread the base posts this whole call there, once.
    DruboModuleComponent::parameterChanged (parameterID, newValue);
    // The call made off the message thread stops here, and its posted repeat does the work.
    if (! juce::MessageManager::existsAndIsCurrentThread())
        return;

    if (parameterID == showMicId)
    {
        micPageShown = newValue > 0.5f;
        toggleMic();
    }
    else if (parameterID == speakerId)
    {
        // From the value: the selector's own index may not have caught up yet, as the framework
        // tells its attachment after this listener.
        speakerSelectBox.showSpeaker (SpeakerSelectGeometry::speakerOf (newValue));
    }
}
