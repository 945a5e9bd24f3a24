#pragma once

#include "GUI/DruboModuleComponent/Scalable.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>

// The switch between the ReAmp advanced page's two sub-pages: on is the microphone page
// ("ir_show_mic" 1), off the signal page. Drawn as two pictures side by side, "Mic" on the left
// and "Signal" on the right, the one of the page shown lit. Its owner binds it with the
// framework's button attachment.
class MicSignalButton : public juce::ToggleButton,
                        public Scalable
{
public:
    MicSignalButton();

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    // The two pictures drawn for the present state: left, then right.
    std::pair<const juce::Image*, const juce::Image*> getShownPictures() const noexcept;

private:
    juce::Image micOnImage, micOffImage, signalOnImage, signalOffImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MicSignalButton)
};
