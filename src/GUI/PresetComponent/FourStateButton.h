#pragma once

#include "GUI/DruboModuleComponent/Scalable.h"
#include "GUI/HelpEmitter.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// A toggle drawn from four pictures: off and on, each plain and under the pointer. The editor's
// bypass, safety, smoothing and gain-link buttons and every favourite star are made of it. The
// owner sets the pictures, the drawing size and the help text after construction.
class FourStateButton : public juce::Button,
                        public HelpEmitter,
                        public Scalable
{
public:
    // With a parameter state, the button follows the bool parameter of that identifier and a
    // click sets it; an identifier the state does not hold is reported and leaves the button a
    // plain toggle, as it is with no state at all.
    FourStateButton (const juce::String& name, juce::AudioProcessorValueTreeState* state, const juce::String& paramID);

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    // Where the picture goes: a rectangle of the drawing size times the scale, centred, or the
    // whole button while either size is 0.
    juce::Rectangle<float> imageArea() const;

    // The picture for a state: the hover look only while the pointer is over the button and no
    // button is held; held, the plain picture of the state shows.
    const juce::Image& imageFor (bool on, bool highlighted, bool down) const noexcept;

    float imageWidth = 0.0f;
    float imageHeight = 0.0f;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> attachment;
    juce::Image offImage, offHoverImage, onImage, onHoverImage;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FourStateButton)
};
