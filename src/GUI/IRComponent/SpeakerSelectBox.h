#pragma once

#include "GUI/DruboModuleComponent/Scalable.h"
#include "GUI/HelpEmitter.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The speaker the ReAmp module plays through: none, the small one or the large one. A combo box
// with the items "None", "1" and "2" (item index = "ir_size"), which its owner binds with the
// framework's combo-box attachment, drawn as the label "Speaker", a row of three pill buttons
// ("1", "2", "Off") that act as a radio group, and a picture of the chosen speaker. No click opens
// its list. Only its upper half takes the pointer: the picture lies over the tops of the panel's
// microphone sliders, which get the clicks there.
class SpeakerSelectBox : public juce::ComboBox,
                         public Scalable,
                         public HelpEmitter
{
public:
    // A toggle drawn as a pill: filled in the ReAmp colour while lit, under the pointer or held,
    // else outlined.
    class SpkButton : public juce::ToggleButton,
                      public Scalable,
                      public HelpEmitter
    {
    public:
        explicit SpkButton (const juce::String& buttonText);

        void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
        void resized() override;

    private:
        juce::Font font;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpkButton)
    };

    SpeakerSelectBox();
    ~SpeakerSelectBox() override;

    // Lights the button of one speaker (item index) and no other, without notifications.
    void showSpeaker (int itemIndex);

    void mouseDown (const juce::MouseEvent&) override {}
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // The picture drawn for the selected speaker now.
    const juce::Image& getSpeakerImage() const noexcept;

    SpkButton button1 { "1" };
    SpkButton button2 { "2" };
    SpkButton buttonOff { "Off" };

private:
    // A click on a button: a lit button selects its speaker; every state change re-lights the
    // selected speaker's button, so the lit one stays lit.
    void buttonStateChanged (SpkButton& button, int itemIndex);

    juce::Font font;
    juce::Image speakerOffImage, speaker1Image, speaker2Image;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpeakerSelectBox)
};
