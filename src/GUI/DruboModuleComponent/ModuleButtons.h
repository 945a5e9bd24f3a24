#pragma once

#include "GUI/DruboModuleComponent/Scalable.h"
#include "GUI/HelpEmitter.h"
#include "PRM/ParameterManager.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

// The small buttons of every module panel. Their owner binds, colours and names them and sets
// their help texts.

// A toggle drawn as a round lamp (power and multiband switches) or as a pill that reads
// "Effect" when off and "Gain" when on (the multiband mode switch).
class PowerButton : public juce::ToggleButton,
                    public Scalable,
                    public HelpEmitter
{
public:
    enum Mode
    {
        Lamp = 0,
        EffectGain = 1
    };

    explicit PowerButton (Mode lookOfTheButton);

    void resized() override;
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    const Mode mode;

    // The module colour, then its shade under the pointer.
    std::array<juce::Colour, 2> onColours { juce::Colours::transparentBlack, juce::Colours::transparentBlack };

private:
    juce::Font font;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PowerButton)
};

// An image button that acts on a double click only, so a stray click never resets a module.
// Its owner makes it trigger on mouse down: the double click then clicks it once.
class ResetButton : public juce::ImageButton,
                    public Scalable,
                    public HelpEmitter
{
public:
    ResetButton();

    void mouseDown (const juce::MouseEvent&) override {}
    void mouseDoubleClick (const juce::MouseEvent&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ResetButton)
};

// The little slide switch between a panel's main ("Main") and advanced ("Adv.") page, bound to
// the panel's advanced-page parameter in both directions.
class AdvancedToggleButton : public juce::Button,
                             public Scalable,
                             public HelpEmitter
{
public:
    // Named after the record; a parameter the tree does not hold leaves the switch unbound.
    AdvancedToggleButton (juce::AudioProcessorValueTreeState& parameters, const ParameterManager::ParamData& advancedParam);

    void resized() override;
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    bool isBound() const noexcept { return attachment != nullptr; }

private:
    std::unique_ptr<juce::ButtonParameterAttachment> attachment;
    juce::Image background;
    juce::Image dot;
    juce::Font font;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AdvancedToggleButton)
};
