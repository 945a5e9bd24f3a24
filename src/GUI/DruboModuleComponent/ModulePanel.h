#pragma once

#include "GUI/DruboModuleComponent/DruboModuleComponent.h"
#include "GUI/DruboModuleComponent/DruboModuleSlider.h"
#include "GUI/FFTComponent/FFTComponent.h"
#include "GUI/MultiBandComponent/MultiBandComponent.h"

#include <memory>
#include <vector>

// A module's own panel: the panel base with the parts that every module's panel has in the same
// places. On the main page the mode picture and three large knobs (the module's main knob, Tone,
// Mix); on the advanced page the module's spectrum with the band-amount or the band-gain editor
// over it, the multiband-mode switch and a row of three small knobs on the same parameters; on
// both the mode selector and the output knob.
//
// A panel built on it adds its own controls with addSlider and addControl (they lie above the
// shared ones, in the order added), refines the page switch where it has sub-pages, and ends its
// constructor with finishConstruction().
class ModulePanel : public DruboModuleComponent
{
public:
    ModulePanel (Type type, juce::AudioProcessorValueTreeState& parameters, const ParameterManager::ParamData& powerParam,
                 const ParameterManager::ParamData& advancedParam, const ParameterManager::ParamData& multibandModeParam,
                 const ParameterManager::ParamData& multiParam, QuarvoAudioProcessor& processor);
    ~ModulePanel() override;

    // The module's colour on every slider, on the band editors, and at half alpha on the spectrum.
    void setRingColor (juce::Colour colour) override;
    // Shows each control of the page (message thread), the band editor of the multiband mode.
    void toggleAdvancedPanel (bool showAdvanced) override;
    void toggleMultibandMode (bool gainMode) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    bool isShowingGainEditor() const noexcept { return multibandGainMode; }

protected:
    // A module slider bound to one parameter of the tree for its whole life; the binding goes
    // before the slider. None, after a logged assertion, for an identifier the tree lacks.
    class BoundSlider : public DruboModuleSlider
    {
    public:
        BoundSlider (const juce::String& label, juce::AudioProcessorValueTreeState& tree, const juce::String& paramID);
        ~BoundSlider() override;

    private:
        std::unique_ptr<juce::SliderParameterAttachment> attachment;
    };

    enum class Page
    {
        main,
        advanced,
        both
    };

    // A slider of the panel's own: given its mode and help text, added and shown, and from then
    // on placed at its design bounds (in the panel's 160 x 426 units), coloured with the panel and
    // shown on its page.
    void addSlider (DruboModuleSlider& slider, int mode, const juce::String& help, juce::Rectangle<float> designBounds,
                    Page page);
    // Any other control of the panel's own: added, placed and shown on its page.
    void addControl (juce::Component& control, juce::Rectangle<float> designBounds, Page page);

    // The last step of a panel's constructor: the multiband switch to the front, the module's
    // help texts, and the current power, page and multiband states applied.
    void finishConstruction();

    juce::String parameterId (const char* suffix) const;

    BoundSlider mainSlider, toneSlider, mixSlider;
    BoundSlider advancedMainSlider, advancedToneSlider, advancedMixSlider;
    BoundSlider outputSlider;
    FFTComponent spectrum;
    MultiBandComponent bandEditor, gainEditor;
    bool multibandGainMode = false;

private:
    struct Placement
    {
        juce::Component* control;
        juce::Rectangle<float> designBounds;
        Page page;
    };
    std::vector<Placement> placements;
    std::vector<DruboModuleSlider*> sliders;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModulePanel)
};
