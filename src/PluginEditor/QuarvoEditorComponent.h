#pragma once

#include "GUI/DruboModuleComponent/DruboModuleComponent.h"
#include "GUI/DruboModuleComponent/Scalable.h"

#include <juce_gui_basics/juce_gui_basics.h>

class QuarvoAudioProcessor;

// Everything inside the editor window. For now: the background and the five module panels, each
// in the slot of its module in the order the user sees, laid out at the window's scale.
class QuarvoEditorComponent : public juce::Component,
                              public Scalable
{
public:
    explicit QuarvoEditorComponent (QuarvoAudioProcessor& processor);
    ~QuarvoEditorComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // The panel of a module type; the panels never move in this list, only on screen.
    DruboModuleComponent& getPanel (PelboDspEffect::Type type) { return *modulePanels[(int) type]; }

private:
    QuarvoAudioProcessor& processor;
    juce::OwnedArray<DruboModuleComponent> modulePanels;
    juce::Image background, scaledBackground;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuarvoEditorComponent)
};
