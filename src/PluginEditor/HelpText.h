#pragma once

#include "GUI/DruboModuleComponent/Scalable.h"
#include "GUI/HelpEmitter.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The help line along the bottom of the editor: an info sign and one line of text, the help of
// the control under the pointer. The editor registers it as a mouse listener of its whole tree
// (addMouseListener with nested children), so every move inside the editor reaches mouseMove.
class HelpText : public juce::Component,
                 public juce::Timer,
                 public Scalable
{
public:
    HelpText();

    void mouseMove (const juce::MouseEvent& event) override;
    void mouseEnter (const juce::MouseEvent&) override {}
    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    const juce::String& getCurrentText() const noexcept { return currentText; }

private:
    void show (const juce::String& text);

    // How often the line checks, while it shows a control's help, whether the pointer has left
    // that control without a move inside the editor (off the window, or onto another window).
    int timerPeriodMs = 100;
    juce::Image infoIcon;
    juce::String currentText;
    juce::String defaultText;
    juce::Font font;
    // The control whose help is shown; weak, since a control (a popup) may go away under it.
    juce::Component::SafePointer<juce::Component> rememberedEmitter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HelpText)
};
